// export-bench-vips OUT.png DPI CELLS PHOTO...
//
// libvips composing the page of bench/export/run-bench in one pipeline: a white A4 page at DPI,
// each photo resized with Lanczos3 to its cell (CELLS: "left,top,width,height;..." in
// centimetres, as export-bench-layout prints them) and inserted, written as PNG with the
// compression Lumquil's writer uses for true colour (zlib level 4, adaptive filters). libvips
// runs on all the processor's threads, as it does by default.
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

int pixels(double cm, double dpi) { return int(std::nearbyint(cm * dpi / 2.54)); }

int fail(const char* what) {
    std::fprintf(stderr, "export-bench-vips: %s: %s\n", what, vips_error_buffer());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return fail("init");
    if (argc < 5) {
        std::fputs("usage: export-bench-vips OUT.png DPI CELLS PHOTO...\n", stderr);
        return 2;
    }
    const double dpi = std::atof(argv[2]);
    std::vector<std::vector<double>> cells;
    std::stringstream list(argv[3]);
    for (std::string cell; std::getline(list, cell, ';');) {
        std::vector<double> v;
        std::stringstream numbers(cell);
        for (std::string n; std::getline(numbers, n, ',');) v.push_back(std::atof(n.c_str()));
        if (v.size() == 4) cells.push_back(v);
    }
    VipsImage* black = nullptr;
    VipsImage* page = nullptr;
    if (vips_black(&black, pixels(21, dpi), pixels(29.7, dpi), "bands", 3, nullptr) ||
        vips_linear1(black, &page, 1.0, 255.0, "uchar", TRUE, nullptr))
        return fail("page");
    g_object_unref(black);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const char* file = argv[4 + i % std::size_t(argc - 4)];
        VipsImage* photo = vips_image_new_from_file(file, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        if (!photo) return fail(file);
        const int w = pixels(cells[i][2], dpi), h = pixels(cells[i][3], dpi);
        VipsImage* resized = nullptr;
        VipsImage* joined = nullptr;
        if (vips_resize(photo, &resized, double(w) / photo->Xsize, "vscale", double(h) / photo->Ysize, "kernel",
                        VIPS_KERNEL_LANCZOS3, nullptr) ||
            vips_insert(page, resized, &joined, pixels(cells[i][0], dpi), pixels(cells[i][1], dpi), nullptr))
            return fail(file);
        g_object_unref(photo);
        g_object_unref(resized);
        g_object_unref(page);
        page = joined;
    }
    if (vips_pngsave(page, argv[1], "compression", 4, "filter", VIPS_FOREIGN_PNG_FILTER_ALL, nullptr)) return fail("png");
    g_object_unref(page);
    vips_shutdown();
    return 0;
}
