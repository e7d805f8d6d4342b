/*
 * Implements RVTDib, which owns one locked DIB block, together with static helpers that create,
 * check, copy and convert DIBs and the process-wide pixel limit. AttachDib maps a locked address
 * back to its block, validates it against the block size, stores the header and rebuilds the Qt
 * palette. release() undoes all of that and runs from the destructor and on detach. The accessors
 * recompute row addresses from info_ on each call, so const members only read. ToQImage and
 * DuplicateDib reuse RVCheckDib, and ToQImage borrows InputDib's per-depth row conversion.
 */
#include "rastervane/RVDib.h"

#include <algorithm>
#include <cstring>

#include "rastervane/RVCodec.h"
#include "rastervane/RVError.h"
#include "tifflib/Color.h"

namespace rv {

namespace {

// Atomic so the limit can be set and read from different threads without a lock.
std::atomic<std::uint64_t> gImageLimit{kRVMaxPixels};


}  // namespace

// Clamped to the default: asking for 2^30 leaves 2^27. A value of 0 makes every creation fail,
// because any positive size has at least one pixel.
void RVSetImageLimit(std::uint64_t pixels) { gImageLimit = std::min(pixels, kRVMaxPixels); }
std::uint64_t RVImageLimit() { return gImageLimit; }

RVTDib::~RVTDib() { release(); }

// Resets every field, so HasPixels() is false afterwards and a later attach starts clean.
void RVTDib::release() {
    if (handle_) {
        lqMemUnlock(handle_);
        lqMemFree(handle_);
    }
    handle_ = nullptr;
    dib_ = nullptr;
    info_ = {};
    palette_.clear();
}

// The quads are blue, green, red, reserved. Above 8 bits n is 0, which empties the palette.
void RVTDib::readPalette() {
    const std::uint8_t* table = dib_ + info_.size;
    const std::uint32_t n = info_.bitCount <= 8 ? ColorCount() : 0;
    palette_.resize(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) palette_[qsizetype(i)] = qRgb(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]);
}

// Null detaches and succeeds. An address that is not a block is refused without freeing anything.
// A new invalid block is unlocked and freed while the current pixels stay; a new valid block
// replaces the current one.
bool RVTDib::AttachDib(std::uint8_t* dib) {
    if (!dib) {
        release();
        return true;
    }
    HLQMEM h = lqMemHandleOf(dib);
    if (!h) {
        RVSetLastError(kRVErrBadDib, "The DIB is not held in a memory block");
        return false;
    }
    lqp::DibHeader info;
    const lqp::DibCheck check = lqp::validateDib(dib, lqMemSize(h), &info);
    if (h == handle_) {
        // The attached block again, changed in place (and perhaps moved): take the new address
        // and header, and drop the caller's extra lock.
        lqMemUnlock(h);
        // Unlike a new block, an invalid re-attached block drops the current pixels, because it is
        // itself the attached block and release() frees it.
        if (check != lqp::DibCheck::Ok) {
            release();
            RVSetLastError(kRVErrBadDib, lqp::dibCheckText(check));
            return false;
        }
        dib_ = dib;
        info_ = info;
        readPalette();
        return true;
    }
    if (check != lqp::DibCheck::Ok) {
        lqMemUnlock(h);
        lqMemFree(h);
        RVSetLastError(kRVErrBadDib, lqp::dibCheckText(check));
        return false;
    }
    release();
    handle_ = h;
    dib_ = dib;
    info_ = info;
    readPalette();
    return true;
}

std::uint8_t* RVTDib::Row(int y) const {
    // Out-of-range rows answer null instead of an address outside the pixel data.
    if (!dib_ || y < 0 || y >= info_.height) return nullptr;
    return lqp::dibRows(dib_, info_).imageRow(y);
}

int RVTDib::PixelAt(int x, int y, std::uint8_t bgr[3]) const {
    if (!dib_ || x < 0 || y < 0 || x >= info_.width || y >= info_.height) return -1;
    const std::uint8_t* row = Row(y);
    const int bits = info_.bitCount;
    if (bits <= 8) {
        const std::uint32_t index = lqp::dibIndexAt(row, bits, x);
        // An index beyond the table gives black but is still answered. For example, index 200 in
        // an 8-bit DIB with 16 colours gives black and returns 200.
        if (index < ColorCount()) std::memcpy(bgr, dib_ + info_.size + 4 * index, 3);
        else bgr[0] = bgr[1] = bgr[2] = 0;
        return int(index);
    }
    if (bits == 24) {
        std::memcpy(bgr, row + 3 * x, 3);
        return 0;
    }
    // 16 and 32 bits: plain 5-5-5 / 8-8-8, or the bit-field masks behind the header.
    const bool fields = info_.compression == lqp::kBiBitfields;
    const std::uint32_t v = bits == 16 ? lqp::getLe16(row + 2 * x) : lqp::getLe32(row + 4 * x);
    // The bit-field masks are read from offsets 40, 44 and 48, directly after a 40-byte header.
    const std::uint32_t red = fields ? lqp::getLe32(dib_ + 40) : bits == 16 ? 0x7C00 : 0xFF0000;
    const std::uint32_t green = fields ? lqp::getLe32(dib_ + 44) : bits == 16 ? 0x03E0 : 0xFF00;
    const std::uint32_t blue = fields ? lqp::getLe32(dib_ + 48) : bits == 16 ? 0x001F : 0xFF;
    bgr[0] = MaskedComponent(v, blue);
    bgr[1] = MaskedComponent(v, green);
    bgr[2] = MaskedComponent(v, red);
    return 0;
}

void RVTDib::SetResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
    if (!dib_) return;
    info_.xPelsPerMeter = xPelsPerMeter;
    info_.yPelsPerMeter = yPelsPerMeter;
    // Writes the header back so the block itself carries the values, not just info_.
    lqp::writeDibHeader(dib_, info_);
}

QImage RVTDib::View() const {
    if (!dib_) return {};
    QImage::Format format = QImage::Format_Invalid;
    const bool plain = info_.compression == lqp::kBiRgb;
    // 4 bits and bit-field 16/32-bit DIBs get no format, so View answers a null image for them.
    switch (info_.bitCount) {
    case 1: format = QImage::Format_Mono; break;
    case 8: format = QImage::Format_Indexed8; break;
    case 16: format = plain ? QImage::Format_RGB555 : QImage::Format_Invalid; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = plain ? QImage::Format_RGB32 : QImage::Format_Invalid; break;
    }
    if (format == QImage::Format_Invalid) return {};
    // The image wraps PixelData() with the DIB's padded row stride; no pixels are copied.
    QImage view(PixelData(), info_.width, info_.height, qsizetype(RowSize()), format);
    if (info_.bitCount <= 8) {
        QList<QRgb> table = Palette();
        // An 8-bit DIB with 16 colours gets a 256-entry table in which entries 16 to 255 are
        // black.
        table.resize(qsizetype(1) << info_.bitCount, qRgb(0, 0, 0));  // every index drawable
        view.setColorTable(table);
    }
    return view;
}

QImage RVTDib::ToQImage(int top, int rows) const {
    InputDib in;
    // in.open locks the block again, and InputDib's destructor drops that lock. For example, top
    // 10 with 5 rows in a 12-row image fails, because 15 > 12.
    if (!dib_ || top < 0 || rows <= 0 || top + rows > info_.height || !in.open(handle_)) return {};
    QImage out(info_.width, rows, QImage::Format_BGR888);
    if (out.isNull()) return {};
    for (int i = 0; i < rows; ++i) in.rowToBgr(top + i, out.scanLine(i));
    return out;
}

HLQMEM RVTDib::CreateDib(std::int32_t width, std::int32_t height, int bits, const QList<QRgb>* palette) {
    // Only 1, 4, 8 and 24 bits are accepted here. Size and limit are checked in 64 bits before
    // allocating.
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        RVSetLastError(kRVErrBadArgument, "Invalid image size or depth");
        return nullptr;
    }
    if (std::uint64_t(width) * std::uint64_t(height) > RVImageLimit()) {
        RVSetLastError(kRVErrTooLarge, "Image is too large");
        return nullptr;
    }
    HLQMEM h = lqp::createDib(width, height, bits);
    if (!h) {
        RVSetLastError(kRVErrNoMemory, "Can't allocate memory");
        return nullptr;
    }
    lqp::MemLock lock(h);
    lqp::DibHeader info = lqp::readDibHeader(lock.data());
    info.xPelsPerMeter = info.yPelsPerMeter = kRVDefaultPelsPerMeter;
    lqp::writeDibHeader(lock.data(), info);
    if (palette) {
        std::uint8_t* table = lock.data() + lqp::kDibHeaderSize;
        const std::uint32_t n = lqp::dibColorCount(info);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Entries past the end of palette are black, and the reserved byte is always 0.
            const QRgb c = i < std::uint32_t(palette->size()) ? palette->at(qsizetype(i)) : qRgb(0, 0, 0);
            table[i * 4] = std::uint8_t(qBlue(c));
            table[i * 4 + 1] = std::uint8_t(qGreen(c));
            table[i * 4 + 2] = std::uint8_t(qRed(c));
            table[i * 4 + 3] = 0;
        }
    }
    return h;
}

bool RVCheckDib(HLQMEM dib, lqp::DibHeader* info) {
    // A lock that fails, such as on a null handle, is reported as an invalid handle.
    lqp::MemLock lock(dib);
    if (!lock) {
        RVSetLastError(kRVErrBadDib, "Invalid DIB handle");
        return false;
    }
    // The DIB is validated against the block's real size, not only against what its header claims.
    const lqp::DibCheck check = lqp::validateDib(lock.data(), lqMemSize(dib), info);
    if (check != lqp::DibCheck::Ok) {
        RVSetLastError(kRVErrBadDib, lqp::dibCheckText(check));
        return false;
    }
    return true;
}

HLQMEM RVTDib::DuplicateDib(HLQMEM dib) {
    lqp::DibHeader info;
    if (!RVCheckDib(dib, &info)) return nullptr;
    // Copies dibTotalSize(info) bytes, meaning the header, colour table and pixels described by
    // the header, into a block of exactly that size.
    const std::size_t size = std::size_t(lqp::dibTotalSize(info));
    HLQMEM copy = lqMemAlloc(size);
    if (!copy) {
        RVSetLastError(kRVErrNoMemory, "Can't allocate memory");
        return nullptr;
    }
    lqp::MemLock from(dib), to(copy);
    std::memcpy(to.data(), from.data(), size);
    return copy;
}

HLQMEM RVTDib::DdbtoDib(const QImage& image, int bits) {
    if (image.isNull()) {
        RVSetLastError(kRVErrBadArgument, "The bitmap is empty");
        return nullptr;
    }
    if (bits != 24 && bits != 8 && bits != 4 && bits != 1) {
        RVSetLastError(kRVErrBadArgument, "Unsupported bits per pixel");
        return nullptr;
    }
    // Every input format is first normalised to 8-bit blue, green, red.
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    lqp::MemOwner wide(CreateDib(bgr.width(), bgr.height(), 24));
    if (!wide) return nullptr;
    {
        lqp::MemLock lock(wide.get());
        lqp::DibHeader info = lqp::readDibHeader(lock.data());
        info.xPelsPerMeter = bgr.dotsPerMeterX();
        info.yPelsPerMeter = bgr.dotsPerMeterY();
        lqp::writeDibHeader(lock.data(), info);
        const std::size_t rowSize = std::size_t(lqp::dibRowSize(info));
        std::uint8_t* pixels = lock.data() + lqp::dibPixelOffset(info);
        // DIB rows are stored bottom-up, so image row y goes to stored row height − 1 − y. For
        // example, in a 3-row image row 0 lands in stored row 2. Only width × 3 bytes are copied,
        // so row padding is not written.
        for (int y = 0; y < bgr.height(); ++y)
            std::memcpy(pixels + std::size_t(bgr.height() - 1 - y) * rowSize, bgr.constScanLine(y), std::size_t(bgr.width()) * 3);
    }
    if (bits == 24) return wide.release();
    HLQMEM reduced = nullptr;
    // ConvertDib2 counts as successful only when it answers 1 and produced a block. Only the
    // reduced block is returned, while wide stays with its MemOwner.
    if (ConvertDib2(wide.get(), &reduced, 24, short(bits), 0, 0, 0, nullptr) != 1 || !reduced) {
        RVSetLastError(kRVErrColorReduction, "Colour reduction failed");
        return nullptr;
    }
    return reduced;
}

}  // namespace rv
