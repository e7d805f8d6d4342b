// What the timing programs that link ImageMagick (MagickCore) and libvips share: processor
// time, pictures as packed pixels, and ImageMagick started on one thread with its pixels in
// memory.
#pragma once

#include <magick/MagickCore.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Dib.h"
#include "platform/MemBlock.h"

namespace peerbench {

// Processor seconds of the whole process: user and system, every thread.
inline double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Packed 24-bit pixels in picture order, blue, green, red: the form all sides compare in.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgr;
};

// The pixels of a 24-bit DIB block; empty for anything else.
inline Pixels fromDib(HLQMEM dib) {
    const lqp::MemLock lock(dib);
    lqp::DibHeader h;
    if (lqp::validateDib(lock.data(), lqMemSize(dib), &h) != lqp::DibCheck::Ok || h.bitCount != 24) return {};
    Pixels p{h.width, h.height, std::vector<std::uint8_t>(std::size_t(h.width) * std::size_t(h.height) * 3)};
    const std::size_t stride = lqp::dibRowSize(h), row = std::size_t(h.width) * 3;
    const std::uint8_t* pixels = lock.data() + lqp::dibPixelOffset(h);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.bgr.data() + std::size_t(y) * row, pixels + std::size_t(p.height - 1 - y) * stride, row);
    return p;
}

// Starts ImageMagick on one thread. Debian's policy caps its pixel memory at 256 MiB, which
// would put every second large image into a disk-backed cache: a policy of this run's own
// lifts the cap (its file is removed once ImageMagick has read it).
inline void startMagickOnOneThread(const char* argv0) {
    char dir[] = "/tmp/peer-bench-XXXXXX";
    if (mkdtemp(dir)) {
        const std::string policy = std::string(dir) + "/policy.xml";
        if (FILE* f = std::fopen(policy.c_str(), "w")) {
            std::fputs("<policymap>\n  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                       "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                       "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n</policymap>\n", f);
            std::fclose(f);
        }
        setenv("MAGICK_CONFIGURE_PATH", dir, 1);
        MagickCoreGenesis(argv0, MagickFalse);
        std::remove(policy.c_str());
        std::remove(dir);
    } else {
        MagickCoreGenesis(argv0, MagickFalse);
    }
    SetMagickResourceLimit(ThreadResource, 1);
}

}  // namespace peerbench
