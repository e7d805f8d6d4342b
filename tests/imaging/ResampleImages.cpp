/*
 * Provides the resampling tests' picture helpers on Image buffers: random and zone-plate test
 * pictures, copies to and from 24-bit packed DIBs, difference measures, a pixel hash and P6 file
 * I/O. Image rows are top-down and unpadded, while the DIB copies place image row y at DIB row
 * height - 1 - y and step by the DIB's padded row size. The DIB and PPM helpers move pixel bytes
 * in blue-green-red order.
 */
#include "tests/imaging/ResampleImages.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

#include "platform/Dib.h"

namespace lqtest {

// The rectangle must lie inside the image. E.g. crop(2, 1, 3, 2) copies 9 bytes, starting at pixel
// 2, from rows 1 and 2.
Image Image::crop(int left, int top, int w, int h) const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.at(0, y, 0), bgr.data() + offset(left, top + y), std::size_t(w) * 3);
    return out;
}

Image randomImage(int width, int height, std::mt19937& rng) {
    Image img(width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> kind(0, 2);
    // Stripe width is a third of the width, and at least 1 for images narrower than 3.
    const int edge = std::max(1, width / 3);
    for (int y = 0; y < height; ++y) {
        // Each row picks its kind: 0 keeps the noise, 1 a gradient, 2 black and white stripes.
        const int rowKind = kind(rng);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // A random byte is drawn even when the row kind replaces it, so every pixel takes
                // the same number of draws.
                int v = byte(rng);
                // E.g. width 10, x = 9, y = 1, c = 2: 255 + 7 + 80 = 342, which wraps to 86.
                if (rowKind == 1) v = (x * 255 / std::max(1, width - 1) + y * 7 + c * 40) % 256;
                // Width 9 gives edge 3: columns 0-2 black, 3-5 white, 6-8 black, with all channels
                // alike.
                if (rowKind == 2) v = (x / edge) % 2 ? 255 : 0;
                img.at(x, y, c) = std::uint8_t(v);
            }
        }
    }
    return img;
}

HLQMEM dibFromImage(const Image& image) {
    // The caller owns the returned block.
    HLQMEM dib = lqp::createDib(image.width, image.height, 24);
    lqp::MemLock lock(dib);
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    std::uint8_t* bits = lock.data() + lqp::dibPixelOffset(h);
    const std::size_t stride = lqp::dibRowSize(h);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(bits + std::size_t(image.height - 1 - y) * stride, image.bgr.data() + image.offset(0, y), std::size_t(image.width) * 3);
    return dib;
}

Image imageFromDib(HLQMEM dib) {
    lqp::MemLock lock(dib);
    const lqp::DibHeader h = lqp::readDibHeader(lock.data());
    Image image(h.width, h.height);
    const std::uint8_t* bits = lock.data() + lqp::dibPixelOffset(h);
    const std::size_t stride = lqp::dibRowSize(h);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.at(0, y, 0), bits + std::size_t(image.height - 1 - y) * stride, std::size_t(image.width) * 3);
    return image;
}

int maxChannelDifference(const Image& a, const Image& b) {
    int worst = 0;
    // Only the size of a is walked, so both images must have the same size.
    for (std::size_t i = 0; i < a.bgr.size(); ++i) worst = std::max(worst, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
    return worst;
}

Image zonePlate(int width, int height) {
    Image img(width, height);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // The local frequency k·r/π cycles per pixel is 1/2 at the radius of the inscribed circle;
    // from 80 % of that radius the rings fade into the grey beyond, so that the picture has no
    // edge and nothing above its own Nyquist frequency.
    const double radius = std::min(cx, cy);
    const double k = std::numbers::pi / (2 * radius);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            // fade is 1 inside 0.8 R and 0 from R outward, linear between. Smoothstep then rounds
            // off both ends, e.g. r = 0.9 R gives fade 0.5 and envelope 0.5.
            const double fade = std::clamp((radius - r) / (0.2 * radius), 0.0, 1.0);
            const double envelope = fade * fade * (3 - 2 * fade);
            // Values span 0 to 255. Where the envelope is 0 they are lround(127.5) = 128, the grey
            // outside the rings.
            const auto v = std::uint8_t(std::lround(127.5 + 127.5 * envelope * std::cos(k * r * r)));
            for (int c = 0; c < 3; ++c) img.at(x, y, c) = v;
        }
    return img;
}

double psnr(const Image& a, const Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.bgr.size(); ++i) {
        const double d = double(a.bgr[i]) - double(b.bgr[i]);
        sum += d * d;
    }
    // Equal images would divide by zero below.
    if (sum == 0) return std::numeric_limits<double>::infinity();
    // E.g. a 1-pixel image with one channel off by 1: 10 log10(65025 * 3 / 1) is about 52.9 dB.
    return 10 * std::log10(255.0 * 255.0 * double(a.bgr.size()) / sum);
}

std::uint64_t pixelHash(const Image& image) {
    // The 64-bit FNV offset basis. XOR before multiplying by the FNV prime is the 1a order.
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : image.bgr) h = (h ^ b) * 1099511628211ull;
    return h;
}

void writePpm(const std::string& path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (std::size_t i = 0; i < image.bgr.size(); i += 3) {
        // Image bytes are blue, green, red, while PPM stores red, green, blue.
        const char rgb[3] = {char(image.bgr[i + 2]), char(image.bgr[i + 1]), char(image.bgr[i])};
        out.write(rgb, 3);
    }
}

Image readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Skips the single whitespace byte that separates the header from the binary pixels.
    in.get();
    // Any bad header field gives an empty image. A "#" comment line in the header also fails,
    // because >> cannot read it as a number.
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0 || !in) return {};
    Image img(width, height);
    for (std::size_t i = 0; i < img.bgr.size(); i += 3) {
        char rgb[3];
        // A file that ends early also gives an empty image rather than a partial one.
        if (!in.read(rgb, 3)) return {};
        img.bgr[i] = std::uint8_t(rgb[2]), img.bgr[i + 1] = std::uint8_t(rgb[1]), img.bgr[i + 2] = std::uint8_t(rgb[0]);
    }
    return img;
}

}  // namespace lqtest
