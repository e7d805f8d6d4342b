// Decodes every strip of a TIFF's first page with libtiff, REPEATS times per timed run, into a
// buffer from the same allocator that Vellum32's DIBs come from (platform/MemBlock: zeroed,
// huge pages advised), allocated anew in every decode as Vellum32 allocates its DIB. Prints the
// best processor seconds of one decode. With OUT, writes the decoded pixels for comparison:
// rows top down, RGB bytes, or one bit per pixel with 1 for black.
//   libtiff_read IN.tif RUNS REPEATS [OUT]
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/MemBlock.h"

namespace {

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One decode into a new buffer; with `out`, the pixels are written there as well.
bool decode(const char* path, const char* out) {
    TIFF* tif = TIFFOpen(path, "r");
    if (!tif) return false;
    const tmsize_t stripSize = TIFFStripSize(tif);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    HLQMEM block = lqMemAlloc(std::size_t(tmsize_t(strips) * stripSize));
    auto* buf = static_cast<unsigned char*>(lqMemLock(block));
    tmsize_t done = 0;
    bool ok = true;
    for (std::uint32_t s = 0; s < strips && ok; ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, buf + done, stripSize);
        ok = got >= 0;
        done += ok ? got : 0;
    }
    if (ok && out) {
        std::uint16_t photometric = PHOTOMETRIC_MINISWHITE, bits = 8;
        std::uint32_t width = 0;
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        if (bits == 1) {
            const tmsize_t row = (width + 7) / 8;
            for (tmsize_t i = 0; i < done; ++i) {
                if (photometric == PHOTOMETRIC_MINISBLACK) buf[i] = static_cast<unsigned char>(~buf[i]);
                if (width % 8 && i % row == row - 1) buf[i] &= static_cast<unsigned char>(0xFF00 >> (width % 8));
            }
        }
        FILE* f = std::fopen(out, "wb");
        ok = f && std::fwrite(buf, 1, std::size_t(done), f) == std::size_t(done) && std::fclose(f) == 0;
    }
    lqMemUnlock(block);
    lqMemFree(block);
    TIFFClose(tif);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    TIFFSetWarningHandler(nullptr);
    const int runs = std::atoi(argv[2]), repeats = std::max(1, std::atoi(argv[3]));
    if (argc > 4 && !decode(argv[1], argv[4])) return 1;
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const double start = processorSeconds();
        for (int r = 0; r < repeats; ++r)
            if (!decode(argv[1], nullptr)) return 1;
        best = std::min(best, (processorSeconds() - start) / repeats);
    }
    std::printf("%.6f\n", best);
    return 0;
}
