// The device-bitmap exports of Vellum32: reading a page into a device bitmap with its logical
// palette, and writing a device bitmap (fetched as a DIB) as a page.
#include <cstring>

#include "platform/Dib.h"
#include "platform/Gdi.h"
#include "platform/LastError.h"
#include "tifflib/Color.h"
#include "tifflib/Vellum32.h"
#include "tifflib/ttif.h"

namespace {

using namespace vellum;

// Device bitmaps are made within this many bytes; larger pictures are shrunk to fit.
constexpr double kBitmapBudget = 8000000.0;

struct PaletteInfo {
    // Stays null when the DIB has no colour table. The caller then owns whatever palette is made.
    HLQPALETTE palette = nullptr;
    bool blackWhite = true;   // every entry pure black or pure white
};

PaletteInfo paletteOf(const std::uint8_t* dib, std::uint32_t colors) {
    PaletteInfo p;
    if (colors == 0) return p;
    std::vector<LqPaletteEntry> entries(colors);
    for (std::uint32_t i = 0; i < colors; ++i) {
        // Table entries follow the header, 4 bytes each in blue, green, red order, and are turned
        // into red, green, blue entries. With no entries blackWhite stays true.
        const std::uint8_t* e = dib + lqp::kDibHeaderSize + 4 * i;
        entries[i] = {e[2], e[1], e[0], 0};
        const std::uint32_t rgb = e[0] | e[1] << 8 | e[2] << 16;
        if (rgb != 0 && rgb != 0xFFFFFF) p.blackWhite = false;
    }
    p.palette = lqCreatePalette(entries.data(), colors);
    return p;
}

// Stretches the DIB into a new bitmap at factor f; null when the bitmap cannot be made or
// the stretch drew too few lines.
HLQBITMAP stretchedBitmap(HLQDC dc, const std::uint8_t* dib, std::size_t size, const lqp::DibHeader& h, double f,
                          bool monochrome) {
    // Sizes are truncated toward zero, so a factor small enough to give a zero width or height
    // yields null.
    const std::int32_t w = std::int32_t(h.width * f), ht = std::int32_t(h.height * f);
    if (w < 1 || ht < 1) return nullptr;
    lqp::DibHeader sized = h;
    sized.width = w;
    sized.height = ht;
    std::uint8_t header[lqp::kDibHeaderSize];
    lqp::writeDibHeader(header, sized);
    HLQBITMAP bitmap = monochrome ? lqCreateBitmap(w, ht, 1) : lqCreateDIBitmap(nullptr, header);
    if (!bitmap) return nullptr;
    // The bitmap is selected only for the stretch. The previous one is restored before the bitmap
    // is deleted or returned.
    HLQBITMAP previous = lqSelectBitmap(dc, bitmap);
    if (monochrome) {
        lqSetBkColor(dc, lqp::rgb(0, 0, 0));
        lqSetTextColor(dc, lqp::rgb(0, 255, 0));
        lqSetBkMode(dc, kLqOpaque);
    }
    const std::int32_t lines = lqStretchDIBits(dc, 0, 0, w, ht, 0, 0, h.width, h.height, dib, size, kLqSrcCopy);
    lqSelectBitmap(dc, previous);
    // The result is kept when at least height minus one source lines were drawn.
    if (lines < h.height - 1) {
        lqDeleteBitmap(bitmap);
        return nullptr;
    }
    return bitmap;
}

// ImgGetDDB: a device bitmap (and, for palette images, a logical palette) from a DIB, shrunk
// in 5 % steps while it does not fit the budget. Frees the DIB.
short imgGetDdb(HLQMEM dibBlock, int scalePercent, HLQBITMAP* bitmap, HLQPALETTE* palette) {
    lqp::MemOwner owned(dibBlock);
    // Declared after the owner, so the lock is released before the DIB is freed on every return.
    lqp::MemLock lock(dibBlock);
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    const std::uint32_t colors = std::uint32_t(GetColorsInPalette(lock.data()));
    PaletteInfo pal = paletteOf(lock.data(), colors);
    // Estimated bytes per pixel by palette size. Any count other than 2, 16 or 256, including 0
    // for a DIB without a table, counts as 3.
    const double perPixel = colors == 2 ? 0.125 : colors == 16 ? 0.5 : colors == 256 ? 1.0 : 3.0;
    const double scale = scalePercent / 100.0;
    const double estimate = double(h.width) * h.height * perPixel * scale;
    // For example, 4000 by 3000 at 100 % with 3 bytes per pixel estimates 36e6 bytes, so f starts
    // near 0.222. The in-loop check then gives about 888 by 666 pixels, roughly 1.77e6 bytes,
    // which fits.
    double f = estimate > kBitmapBudget ? kBitmapBudget / estimate : scale;
    HLQDC dc = lqCreateCompatibleDC(nullptr);
    lqSetStretchBltMode(dc, colors == 2 ? kLqStretchBlackOnWhite : kLqStretchColorOnColor);
    // The palette is realised in the DC before stretching, so colour bitmaps are built through it.
    if (pal.palette) {
        lqSelectPalette(dc, pal.palette, false);
        lqRealizePalette(dc);
    }
    HLQBITMAP made = nullptr;
    // Each failed or over-budget factor is retried 0.05 lower until a bitmap is made or the factor
    // is no longer positive.
    for (; f > 0 && !made; f -= 0.05) {
        if (std::int64_t(h.width * f) * std::int64_t(h.height * f) * perPixel > kBitmapBudget) continue;
        // A plain 1-bit bitmap is used only for two-colour DIBs whose two entries are both pure
        // black or white.
        made = stretchedBitmap(dc, lock.data(), lqMemSize(dibBlock), h, f, colors == 2 && pal.blackWhite);
    }
    lqDeleteDC(dc);
    // On failure the palette is deleted. On success the caller owns both the bitmap and the
    // palette.
    if (!made) {
        if (pal.palette) lqDeletePalette(pal.palette);
        return fail(kErrMemory);
    }
    *bitmap = made;
    *palette = pal.palette;
    return 1;
}

short readDdb(TTIF& t, short bits, short convert, short page, short scale, HLQBITMAP* bitmap, HLQPALETTE* palette,
              short showErrors) {
    // The outputs are checked and cleared here as well, since readDdb can be reached with null
    // pointers.
    if (!bitmap || !palette) return fail(kLqErrInvalidParameter);
    *bitmap = nullptr;
    *palette = nullptr;
    HLQMEM dib = nullptr;
    if (readDib(t, bits, convert, page, &dib, showErrors) != 1) return -1;
    // A scale of 0 or less means 100 %.
    return imgGetDdb(dib, scale > 0 ? scale : 100, bitmap, palette);
}

// The DIB depth a device bitmap is fetched at, by the bitmap's depth.
int dibDepthFor(int bitmapDepth) {
    // Bitmap depths 0 and 4 fetch as 4 bits, 8 as 8, 16, 24 and 32 as 24, and any other depth, 1
    // included, as 1.
    switch (bitmapDepth) {
    case 0: case 4: return 4;
    case 8: return 8;
    case 16: case 24: case 32: return 24;
    default: return 1;
    }
}

// A DIB holding the bitmap's pixels (through the palette when one is given), or a failure
// code: kColorOutOfMemory, kColorFetchFailed.
short bitmapToDib(HLQBITMAP bitmap, HLQPALETTE palette, short showErrors, lqp::MemOwner& out) {
    LqBitmapInfo info{};
    // The code becomes 1 only when the bitmap's information is read and a DIB of that size is
    // made.
    short code = kColorFetchFailed;
    if (lqGetBitmapInfo(bitmap, &info)) {
        const int depth = dibDepthFor(info.bitCount);
        out.reset(lqp::createDib(info.width, info.height, depth));
        code = out ? 1 : kColorOutOfMemory;
    }
    if (code == 1) {
        HLQDC dc = lqCreateCompatibleDC(nullptr);
        if (palette) {
            lqSelectPalette(dc, palette, false);
            lqRealizePalette(dc);
        }
        lqp::MemLock lock(out.get());
        // The fetch succeeds only when every row is copied.
        if (lqGetDIBits(dc, bitmap, 0, std::uint32_t(info.height), lock.data(), lqMemSize(out.get())) != info.height)
            code = kColorFetchFailed;
        // The caller's palette is deselected before the DC is deleted. Only the DC is deleted
        // here.
        if (palette) lqSelectPalette(dc, nullptr, false);
        lqDeleteDC(dc);
    }
    // A failure returns its own colour code and does not go through fail, so the last error is
    // left unchanged.
    if (code != 1) {
        out.reset();
        lqcolor::reportFailure(code, showErrors);
    }
    return code;
}

short writeDdb(const Destination& d, short compression, short bits, Placing placing, int page, HLQBITMAP bitmap,
               HLQPALETTE palette, std::int32_t user, LqProgressProc progress, short showErrors) {
    // Owns the fetched DIB, which is freed after writeDib returns.
    lqp::MemOwner dib;
    const short code = bitmapToDib(bitmap, palette, showErrors, dib);
    if (code != 1) return code;
    return writeDib(d, compression, bits, placing, page, dib.get(), user, progress, showErrors);
}

}  // namespace

extern "C" {

short readtiffile(const char* fileName, short bits, short convert, short page, short scale, HLQBITMAP* bitmap,
                  HLQPALETTE* palette, std::int32_t user, LqProgressProc progress, short showErrors, const char*) {
    TTIF t(user, progress);
    // Outputs are cleared before the file is opened, so they are null even when opening fails.
    if (bitmap) *bitmap = nullptr;
    if (palette) *palette = nullptr;
    if (!t.attachFile(fileName)) return -1;
    return readDdb(t, bits, convert, page, scale, bitmap, palette, showErrors);
}

short readtiffilestream(const void* stream, std::uint32_t length, short bits, short convert, short page, short scale,
                        HLQBITMAP* bitmap, HLQPALETTE* palette, std::int32_t user, LqProgressProc progress,
                        short showErrors, const char*) {
    TTIF t(user, progress);
    if (bitmap) *bitmap = nullptr;
    if (palette) *palette = nullptr;
    if (!t.attachStream(stream, length)) return -1;
    return readDdb(t, bits, convert, page, scale, bitmap, palette, showErrors);
}

short writetiffile(const char* fileName, short compression, short bits, short append, HLQBITMAP bitmap,
                   HLQPALETTE palette, std::int32_t user, LqProgressProc progress, short showErrors, const char*) {
    // A nonzero append adds the page after the existing ones, and zero makes a new file. The page
    // number is unused.
    return writeDdb({fileName}, compression, bits, append ? Placing::Append : Placing::New, 0, bitmap, palette, user,
                    progress, showErrors);
}
short writetiffilepage(const char* fileName, short compression, short bits, short page, HLQBITMAP bitmap,
                       HLQPALETTE palette, std::int32_t user, LqProgressProc progress, short showErrors, const char*) {
    // Inserts the bitmap as the given page.
    return writeDdb({fileName}, compression, bits, Placing::Insert, page, bitmap, palette, user, progress, showErrors);
}
short writetiffilepagereplace(const char* fileName, short compression, short bits, short page, HLQBITMAP bitmap,
                              HLQPALETTE palette, std::int32_t user, LqProgressProc progress, short showErrors,
                              const char*) {
    // Replaces the given page with the bitmap.
    return writeDdb({fileName}, compression, bits, Placing::Replace, page, bitmap, palette, user, progress, showErrors);
}
short writetiffilestream(void** stream, std::uint32_t* length, short compression, short bits, short append,
                         HLQBITMAP bitmap, HLQPALETTE palette, std::int32_t user, LqProgressProc progress,
                         short showErrors, const char*) {
    // A stream destination has no file name and needs both the address and the length pointers.
    if (!stream || !length) return fail(kLqErrInvalidParameter);
    return writeDdb({nullptr, stream, length}, compression, bits, append ? Placing::Append : Placing::New, 0, bitmap,
                    palette, user, progress, showErrors);
}
short writetiffilepagestream(void** stream, std::uint32_t* length, short compression, short bits, short page,
                             HLQBITMAP bitmap, HLQPALETTE palette, std::int32_t user, LqProgressProc progress,
                             short showErrors, const char*) {
    if (!stream || !length) return fail(kLqErrInvalidParameter);
    // Inserts the bitmap as the given page of the stream.
    return writeDdb({nullptr, stream, length}, compression, bits, Placing::Insert, page, bitmap, palette, user, progress,
                    showErrors);
}
short writetiffilepagereplacestream(void** stream, std::uint32_t* length, short compression, short bits, short page,
                                    HLQBITMAP bitmap, HLQPALETTE palette, std::int32_t user, LqProgressProc progress,
                                    short showErrors, const char*) {
    if (!stream || !length) return fail(kLqErrInvalidParameter);
    // Replaces the given page of the stream with the bitmap.
    return writeDdb({nullptr, stream, length}, compression, bits, Placing::Replace, page, bitmap, palette, user,
                    progress, showErrors);
}

}  // extern "C"
