/*
 * Builds and reads back the images that the image tests compare. It makes a deterministic RGB
 * pattern and DIBs of 1, 4, 8 or 24 bits from it with fixed colour tables, turns DIB pixels back
 * into top-down RGB, reads and writes binary PPM, and runs Pillow to decode files into PPMs that
 * are read here. makeDib and dibToRgb both address pixels as bottom-up rows of dibRowSize bytes
 * from dibPixelOffset, and both keep colour tables as blue, green, red quads, so a DIB made by one
 * reads back through the other. A failed read or decode comes back as an Rgb of width 0, which
 * compares unequal to any real image.
 */
#include "tests/rastervane/RVTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Dib.h"
#include "tests/support/TestSupport.h"

namespace rvtest {

void PrintTo(const Rgb& image, std::ostream* os) {
    *os << image.width << "x" << image.height << " [";
    // Stops after 48 pixels (144 bytes) to keep failure messages short; the trailing dots show
    // that more pixels follow.
    for (std::size_t i = 0; i < image.pixels.size() && i < 48 * 3; i += 3)
        *os << (i ? " " : "") << int(image.pixels[i]) << "," << int(image.pixels[i + 1]) << "," << int(image.pixels[i + 2]);
    *os << (image.pixels.size() > 48 * 3 ? " ...]" : "]");
}

Rgb pattern(int width, int height) {
    Rgb img{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &img.pixels[(std::size_t(y) * width + x) * 3];
            // Red rises from 0 at the left edge to 255 at the right, green likewise from top to
            // bottom; for width 37, x = 36 gives 36 × 255 / 36 = 255. A width or height of 1
            // divides by 1, not 0.
            p[0] = std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // Blue alternates between 200 and 40 in 4 × 4 cells, and the diagonal x == y is white;
            // these hard edges expose a wrong row order or swapped channels.
            p[2] = std::uint8_t(((x / 4 + y / 4) % 2) ? 200 : 40);
            if (x == y) p[0] = p[1] = p[2] = 255;
        }
    return img;
}

namespace {

std::vector<std::uint8_t> paletteFor(int bits) {
    std::vector<std::uint8_t> rgb;
    if (bits == 1) {
        rgb = {0, 0, 0, 255, 255, 255};
    } else if (bits == 4) {
        const std::uint8_t v[] = {0, 128, 255};
        // Sixteen entries: red and green each take 0, 128 or 255 from the index, and blue is 0 for
        // the first nine and 255 after; index 10 is (128, 0, 255).
        for (int i = 0; i < 16; ++i) {
            rgb.push_back(v[i % 3]);
            rgb.push_back(v[(i / 3) % 3]);
            rgb.push_back(i < 9 ? 0 : 255);
        }
    } else {
        // A 6 × 7 × 6 cube of 252 colours, with green in seven steps of 255 / 6 (0, 42, 85, …,
        // 255); the table is then padded to 256 entries with black.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b) {
                    rgb.push_back(std::uint8_t(r * 51));
                    rgb.push_back(std::uint8_t(g * 255 / 6));
                    rgb.push_back(std::uint8_t(b * 51));
                }
        rgb.resize(256 * 3, 0);
    }
    return rgb;
}

int nearest(const std::vector<std::uint8_t>& pal, const std::uint8_t* p) {
    // The start value is above the largest possible squared distance, 3 × 255² = 195075, so the
    // first entry always wins the first comparison.
    int best = 0, bestD = 1 << 30;
    for (std::size_t i = 0; i < pal.size() / 3; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += (pal[i * 3 + c] - p[c]) * (pal[i * 3 + c] - p[c]);
        // Strict less keeps the lowest index on ties, so the black padding of the 8-bit table is
        // never chosen over entry 0.
        if (d < bestD) bestD = d, best = int(i);
    }
    return best;
}

}  // namespace

HLQMEM makeDib(const Rgb& image, int bits, Rgb* shown) {
    HLQMEM h = lqp::createDib(image.width, image.height, bits);
    lqp::MemLock lock(h);
    lqp::DibHeader info = lqp::readDibHeader(lock.data());
    // Fixed resolutions, which readers report as 96.012 and 72.009 dpi, so a writer that drops or
    // swaps them shows.
    info.xPelsPerMeter = 3780;
    info.yPelsPerMeter = 2835;
    lqp::writeDibHeader(lock.data(), info);
    Rgb out = image;
    std::uint8_t* bitsPtr = lock.data() + lqp::dibPixelOffset(info);
    const std::size_t rowSize = std::size_t(lqp::dibRowSize(info));
    std::vector<std::uint8_t> pal;
    if (bits <= 8) {
        pal = paletteFor(bits);
        // The colour table is written right after a 40-byte header, each entry as blue, green, red
        // and an untouched fourth byte.
        std::uint8_t* table = lock.data() + 40;
        for (std::size_t i = 0; i < pal.size() / 3; ++i) {
            table[i * 4] = pal[i * 3 + 2];
            table[i * 4 + 1] = pal[i * 3 + 1];
            table[i * 4 + 2] = pal[i * 3];
        }
    }
    for (int y = 0; y < image.height; ++y) {
        // DIB rows are stored bottom-up, so image row y goes to stored row height − 1 − y.
        std::uint8_t* row = bitsPtr + std::size_t(image.height - 1 - y) * rowSize;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 3];
            std::uint8_t* o = &out.pixels[(std::size_t(y) * image.width + x) * 3];
            if (bits == 24) {
                // 24-bit pixels are stored as blue, green, red and need no palette; `out` keeps
                // them as given.
                row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
                continue;
            }
            const int idx = nearest(pal, p);
            o[0] = pal[idx * 3], o[1] = pal[idx * 3 + 1], o[2] = pal[idx * 3 + 2];
            // 4-bit pixels fill the high nibble first and 1-bit pixels the most significant bit
            // first; both only OR bits in, so the row bytes must start at zero.
            if (bits == 8) row[x] = std::uint8_t(idx);
            else if (bits == 4) row[x / 2] |= std::uint8_t(x % 2 ? idx : idx << 4);
            else if (idx) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    if (shown) *shown = out;
    return h;
}

Rgb dibToRgb(HLQMEM dib) {
    lqp::MemLock lock(dib);
    lqp::DibHeader info;
    // A handle that cannot be locked, or a DIB that fails validation, gives an empty image of
    // width 0.
    if (!lock || lqp::validateDib(lock.data(), lqMemSize(dib), &info) != lqp::DibCheck::Ok) return {};
    Rgb out{info.width, info.height, std::vector<std::uint8_t>(std::size_t(info.width) * info.height * 3)};
    // The colour table starts right after the header, whose own size field gives its length.
    const std::uint8_t* table = lock.data() + info.size;
    const std::uint8_t* bits = lock.data() + lqp::dibPixelOffset(info);
    const std::size_t rowSize = std::size_t(lqp::dibRowSize(info));
    for (int y = 0; y < info.height; ++y) {
        const std::uint8_t* row = bits + std::size_t(info.height - 1 - y) * rowSize;
        for (int x = 0; x < info.width; ++x) {
            std::uint8_t* o = &out.pixels[(std::size_t(y) * info.width + x) * 3];
            int idx = -1;
            switch (info.bitCount) {
            case 24: o[0] = row[x * 3 + 2], o[1] = row[x * 3 + 1], o[2] = row[x * 3]; break;
            // The fourth byte of a 32-bit pixel is ignored.
            case 32: o[0] = row[x * 4 + 2], o[1] = row[x * 4 + 1], o[2] = row[x * 4]; break;
            case 8: idx = row[x]; break;
            case 4: idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
            case 1: idx = (row[x / 8] >> (7 - x % 8)) & 1; break;
            default: ADD_FAILURE() << "dibToRgb: depth " << info.bitCount; return {};
            }
            if (idx >= 0) o[0] = table[idx * 4 + 2], o[1] = table[idx * 4 + 1], o[2] = table[idx * 4];
        }
    }
    return out;
}

void writePpm(const std::string& path, const Rgb& image) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << image.width << " " << image.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
}

Rgb readPpm(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    Rgb img;
    int maxValue = 0;
    f >> magic >> img.width >> img.height >> maxValue;
    // Consumes the single whitespace byte after the maximum value, where the pixel data begins.
    f.get();
    // Only 8-bit PPM (P6) and PGM (P5) are accepted; grey is widened below to three equal bytes
    // per pixel.
    if (!f || (magic != "P6" && magic != "P5") || maxValue != 255) return {};
    const std::size_t n = std::size_t(img.width) * img.height;
    std::vector<std::uint8_t> raw(magic == "P6" ? n * 3 : n);
    f.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    if (magic == "P6") {
        img.pixels = raw;
    } else {
        for (std::uint8_t v : raw) img.pixels.insert(img.pixels.end(), {v, v, v});
    }
    return img;
}

Rgb pillowDecode(const std::string& path, std::string* error) {
    lqtest::TempDir dir;
    const std::string out = dir.file("decoded.ppm");
    // Test paths come from TempDir and hold no quotes.
    const auto r = lqtest::runPython("from PIL import Image\nImage.open('" + path + "').convert('RGB').save('" + out + "')");
    if (r.exitCode != 0) {
        if (error) *error = r.output;
        return {};
    }
    return readPpm(out);
}

std::vector<Rgb> pillowDecodeAll(const std::vector<std::string>& paths, bool overWhite) {
    lqtest::TempDir dir;
    std::string program = "from PIL import Image\nfiles = [";
    // Paths go into single quotes without escaping, so they must hold no quotes; file i is decoded
    // to i.ppm in a temporary folder.
    for (std::size_t i = 0; i < paths.size(); ++i) program += "('" + paths[i] + "', '" + dir.file(std::to_string(i) + ".ppm") + "'),";
    program += "]\nfor src, dst in files:\n"
               "    try:\n"
               "        im = Image.open(src)\n";
    if (overWhite)
        program += "        im = im.convert('RGBA')\n"
                   "        im = Image.alpha_composite(Image.new('RGBA', im.size, (255, 255, 255, 255)), im)\n";
    // A file Pillow cannot open is printed and skipped, so the program still exits with 0, and
    // that file's missing PPM reads back as an empty image.
    program += "        im.convert('RGB').save(dst)\n"
               "    except Exception as e:\n"
               "        print(src, e)\n";
    const auto r = lqtest::runPython(program);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<Rgb> out;
    for (std::size_t i = 0; i < paths.size(); ++i) out.push_back(readPpm(dir.file(std::to_string(i) + ".ppm")));
    return out;
}

void python(const std::string& program) {
    const auto r = lqtest::runPython("from PIL import Image\n" + program);
    // ASSERT_EQ returns only from this helper; the calling test goes on after the recorded
    // failure.
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

int maxDifference(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return std::numeric_limits<int>::max();
    int m = 0;
    // The largest absolute difference over every byte, with channels not told apart.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) m = std::max(m, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return m;
}

}  // namespace rvtest
