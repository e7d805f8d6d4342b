// Times the whole-image resampler on a 24-bit BMP against ImageMagick's ResizeImage with the
// same filter and libvips' affine transform with bilinear interpolation (Triangle only: it has
// no Mitchell or Lanczos3 that leaves the kernel unwidened), all in this one process on the
// same pixels, one thread each. The input is in memory before any clock starts and every run
// ends with the result in memory.
//
// Doing the same work:
//  - ImageMagick widens its kernel when reducing (support x source/destination); the blur
//    argument set to destination/source takes the widening back, so that each destination
//    pixel blends the taps within the filter's own support, as ours does.
//  - Ours places the grid corner to corner: destination i samples source i a with
//    a = (source - 1)/(destination - 1). ImageMagick places pixel centres: i samples
//    (i + 0.5) s/d - 0.5. Where a = (2p + 1)/(2q + 1), ImageMagick samples exactly our grid when
//    it gets the source with p pixels more on each side (reflected as ours reflects at the
//    border) and makes q destination pixels more on each side, which are cut off before the
//    comparison. The sizes are chosen so (x 3 enlarging, 11/3 reducing); ImageMagick is timed
//    on that padded call, a few tenths of a percent more pixels than ours.
//  - libvips' affine transform takes our grid as it is.
// Results are compared with ours by PSNR (ImageMagick keeps floats between the two passes and
// normalises the weights; ours rounds to bytes between the passes and does not normalise).
//
// Prints one line per side: "<side> <best processor seconds> <PSNR dB against ours>", or
// "<side> -" where there is no like operation. Processor time (user + system, every thread)
// is the measure that stays fair on a busy machine.
//   resample-bench IN.bmp WIDTH HEIGHT FILTER RUNS
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/PeerBench.h"
#include "platform/Dib.h"
#include "platform/MemBlock.h"

// One thread of our resampler with filter 1..7 over the source span (0 width and height: all).
bool resampleOurs(HLQMEM source, int left, int top, int width, int height, HLQMEM dest, int filterIndex);

namespace {

constexpr std::size_t kBmpFileHeader = 14;  // a BMP file is this header and a packed DIB

HLQMEM readBmpAsDib(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() <= kBmpFileHeader || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    HLQMEM dib = lqMemAlloc(bytes.size() - kBmpFileHeader);
    if (!dib) return nullptr;
    lqp::MemLock lock(dib);
    std::memcpy(lock.data(), bytes.data() + kBmpFileHeader, bytes.size() - kBmpFileHeader);
    return dib;
}

using peerbench::Pixels;
using peerbench::fromDib;
using peerbench::processorSeconds;

double psnr(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size() || a.bgr.empty()) return -1;
    double squares = 0;
    for (std::size_t i = 0; i < a.bgr.size(); ++i) squares += double(int(a.bgr[i]) - int(b.bgr[i])) * (int(a.bgr[i]) - int(b.bgr[i]));
    return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.bgr.size()) / squares);
}

// How ImageMagick's centre grid is made ours along one axis: `pad` source pixels added on each
// side, `cut` destination pixels made more on each side. ok is false when a is no ratio of
// small odd numbers.
struct Grid {
    bool ok = false;
    int pad = 0, cut = 0;
};

Grid gridFor(int source, int dest) {
    // a = (source - 1)/(dest - 1) = (2 pad + 1)/(2 cut + 1); the pad is wider than every
    // filter's support (3 source pixels), so that ImageMagick's own border handling never counts.
    for (int cut = 0; cut < 200; ++cut) {
        const std::int64_t t = std::int64_t(source - 1) * (2 * cut + 1);
        if (t % (dest - 1) || (t / (dest - 1)) % 2 == 0) continue;
        const int pad = int((t / (dest - 1) - 1) / 2);
        if (pad >= 4) return {true, pad, cut};
    }
    return {};
}

// Our reflection at the border (LQResample: index -j reads j, index n + j reads n - 1 - j).
int reflect(int j, int n) { return std::clamp(j < 0 ? -j : j >= n ? 2 * n - 1 - j : j, 0, n - 1); }

Pixels reflectedBorder(const Pixels& p, int padX, int padY) {
    Pixels out{p.width + 2 * padX, p.height + 2 * padY, {}};
    out.bgr.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::memcpy(&out.bgr[(std::size_t(y) * out.width + x) * 3],
                        &p.bgr[(std::size_t(reflect(y - padY, p.height)) * p.width + reflect(x - padX, p.width)) * 3], 3);
    return out;
}

FilterTypes magickFilter(int index) {
    switch (index) {
    case 2: return TriangleFilter;
    case 6: return LanczosFilter;
    case 7: return MitchellFilter;
    default: return UndefinedFilter;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s IN.bmp WIDTH HEIGHT FILTER RUNS\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), index = std::atoi(argv[4]);
    const int runs = std::max(1, std::atoi(argv[5]));
    lqp::MemOwner src(readBmpAsDib(argv[1]));
    lqp::MemOwner dst(lqp::createDib(width, height, 24));
    if (!src || !dst || magickFilter(index) == UndefinedFilter) {
        std::fprintf(stderr, "cannot read %s as a 24-bit BMP, or bad size or filter\n", argv[1]);
        return 1;
    }
    const Pixels input = fromDib(src.get());
    const int sw = input.width, sh = input.height;
    const Grid gx = gridFor(sw, width), gy = gridFor(sh, height);
    // One blur serves both axes: reducing needs the same factor along both.
    if (!gx.ok || !gy.ok || (width < sw && std::int64_t(sw - 1) * (height - 1) != std::int64_t(sh - 1) * (width - 1))) {
        std::fprintf(stderr, "no ImageMagick grid matches ours for these sizes\n");
        return 2;
    }
    const Pixels padded = reflectedBorder(input, gx.pad, gy.pad);
    const int magickW = width + 2 * gx.cut, magickH = height + 2 * gy.cut;

    peerbench::startMagickOnOneThread(argv[0]);
    ExceptionInfo* e = AcquireExceptionInfo();
    Image* magickInput = ConstituteImage(std::size_t(padded.width), std::size_t(padded.height), "BGR", CharPixel, padded.bgr.data(), e);
    // The blur that takes ImageMagick's widening back when reducing.
    const double blur = std::min(1.0, double(magickW) / padded.width);
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    VipsImage* vipsInput = vips_image_new_from_memory(input.bgr.data(), input.bgr.size(), sw, sh, 3, VIPS_FORMAT_UCHAR);
    const bool vipsLike = index == 2;  // bilinear interpolation is the unwidened triangle

    double ours = 1e30, magick = 1e30, vips = 1e30;
    Pixels magickOut, vipsOut;
    for (int run = 0; run < runs; ++run) {
        double t0 = processorSeconds();
        if (!resampleOurs(src.get(), 0, 0, 0, 0, dst.get(), index)) {
            std::fprintf(stderr, "resampling failed\n");
            return 1;
        }
        ours = std::min(ours, processorSeconds() - t0);

        t0 = processorSeconds();
        Image* resized = ResizeImage(magickInput, std::size_t(magickW), std::size_t(magickH), magickFilter(index), blur, e);
        magick = std::min(magick, processorSeconds() - t0);
        if (!resized || GetImagePixelCacheType(resized) != MemoryCache) {
            std::fprintf(stderr, "ImageMagick failed or kept its result outside memory\n");
            return 1;
        }
        if (run == 0) {
            magickOut = {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
            ExportImagePixels(resized, gx.cut, gy.cut, std::size_t(width), std::size_t(height), "BGR", CharPixel, magickOut.bgr.data(), e);
        }
        DestroyImage(resized);

        if (vipsLike) {
            t0 = processorSeconds();
            // vips: X = a x (no offsets), our corner grid.
            const double a = double(width - 1) / (sw - 1), d = double(height - 1) / (sh - 1);
            VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
            VipsImage* out = nullptr;
            std::size_t size = 0;
            void* data = nullptr;
            if (!vips_affine(vipsInput, &out, a, 0.0, 0.0, d, "interpolate", vips_interpolate_bilinear_static(), "oarea", area, "extend", VIPS_EXTEND_COPY, nullptr))
                data = vips_image_write_to_memory(out, &size);
            vips = std::min(vips, processorSeconds() - t0);
            vips_area_unref(VIPS_AREA(area));
            if (!data) {
                std::fprintf(stderr, "libvips failed: %s\n", vips_error_buffer());
                return 1;
            }
            if (run == 0) vipsOut = {width, height, std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size)};
            g_free(data);
            g_object_unref(out);
        }
    }
    const Pixels oursOut = fromDib(dst.get());
    std::printf("ours %.4f\n", ours);
    std::printf("magick %.4f %.1f\n", magick, psnr(oursOut, magickOut));
    if (vipsLike) std::printf("vips %.4f %.1f\n", vips, psnr(oursOut, vipsOut));
    else std::printf("vips -\n");
    DestroyImage(magickInput);
    DestroyExceptionInfo(e);
    MagickCoreTerminus();
    g_object_unref(vipsInput);
    vips_shutdown();
    return 0;
}
