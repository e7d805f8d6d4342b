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
//  - Ours places the grid corner to corner (destination 0 on source 0, last on last);
//    ImageMagick and libvips place pixel centres ((i + 0.5) source/destination - 0.5). With
//    GRID "centre" ours resamples the source span whose corner grid is that centre grid (whole
//    odd reduction factors only), so that all three compute the same samples; with "corner"
//    libvips gets ours through its transform and ImageMagick keeps its own grid, off by up to
//    half a source pixel, which the comparison tolerates on smooth pictures only.
// Results are compared with ours by PSNR (ImageMagick keeps floats between the two passes and
// normalises the weights; ours rounds to bytes between the passes and does not normalise).
//
// Prints one line per side: "<side> <best processor seconds> <PSNR dB against ours>", or
// "<side> -" where there is no like operation. Processor time (user + system, every thread)
// is the measure that stays fair on a busy machine.
//   resample-bench IN.bmp WIDTH HEIGHT FILTER RUNS corner|centre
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
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s IN.bmp WIDTH HEIGHT FILTER RUNS corner|centre\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), index = std::atoi(argv[4]);
    const int runs = std::max(1, std::atoi(argv[5]));
    const bool centre = std::string(argv[6]) == "centre";
    lqp::MemOwner src(readBmpAsDib(argv[1]));
    lqp::MemOwner dst(lqp::createDib(width, height, 24));
    if (!src || !dst || magickFilter(index) == UndefinedFilter) {
        std::fprintf(stderr, "cannot read %s as a 24-bit BMP, or bad size or filter\n", argv[1]);
        return 1;
    }
    const Pixels input = fromDib(src.get());
    const int sw = input.width, sh = input.height;
    // Ours on the centre grid: the span from (s/d - 1) / 2 over 1 + (s/d)(d - 1) pixels.
    int left = 0, top = 0, spanW = 0, spanH = 0;
    if (centre) {
        if (sw % width || sh % height || (sw / width) % 2 == 0 || sw / width != sh / height) {
            std::fprintf(stderr, "the centre grid needs one whole odd reduction factor\n");
            return 2;
        }
        const int f = sw / width;
        left = top = (f - 1) / 2;
        spanW = 1 + f * (width - 1);
        spanH = 1 + f * (height - 1);
    }

    peerbench::startMagickOnOneThread(argv[0]);
    ExceptionInfo* e = AcquireExceptionInfo();
    Image* magickInput = ConstituteImage(std::size_t(sw), std::size_t(sh), "BGR", CharPixel, input.bgr.data(), e);
    // The blur that takes ImageMagick's widening back when reducing (one factor for both axes).
    const double blur = std::min(1.0, double(width) / sw);
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    VipsImage* vipsInput = vips_image_new_from_memory(input.bgr.data(), input.bgr.size(), sw, sh, 3, VIPS_FORMAT_UCHAR);
    const bool vipsLike = index == 2;  // bilinear interpolation is the unwidened triangle

    double ours = 1e30, magick = 1e30, vips = 1e30;
    Pixels magickOut, vipsOut;
    for (int run = 0; run < runs; ++run) {
        double t0 = processorSeconds();
        if (!resampleOurs(src.get(), left, top, spanW, spanH, dst.get(), index)) {
            std::fprintf(stderr, "resampling failed\n");
            return 1;
        }
        ours = std::min(ours, processorSeconds() - t0);

        t0 = processorSeconds();
        Image* resized = ResizeImage(magickInput, std::size_t(width), std::size_t(height), magickFilter(index), blur, e);
        magick = std::min(magick, processorSeconds() - t0);
        if (!resized || GetImagePixelCacheType(resized) != MemoryCache) {
            std::fprintf(stderr, "ImageMagick failed or kept its result outside memory\n");
            return 1;
        }
        if (run == 0) {
            magickOut = {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
            ExportImagePixels(resized, 0, 0, std::size_t(width), std::size_t(height), "BGR", CharPixel, magickOut.bgr.data(), e);
        }
        DestroyImage(resized);

        if (vipsLike) {
            t0 = processorSeconds();
            // vips: X = a (x + idx) + odx, corners at integers; ours or the centre grid.
            const double a = centre ? double(width) / sw : double(width - 1) / (sw - 1);
            const double d = centre ? double(height) / sh : double(height - 1) / (sh - 1);
            const double idx = centre ? 0.5 - 0.5 / a : 0.0, idy = centre ? 0.5 - 0.5 / d : 0.0;
            VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
            VipsImage* out = nullptr;
            std::size_t size = 0;
            void* data = nullptr;
            if (!vips_affine(vipsInput, &out, a, 0.0, 0.0, d, "interpolate", vips_interpolate_bilinear_static(), "idx", idx,
                             "idy", idy, "oarea", area, "extend", VIPS_EXTEND_COPY, nullptr))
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
