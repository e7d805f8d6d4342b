// Loads a JPEG file into TLQDib N times; prints the best wall-clock time and the best
// processor time (user + system) of one load, in seconds. With OUT.ppm, the loaded pixels are
// written there afterwards (binary PPM), to be compared with djpeg's.
//   jpeg-load-bench IN.jpg RUNS [OUT.ppm]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "imaging/LQDib.h"
#include "platform/Dib.h"
#include "platform/MemBlock.h"

namespace {
double processorSeconds() {
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// The 24-bit DIB as a binary PPM: rows top down, red, green, blue.
bool writePpm(HLQMEM dib, const char* path) {
    const lqp::MemLock lock(dib);
    lqp::DibHeader h;
    if (lqp::validateDib(lock.data(), lqMemSize(dib), &h) != lqp::DibCheck::Ok || h.bitCount != 24) return false;
    const std::uint8_t* pixels = lock.data() + lqp::dibPixelOffset(h);
    const std::size_t stride = lqp::dibRowSize(h);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(h.width) * std::size_t(h.height) * 3);
    for (int y = h.height - 1; y >= 0; --y)
        for (const std::uint8_t* p = pixels + std::size_t(y) * stride; p != pixels + std::size_t(y) * stride + 3 * std::size_t(h.width); p += 3)
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", h.width, h.height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const int runs = std::atoi(argv[2]);
    double bestWall = 1e9, bestCpu = 1e9;
    for (int i = 0; i < runs; ++i) {
        TLQDib dib;
        const double cpu = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!dib.LoadFromFile(QString::fromLocal8Bit(argv[1]))) return 1;
        bestWall = std::min(bestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bestCpu = std::min(bestCpu, processorSeconds() - cpu);
    }
    if (argc == 4) {
        TLQDib dib;
        if (!dib.LoadFromFile(QString::fromLocal8Bit(argv[1])) || !writePpm(dib.GetDibHandle(), argv[3])) return 1;
    }
    std::printf("%.6f %.6f\n", bestWall, bestCpu);
    return 0;
}
