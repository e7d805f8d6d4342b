/*
 * Draws a parsed drawing into a metafile, builds a 256-colour palette from the drawing's colour
 * indexes, and plays the metafile into a fixed-size bitmap. The metafile is made first and is then
 * passed to drawBitmap. On failure drawMetafile fills the caller's DxfError and returns null,
 * while drawBitmap only returns null.
 */
#include "dxflib/DxfMetafile.h"

#include "dxflib/DxfColors.h"
#include "dxflib/GdiBackend.h"

namespace lqdxf {

HLQMETAFILE drawMetafile(const Drawing& d, const Progress& progress, DxfError& error) {
    HLQDC dc = lqCreateMetafileDC();
    if (!dc) {
        error = {Reason::OutOfMemory, 0};
        return nullptr;
    }
    lqSetMapMode(dc, kLqMapAnisotropic);
    lqSetWindowOrg(dc, 0, 0, nullptr);
    // The window extent is the drawing's size, so the metafile's logical units are the drawing's
    // units.
    lqSetWindowExt(dc, d.width, d.height, nullptr);
    Reason stop = Reason::None;
    {
        // The backend lives in its own scope, so anything its destructor does reaches the DC
        // before the metafile is closed.
        GdiBackend backend(dc);
        stop = render(d, backend, progress);
    }
    HLQMETAFILE m = lqCloseMetafile(dc);
    if (stop != Reason::None || !m) {
        lqDeleteMetafile(m);
        // A stop reported by render comes first. When render finished but closing gave no
        // metafile, the error is OutOfMemory. No line belongs to either case, so the line is 0.
        error = {stop != Reason::None ? stop : Reason::OutOfMemory, 0};
        return nullptr;
    }
    return m;
}

HLQPALETTE makeColorPalette() {
    LqPaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) {
        const lqp::ColorRef c = colorOfIndex(i);
        entries[i] = {lqp::redOf(c), lqp::greenOf(c), lqp::blueOf(c), 0};
    }
    return lqCreatePalette(entries, 256);
}

HLQBITMAP drawBitmap(const Drawing& d, HLQMETAFILE metafile, HLQPALETTE palette) {
    HLQDC dc = lqCreateCompatibleDC(nullptr);
    // nullptr as the reference DC makes the DC and the bitmap match the screen.
    HLQBITMAP bitmap = lqCreateCompatibleBitmap(nullptr, kBitmapWidth, kBitmapHeight);
    if (!dc || !bitmap) {
        lqDeleteDC(dc);
        lqDeleteBitmap(bitmap);
        return nullptr;
    }
    // The old objects are kept so that they can be selected back before the DC is deleted, which
    // leaves the bitmap free to be returned.
    HLQBITMAP oldBitmap = lqSelectBitmap(dc, bitmap);
    HLQPALETTE oldPalette = palette ? lqSelectPalette(dc, palette, false) : nullptr;
    lqRealizePalette(dc);
    // The drawing fills the bitmap, whatever its aspect ratio.
    lqSetMapMode(dc, kLqMapAnisotropic);
    lqSetWindowExt(dc, d.width, d.height, nullptr);
    lqSetViewportExt(dc, kBitmapWidth, kBitmapHeight, nullptr);
    lqSetTextAlign(dc, kLqAlignBottom);
    HLQGDIOBJ oldPen = lqSelectObject(dc, lqGetStockObject(kLqBlackPen));
    HLQGDIOBJ oldBrush = lqSelectObject(dc, lqGetStockObject(kLqBlackBrush));
    // Paints the whole drawing area black as the background before the metafile is played over it.
    lqRectangle(dc, 0, 0, d.width, d.height);
    lqPlayMetafile(dc, metafile);
    lqSelectObject(dc, oldPen);
    lqSelectObject(dc, oldBrush);
    if (oldPalette) lqSelectPalette(dc, oldPalette, false);
    lqSelectBitmap(dc, oldBitmap);
    lqDeleteDC(dc);
    return bitmap;
}

}  // namespace lqdxf
