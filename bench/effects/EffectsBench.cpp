// Times every image effect on one 24-megapixel 24-bit image against the same operation in
// ImageMagick (MagickCore, one thread) and libvips (one worker thread), all three in this one
// process and on the same pixels, and checks that the results agree before it prints a ratio.
//
// Each side is timed on the operation alone: the input is in memory before the clock starts
// (our DIB block; ImageMagick's pixel cache, made anew for every run since its operations work
// in place; libvips reading our pixel buffer), and each run ends with the whole result in
// memory (our new block; ImageMagick's image; a buffer that libvips wrote). Times are processor
// seconds of the whole process (user and system, every thread, page faults included), which a
// busy machine disturbs far less than wall-clock time; each figure is the best of RUNS, the
// three sides taking turns in every round. Ratios are peer time / our time: above 1 we are
// faster.
//   effects_bench [RUNS [WIDTH HEIGHT [NAME]]]     (NAME: only the operations whose name holds it)
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/PeerBench.h"
#include "platform/Dib.h"
#include "platform/MemBlock.h"
#include "rastervane/effects/ByteMap.h"
#include "rastervane/effects/RVEffects.h"

namespace {

using peerbench::Pixels;
using peerbench::fromDib;
using peerbench::processorSeconds;

// A photo-like test picture: smooth colour gradients with fine noise on top, so that no
// operation meets long runs of equal values.
Pixels testPicture(int width, int height) {
    Pixels p{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    std::mt19937 random(12);
    std::uint8_t* d = p.bgr.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const int noise = int(random() % 41) - 20;
            const int base[3] = {int(60 + 120 * v), int(40 + 160 * u * v), int(200 - 150 * u)};
            for (int c = 0; c < 3; ++c) *d++ = std::uint8_t(std::clamp(base[c] + noise, 0, 255));
        }
    return p;
}

HLQMEM toDib(const Pixels& p) {
    HLQMEM dib = lqp::createDib(p.width, p.height, 24);
    const lqp::MemLock lock(dib);
    lqp::DibHeader h;
    lqp::validateDib(lock.data(), lqMemSize(dib), &h);
    const std::size_t stride = lqp::dibRowSize(h), row = std::size_t(p.width) * 3;
    std::uint8_t* pixels = lock.data() + lqp::dibPixelOffset(h);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(pixels + std::size_t(p.height - 1 - y) * stride, p.bgr.data() + std::size_t(y) * row, row);
    return dib;
}

// ImageMagick: images made from and read back into packed pixels.
Image* toMagick(const Pixels& p, ExceptionInfo* e) {
    return ConstituteImage(std::size_t(p.width), std::size_t(p.height), "BGR", CharPixel, p.bgr.data(), e);
}
Pixels fromMagick(const Image* image, ExceptionInfo* e) {
    Pixels p{int(image->columns), int(image->rows), {}};
    p.bgr.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
    if (!ExportImagePixels(image, 0, 0, image->columns, image->rows, "BGR", CharPixel, p.bgr.data(), e)) return {};
    return p;
}

// libvips writes one or three bands; one band (grey) is spread to three for the comparison.
Pixels fromVips(const std::uint8_t* data, int width, int height, int bands) {
    Pixels p{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    if (bands == 3) std::memcpy(p.bgr.data(), data, p.bgr.size());
    else
        for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i)
            p.bgr[3 * i] = p.bgr[3 * i + 1] = p.bgr[3 * i + 2] = data[i];
    return p;
}

// How far two results are apart: bytes that differ, the largest difference and the PSNR.
struct Difference {
    bool sameSize = false;
    long long bytes = 0;
    int largest = 0;
    double psnr = INFINITY;
};

Difference compare(const Pixels& a, const Pixels& b) {
    Difference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.bgr.size() == b.bgr.size() && !a.bgr.empty();
    if (!d.sameSize) return d;
    double squares = 0;
    for (std::size_t i = 0; i < a.bgr.size(); ++i) {
        const int diff = std::abs(int(a.bgr[i]) - int(b.bgr[i]));
        if (diff == 0) continue;
        ++d.bytes;
        d.largest = std::max(d.largest, diff);
        squares += double(diff) * diff;
    }
    if (d.bytes) d.psnr = 10 * std::log10(255.0 * 255.0 * double(a.bgr.size()) / squares);
    return d;
}

// When a peer's result counts as the same: equal bytes unless a PSNR floor is given (only
// where the peer's arithmetic rounds differently, said in the row's note).
struct Agreement {
    double psnrFloor = INFINITY;
    bool holds(const Difference& d) const { return d.sameSize && (d.bytes == 0 || d.psnr >= psnrFloor); }
};

using Ours = std::function<HLQMEM(HLQMEM)>;              // answers the result (the input itself if in place)
using Magick = std::function<Image*(Image*, ExceptionInfo*)>;  // likewise
using Vips = std::function<VipsImage*(VipsImage*)>;      // the lazy result; null on failure

struct Operation {
    std::string name;
    Ours ours;
    Magick magick;  // empty: no like operation
    Agreement magickAgrees;
    Vips vips;      // empty: no like operation
    Agreement vipsAgrees;
    bool magickShifted = false;  // ImageMagick gets the picture moved up and left by one pixel
};

struct Timing {
    double best = INFINITY;
    void add(double t) { best = std::min(best, t); }
};

struct Row {
    Timing ours, magick, vips;
    Difference magickDiff, vipsDiff;
    bool magickOk = false, vipsOk = false;
};

// The picture moved up and left by one pixel, the last row and column repeated.
Pixels shifted(const Pixels& p) {
    Pixels s{p.width, p.height, std::vector<std::uint8_t>(p.bgr.size())};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::memcpy(&s.bgr[(std::size_t(y) * p.width + x) * 3],
                        &p.bgr[(std::size_t(std::min(y + 1, p.height - 1)) * p.width + std::min(x + 1, p.width - 1)) * 3], 3);
    return s;
}

Row measure(const Operation& op, const Pixels& input, HLQMEM dib, VipsImage* vipsInput, int runs, ExceptionInfo* e) {
    Row row;
    const Pixels magickInput = op.magickShifted ? shifted(input) : Pixels{};
    Pixels ours, magick, vips;
    for (int run = 0; run < runs; ++run) {
        {   // a fresh copy for operations that work in place, made outside the timing
            lqp::MemOwner copy(lqMemAlloc(lqMemSize(dib)));
            std::memcpy(lqp::MemLock(copy.get()).data(), lqp::MemLock(dib).data(), lqMemSize(dib));
            const double t0 = processorSeconds();
            HLQMEM result = op.ours(copy.get());
            row.ours.add(processorSeconds() - t0);
            if (!result) {
                std::fprintf(stderr, "%s: our operation failed\n", op.name.c_str());
                std::exit(1);
            }
            if (run == 0) ours = fromDib(result);
            if (result != copy.get()) lqMemFree(result);
        }
        if (op.magick) {
            Image* image = toMagick(op.magickShifted ? magickInput : input, e);
            const double t0 = processorSeconds();
            Image* result = op.magick(image, e);
            row.magick.add(processorSeconds() - t0);
            if (!result) {
                std::fprintf(stderr, "%s: ImageMagick failed: %s\n", op.name.c_str(), e->reason ? e->reason : "?");
                std::exit(1);
            }
            if (GetImagePixelCacheType(result) != MemoryCache) {
                std::fprintf(stderr, "%s: ImageMagick's result is not held in memory\n", op.name.c_str());
                std::exit(1);
            }
            if (run == 0) magick = fromMagick(result, e);
            if (result != image) DestroyImage(result);
            DestroyImage(image);
        }
        if (op.vips) {
            const double t0 = processorSeconds();
            VipsImage* result = op.vips(vipsInput);
            std::size_t size = 0;
            void* data = result ? vips_image_write_to_memory(result, &size) : nullptr;
            row.vips.add(processorSeconds() - t0);
            if (!data) {
                std::fprintf(stderr, "%s: libvips failed: %s\n", op.name.c_str(), vips_error_buffer());
                std::exit(1);
            }
            if (run == 0)
                vips = fromVips(static_cast<const std::uint8_t*>(data), result->Xsize, result->Ysize, result->Bands);
            g_free(data);
            g_object_unref(result);
        }
    }
    if (op.magick) {
        row.magickDiff = compare(ours, magick);
        row.magickOk = op.magickAgrees.holds(row.magickDiff);
    }
    if (op.vips) {
        row.vipsDiff = compare(ours, vips);
        row.vipsOk = op.vipsAgrees.holds(row.vipsDiff);
    }
    return row;
}

std::string describe(const Difference& d) {
    if (!d.sameSize) return "sizes differ";
    if (d.bytes == 0) return "equal";
    char text[96];
    std::snprintf(text, sizeof text, "%lld bytes differ, at most %d, PSNR %.1f dB", d.bytes, d.largest, d.psnr);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int width = argc > 3 ? std::atoi(argv[2]) : 6000, height = argc > 3 ? std::atoi(argv[3]) : 4000;
    const std::string only = argc > 4 ? argv[4] : "";

    peerbench::startMagickOnOneThread(argv[0]);
    ExceptionInfo* e = AcquireExceptionInfo();
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);  // every run computes anew

    const Pixels input = testPicture(width, height);
    lqp::MemOwner dib(toDib(input));
    VipsImage* vipsInput = vips_image_new_from_memory(input.bgr.data(), input.bgr.size(), width, height, 3, VIPS_FORMAT_UCHAR);

    // The contrast of Enhance: a straight line through (128, 128).
    constexpr int kContrast = 30;
    const double slope = 259.0 * (kContrast + 255) / (255.0 * (259 - kContrast));
    // Better 5 is one 3 x 3 kernel: in + 1.25 (in - binomial blur), in 64ths.
    static const double kSharpen[9] = {-5, -10, -5, -10, 124, -10, -5, -10, -5};

    const std::vector<Operation> operations = {
        {"invert", [](HLQMEM d) { return rv::RVInvert(d) == 1 ? d : nullptr; },
         [](Image* i, ExceptionInfo*) { return NegateImage(i, MagickFalse) ? i : nullptr; }, {},
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_invert(in, &out, nullptr) ? nullptr : out; }, {}},
        {"brightness +20", [](HLQMEM d) { return rv::RVBrightness(d, 20); },
         [](Image* i, ExceptionInfo* e) { return EvaluateImage(i, AddEvaluateOperator, 20 * 257.0, e) ? i : nullptr; }, {},
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_linear1(in, &out, 1.0, 20.0, "uchar", TRUE, nullptr) ? nullptr : out; }, {}},
        {"contrast 30", [](HLQMEM d) { return rv::Enhance(d, {}, 10, 10, 10, kContrast, 0); },
         [slope](Image* i, ExceptionInfo* e) {
             const double terms[2] = {slope, (128.0 - 128.0 * slope) / 255.0};
             return FunctionImage(i, PolynomialFunction, 2, terms, e) ? i : nullptr;
         }, {},
         [slope](VipsImage* in) {
             VipsImage* out = nullptr;
             return vips_linear1(in, &out, slope, 128.5 - 128.0 * slope, "uchar", TRUE, nullptr) ? nullptr : out;
         }, {}},
        {"colour factors", [](HLQMEM d) { return rv::Enhance(d, {}, 12, 10, 8, 0, 0); },
         [](Image* i, ExceptionInfo* e) {
             return EvaluateImageChannel(i, BlueChannel, MultiplyEvaluateOperator, 1.2, e) &&
                            EvaluateImageChannel(i, RedChannel, MultiplyEvaluateOperator, 0.8, e)
                        ? i : nullptr;
         }, {},
         [](VipsImage* in) {
             double a[3] = {1.2, 1.0, 0.8}, b[3] = {0.5, 0.5, 0.5};
             VipsImage* out = nullptr;
             return vips_linear(in, &out, a, b, 3, "uchar", TRUE, nullptr) ? nullptr : out;
         }, {}},
        {"gamma 2", [](HLQMEM d) { return rv::RVGamma(d, 20); },
         [](Image* i, ExceptionInfo*) { return GammaImageChannel(i, DefaultChannels, 2.0) ? i : nullptr; }, {},
         [](VipsImage* in) {
             // vips_gamma's own table truncates; the same table rounded, through the same lookup.
             VipsImage *ramp = nullptr, *unit = nullptr, *curve = nullptr, *table = nullptr, *out = nullptr;
             const int failed = vips_identity(&ramp, nullptr) || vips_linear1(ramp, &unit, 1 / 255.0, 0.0, nullptr) ||
                                vips_pow_const1(unit, &curve, 0.5, nullptr) ||
                                vips_linear1(curve, &table, 255.0, 0.5, "uchar", TRUE, nullptr) ||
                                vips_maplut(in, &out, table, nullptr);
             for (VipsImage* i : {ramp, unit, curve, table})
                 if (i) g_object_unref(i);
             return failed ? nullptr : out;
         }, {}},
        {"greyscale", [](HLQMEM d) { return rv::GrayArea(d, {}, {}); },
         [](Image* i, ExceptionInfo* e) {
             // GrayscaleImage's Rec.601 weights (0.298839, 0.586811, 0.114350) are not 0.299,
             // 0.587, 0.114; its colour matrix takes ours.
             char text[256];
             const double r = 19595 / 65536.0, g = 38470 / 65536.0, b = 7471 / 65536.0;
             std::snprintf(text, sizeof text, "3x3: %.17g,%.17g,%.17g %.17g,%.17g,%.17g %.17g,%.17g,%.17g", r, g, b, r, g, b, r, g, b);
             KernelInfo* matrix = AcquireKernelInfo(text);
             Image* grey = matrix ? ColorMatrixImage(i, matrix, e) : nullptr;
             if (matrix) DestroyKernelInfo(matrix);
             return grey;
         }, {},
         [](VipsImage* in) {
             VipsImage* matrix = vips_image_new_matrixv(3, 1, 7471 / 65536.0, 38470 / 65536.0, 19595 / 65536.0);
             VipsImage *grey = nullptr, *out = nullptr;
             const int failed = vips_recomb(in, &grey, matrix, nullptr) || vips_linear1(grey, &out, 1.0, 0.5, "uchar", TRUE, nullptr);
             g_object_unref(matrix);
             if (grey) g_object_unref(grey);
             return failed ? nullptr : out;
         }, {}},
        {"sharpen 5 (3x3)", [](HLQMEM d) { return rv::Better(d, {}, 5); },
         [](Image* i, ExceptionInfo* e) {
             double kernel[9];
             for (int k = 0; k < 9; ++k) kernel[k] = kSharpen[k] / 64.0;
             return ConvolveImage(i, 3, kernel, e);
         }, {},
         [](VipsImage* in) {
             VipsImage* mask = vips_image_new_matrix_from_array(3, 3, kSharpen, 9);
             vips_image_set_double(mask, "scale", 64);
             VipsImage* out = nullptr;
             const int failed = vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
             g_object_unref(mask);
             return failed ? nullptr : out;
         }, {}},
        {"mirror left-right", [](HLQMEM d) { return rv::RVMirror(d, true, false); },
         [](Image* i, ExceptionInfo* e) { return FlopImage(i, e); }, {},
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_flip(in, &out, VIPS_DIRECTION_HORIZONTAL, nullptr) ? nullptr : out; }, {}},
        {"mirror top-bottom", [](HLQMEM d) { return rv::RVMirror(d, false, true); },
         [](Image* i, ExceptionInfo* e) { return FlipImage(i, e); }, {},
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_flip(in, &out, VIPS_DIRECTION_VERTICAL, nullptr) ? nullptr : out; }, {}},
        {"turn 90 left", [](HLQMEM d) { return rv::RVRotate(d, 90, 0) == 1 ? d : nullptr; },
         [](Image* i, ExceptionInfo* e) { return RotateImage(i, 270, e); }, {},
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_rot(in, &out, VIPS_ANGLE_D270, nullptr) ? nullptr : out; }, {}},
        {"turn 30 left", [](HLQMEM d) { return rv::RVRotate(d, 30, 0) == 1 ? d : nullptr; },
         {}, {},  // ImageMagick turns by three shears, not by bilinear sampling
         [](VipsImage* in) {
             // vips_rotate's box is a pixel shorter here: the same turn about the centre onto
             // our box, through the affine transform it is built on.
             const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
             const int w = int(std::ceil(in->Xsize * c + in->Ysize * s - 1e-6)), h = int(std::ceil(in->Xsize * s + in->Ysize * c - 1e-6));
             VipsArrayInt* area = vips_array_int_newv(4, 0, 0, w, h);
             VipsImage* out = nullptr;
             const int failed = vips_affine(in, &out, c, s, -s, c, "interpolate", vips_interpolate_bilinear_static(),
                                            "idx", 0.5 - in->Xsize / 2.0, "idy", 0.5 - in->Ysize / 2.0, "odx", w / 2.0 - 0.5,
                                            "ody", h / 2.0 - 0.5, "oarea", area, nullptr);
             vips_area_unref(VIPS_AREA(area));
             return failed ? nullptr : out;
         }, {40.0}},
        {"scale 150% bilinear", [w = width, h = height](HLQMEM d) { return rv::RVImageCopy(d, w * 3 / 2, h * 3 / 2, rv::C_ANTIALIAS, 0, 0, w - 1, h - 1); },
         [](Image* i, ExceptionInfo* e) { return ResizeImage(i, i->columns * 3 / 2, i->rows * 3 / 2, TriangleFilter, 1.0, e); }, {40.0},
         [](VipsImage* in) {
             // Pixel centres on pixel centres: X = 1.5 (x + 0.5) - 0.5.
             VipsArrayInt* area = vips_array_int_newv(4, 0, 0, in->Xsize * 3 / 2, in->Ysize * 3 / 2);
             VipsImage* out = nullptr;
             const int failed = vips_affine(in, &out, 1.5, 0.0, 0.0, 1.5, "interpolate", vips_interpolate_bilinear_static(),
                                            "idx", 0.5, "idy", 0.5, "odx", -0.5, "ody", -0.5, "oarea", area,
                                            "extend", VIPS_EXTEND_COPY, nullptr);
             vips_area_unref(VIPS_AREA(area));
             return failed ? nullptr : out;
         }, {40.0}},
        {"scale 50% averaged", [w = width, h = height](HLQMEM d) { return rv::RVImageCopy(d, w / 2, h / 2, rv::C_ANTIALIAS, 0, 0, w - 1, h - 1); },
         [](Image* i, ExceptionInfo* e) { return ScaleImage(i, i->columns / 2, i->rows / 2, e); }, {},
         // vips_shrink rounds after each direction, we once: a level apart at most.
         [](VipsImage* in) { VipsImage* out = nullptr; return vips_shrink(in, &out, 2.0, 2.0, nullptr) ? nullptr : out; }, {50.0}},
        {"scale 50% nearest", [w = width, h = height](HLQMEM d) { return rv::RVImageCopy(d, w / 2, h / 2, rv::C_DEL, 0, 0, w - 1, h - 1); },
         // SampleImage takes the top left pixel of each 2 x 2 block, we the bottom right one (the
         // centre rounded up): it samples the picture moved by one pixel.
         [](Image* i, ExceptionInfo* e) { return SampleImage(i, i->columns / 2, i->rows / 2, e); }, {},
         [](VipsImage* in) {
             // The centre pixel of each 2 x 2 block is its lower right one, as ImageMagick and we take it.
             VipsImage *shifted = nullptr, *out = nullptr;
             const int failed = vips_embed(in, &shifted, -1, -1, in->Xsize, in->Ysize, "extend", VIPS_EXTEND_COPY, nullptr) ||
                                vips_subsample(shifted, &out, 2, 2, nullptr);
             if (shifted) g_object_unref(shifted);
             return failed ? nullptr : out;
         }, {}, true},
    };

    std::printf("%d x %d pixels, 24 bits. Processor seconds (user + system) of the operation alone, best of %d;\n"
                "%s, one thread; libvips %s, one worker thread; ours one thread, table look-ups %s.\n"
                "ratio = peer / ours.\n\n",
                width, height, runs, GetMagickVersion(nullptr), vips_version_string(),
                &rv::fx::byteKernels() == &rv::fx::kPlainByteKernels ? "plain" : "in AVX-512 VBMI");
    std::printf("%-20s %8s | %8s %7s | %8s %7s\n", "operation", "ours s", "IM s", "IM/ours", "vips s", "vips/ours");
    std::vector<std::string> notes;
    for (const Operation& op : operations) {
        if (op.name.find(only) == std::string::npos) continue;
        const Row r = measure(op, input, dib.get(), vipsInput, runs, e);
        const auto cell = [](bool present, bool ok, double peer, double ours, char* text) {
            if (!present) std::snprintf(text, 32, "%8s %7s", "-", "-");
            else if (!ok) std::snprintf(text, 32, "%8.3f %7s", peer, "DIFFERS");
            else std::snprintf(text, 32, "%8.3f %7.2f", peer, peer / ours);
        };
        char im[32], vi[32];
        cell(bool(op.magick), r.magickOk, r.magick.best, r.ours.best, im);
        cell(bool(op.vips), r.vipsOk, r.vips.best, r.ours.best, vi);
        std::printf("%-20s %8.3f | %s | %s\n", op.name.c_str(), r.ours.best, im, vi);
        if (op.magick) notes.push_back(op.name + " vs ImageMagick: " + describe(r.magickDiff));
        if (op.vips) notes.push_back(op.name + " vs libvips: " + describe(r.vipsDiff));
    }
    std::printf("\nResults compared with ours (a ratio is printed only where they agree):\n");
    for (const std::string& n : notes) std::printf("  %s\n", n.c_str());
    g_object_unref(vipsInput);
    DestroyExceptionInfo(e);
    MagickCoreTerminus();
    vips_shutdown();
    return 0;
}
