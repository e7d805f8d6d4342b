// Decodes a TIFF page with libVellum32.so into a DIB, REPEATS times per timed run; prints the
// best processor seconds of one decode. With OUT, writes the decoded pixels in the form that
// libtiff_read writes: rows top down, RGB bytes, or one bit per pixel with 1 for black.
//   vellum_read IN.tif RUNS REPEATS [OUT]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/Dib.h"
#include "tifflib/Vellum32.h"

namespace {

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool writePixels(HLQMEM dib, const char* path) {
    const lqp::MemLock lock(dib);
    lqp::DibHeader h;
    if (lqp::validateDib(lock.data(), lqMemSize(dib), &h) != lqp::DibCheck::Ok) return false;
    const std::uint8_t* pixels = lock.data() + lqp::dibPixelOffset(h);
    const std::size_t stride = lqp::dibRowSize(h);
    std::vector<std::uint8_t> out;
    for (int y = h.height - 1; y >= 0; --y) {
        const std::uint8_t* row = pixels + std::size_t(y) * stride;
        if (h.bitCount == 24) {
            for (int x = 0; x < h.width; ++x) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        } else if (h.bitCount == 1) {
            // Index 0 or 1 through the colour table: a dark entry is black.
            const std::uint8_t* table = lock.data() + h.size;
            const bool zeroIsBlack = table[0] + table[1] + table[2] < table[4] + table[5] + table[6];
            for (int x = 0; x < (h.width + 7) / 8; ++x) out.push_back(zeroIsBlack ? std::uint8_t(~row[x]) : row[x]);
            if (h.width % 8) out.back() &= std::uint8_t(0xFF00 >> (h.width % 8));
        } else {
            return false;
        }
    }
    FILE* f = std::fopen(path, "wb");
    return f && std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const int runs = std::atoi(argv[2]), repeats = std::max(1, std::atoi(argv[3]));
    if (argc > 4) {
        HLQMEM dib = nullptr;
        if (readtiffiledib(argv[1], 0, 0, 0, &dib, 0, nullptr, 0, nullptr) != 1 || !writePixels(dib, argv[4])) return 1;
        lqMemFree(dib);
    }
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const double start = processorSeconds();
        for (int r = 0; r < repeats; ++r) {
            HLQMEM dib = nullptr;
            if (readtiffiledib(argv[1], 0, 0, 0, &dib, 0, nullptr, 0, nullptr) != 1) return 1;
            lqMemFree(dib);
        }
        best = std::min(best, (processorSeconds() - start) / repeats);
    }
    std::printf("%.6f\n", best);
    return 0;
}
