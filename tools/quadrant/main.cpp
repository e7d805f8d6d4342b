// quadrant: reports and renders DXF drawings through libQuadrant32.so.
//
//   quadrant info FILE.dxf                       what getdxfinfo reports
//   quadrant render FILE.dxf OUT.bmp [--bits N] [--dither]
//                                                the 800 x 600 picture of readdxftodib
//   quadrant render FILE.dxf OUT.svg|OUT.pdf|OUT.png [--scale F]
//                                                the drawing at its own extent, one drawing unit
//                                                to F points (SVG, PDF) or pixels (PNG), F = 1
//
// Exit status 0 on success, 1 with a one-line error on failure, 2 for a wrong command line.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dxflib/DxfMetafile.h"
#include "dxflib/Quadrant32.h"
#include "platform/Dib.h"
#include "platform/GdiCairo.h"
#include "platform/LastError.h"

namespace {

// Prints the three command forms on standard error and returns 2, the status main passes on for a
// wrong command line.
int usage() {
    std::fputs("usage: quadrant info FILE.dxf\n"
               "       quadrant render FILE.dxf OUT.bmp [--bits 1|4|8|24] [--dither]\n"
               "       quadrant render FILE.dxf OUT.svg|OUT.pdf|OUT.png [--scale F]\n",
               stderr);
    return 2;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "quadrant: %s\n", message.c_str());
    return 1;
}

// Turns the library's last error code into text, so it belongs directly after the library call
// that failed.
int libraryFailure() { return failure(lqdxf::errorText(lqGetLastError())); }

// Returns the text after the last dot, lower-cased: "Plan.SVG" gives "svg", a name without a dot
// gives "". main picks the output format from this.
std::string extensionOf(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative
    // in a signed char.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// getdxfinfo fills the three values and returns 1 on success; any other result is reported with
// the library's error text.
int info(const std::string& file) {
    short width = 0, height = 0, bits = 0;
    if (getdxfinfo(file.c_str(), &width, &height, &bits) != 1) return libraryFailure();
    std::printf("%d x %d, %d bits\n", width, height, bits);
    return 0;
}

// readdxftodib hands back a DIB block (header, palette, pixels, with no file header). A 14-byte
// BMP file header is put in front of it to make a .bmp file.
int renderBmp(const std::string& file, const std::string& out, short bits, short dither) {
    HLQMEM dib = nullptr;
    if (readdxftodib(file.c_str(), bits, dither, &dib, 0, nullptr, 0) != 1) return libraryFailure();
    // The owner frees the block on every return from here on. The lock is declared after it, so it
    // is released before the block is freed.
    lqp::MemOwner owner(dib);
    lqp::MemLock lock(dib);
    const std::size_t size = lqMemSize(dib);
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    // The remaining bytes start at zero. Bytes 2 to 5 hold the whole file size and bytes 10 to 13
    // the pixels' offset from the start of the file, so both add the 14 bytes of this header: a
    // pixel offset of 40 into the DIB is stored as 54.
    std::uint8_t fileHeader[14] = {'B', 'M'};
    lqp::putLe32(fileHeader + 2, std::uint32_t(14 + size));
    lqp::putLe32(fileHeader + 10, std::uint32_t(14 + lqp::dibPixelOffset(h)));
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(fileHeader), 14);
    f.write(reinterpret_cast<const char*>(lock.data()), std::streamsize(size));
    // A failed open or write leaves the stream's fail state set, so one check after both writes
    // covers them all.
    return f ? 0 : failure("cannot write " + out);
}

// Plays the drawing's metafile on a cairo surface of the drawing's extent and a thin border,
// on black as the library's bitmaps have it.
int renderVector(const std::string& file, const std::string& out, const std::string& ext, double scale) {
    lqdxf::Input in{file};
    lqdxf::Drawing d;
    // A file that cannot be opened goes through lastErrorCode, so it gets the same message text as
    // the library's own errors.
    if (!in.ok()) return failure(lqdxf::errorText(lqdxf::lastErrorCode({lqdxf::Reason::CannotOpen, 0})));
    if (auto e = lqdxf::readDrawing(in, d); e.reason != lqdxf::Reason::None)
        return failure(lqdxf::errorText(lqdxf::lastErrorCode(e)));
    // The output size is the drawing's extent divided by its own scale, times --scale, rounded up.
    // For example, a width of 400 with d.scale 2 and --scale 1.5 gives 300.
    const double w = std::ceil(d.width / d.scale * scale), h = std::ceil(d.height / d.scale * scale);
    // Written as a negation so that NaN also fails. A --scale of 0, a negative one, or one atof
    // could not read (0) ends here.
    if (!(w >= 1 && h >= 1 && w <= 32767 && h <= 32767)) return failure("the picture would be too large or too small");
    // A border of black around the drawing, so that lines on the drawing's edge show whole.
    constexpr int kBorder = 2;
    lqdxf::DxfError error;
    // Draws with default options; on a null result the error is filled in.
    HLQMETAFILE m = lqdxf::drawMetafile(d, {}, error);
    if (!m) return failure(lqdxf::errorText(lqdxf::lastErrorCode(error)));

    // The border is added on both sides. w and h are already whole numbers, so the int casts for
    // the PNG image surface lose nothing.
    const double sw = w + 2 * kBorder, sh = h + 2 * kBorder;
    cairo_surface_t* s = ext == "svg"   ? cairo_svg_surface_create(out.c_str(), sw, sh)
                         : ext == "pdf" ? cairo_pdf_surface_create(out.c_str(), sw, sh)
                                        : cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(sw), int(sh));
    // The black background is painted through a separate cairo context before the drawing context
    // is created, so the metafile draws on top of it.
    cairo_t* background = cairo_create(s);
    cairo_set_source_rgb(background, 0, 0, 0);
    cairo_paint(background);
    cairo_destroy(background);
    // If no context can be made, playing is skipped, but the metafile and the surface are still
    // released before the failure is reported.
    HLQDC dc = lqCreateSurfaceDC(s, true);
    if (dc) {
        // Anisotropic mapping stretches the window of d.width by d.height drawing units onto the w
        // by h viewport. x and y scale separately, so the rounding up in w and h cannot leave a
        // gap at either edge. The origin is moved in by the border.
        lqSetMapMode(dc, kLqMapAnisotropic);
        lqSetWindowExt(dc, d.width, d.height, nullptr);
        lqSetViewportExt(dc, int(w), int(h), nullptr);
        lqSetViewportOrg(dc, kBorder, kBorder, nullptr);
        lqPlayMetafile(dc, m);
        lqDeleteDC(dc);
    }
    lqDeleteMetafile(m);
    cairo_status_t status = cairo_surface_status(s);
    // A PNG exists only as an image surface in memory and must be written out before the surface
    // is finished. SVG and PDF surfaces write their own file.
    if (ext == "png" && status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(s, out.c_str());
    cairo_surface_finish(s);
    // Finishing flushes the SVG or PDF output, so the surface status is read again after it.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (!dc || status != CAIRO_STATUS_SUCCESS) return failure("cannot write " + out + ": " + cairo_status_to_string(status));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Holds the words after the program name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // info needs exactly FILE; any other shape of the command line that is not render goes to
    // usage.
    if (args.size() == 2 && args[0] == "info") return info(args[1]);
    if (args.size() < 3 || args[0] != "render") return usage();
    short bits = 24, dither = 0;
    double scale = 1;
    // Options start after render, FILE and OUT. --bits and --scale consume the next word, and one
    // given without a value falls through to usage.
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--dither") dither = 1;
        else if (args[i] == "--bits" && i + 1 < args.size()) bits = short(std::atoi(args[++i].c_str()));
        else if (args[i] == "--scale" && i + 1 < args.size()) scale = std::atof(args[++i].c_str());
        else return usage();
    }
    // Any letter case in the extension is accepted, because extensionOf lower-cases it.
    const std::string ext = extensionOf(args[2]);
    if (ext == "bmp") return renderBmp(args[1], args[2], bits, dither);
    if (ext == "svg" || ext == "pdf" || ext == "png") return renderVector(args[1], args[2], ext, scale);
    return failure("unknown output format: " + args[2]);
}
