#include <gtest/gtest.h>

#include "platform/Dib.h"
#include "rastervane/RVGif.h"
#include "tests/rastervane/RVTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tifflib/Color.h"

namespace {

using rvtest::Rgb;

// Palette images keep their colours exactly; true-colour images become the median-cut
// reduction of the colour library, pixel for pixel.
TEST(RVGifPeer, WrittenFilesDecodeInPillow) {
    lqtest::TempDir dir;
    std::vector<std::string> paths;
    std::vector<Rgb> expected;
    for (int bits : {1, 4, 8}) {
        expected.emplace_back();
        lqp::MemOwner dib(rvtest::makeDib(rvtest::pattern(35, 22), bits, &expected.back()));
        paths.push_back(dir.file("p" + std::to_string(bits) + ".gif"));
        ASSERT_TRUE(rv::wrgiffiledib(paths.back(), dib.get())) << rv::RVLastErrorText();
    }
    lqp::MemOwner photo(rvtest::makeDib(rvtest::pattern(64, 48), 24));
    paths.push_back(dir.file("photo.gif"));
    ASSERT_TRUE(rv::wrgiffiledib(paths.back(), photo.get()));
    lqp::MemOwner reduced(ReduceColorToColor(photo.get(), 256, kReduceFloyd));
    ASSERT_TRUE(reduced);
    expected.push_back(rvtest::dibToRgb(reduced.get()));

    const std::vector<Rgb> decoded = rvtest::pillowDecodeAll(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(decoded[i], expected[i]) << paths[i];
}

// An image of exactly `colors` distinct colours (at most 320), in cells of 3 x 2 pixels in a
// shuffled order, so that a colour table sorted or cut short shows.
Rgb fewColors(int colors) {
    Rgb image{48, 40, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int c = ((y / 2 * 16 + x / 3) * 7) % colors;  // 7 is prime to every count used
            image.pixels.insert(image.pixels.end(), {std::uint8_t(c), std::uint8_t(255 - c / 2), std::uint8_t(c * 37)});
        }
    return image;
}

// The number of entries of a GIF file's global colour table.
int tableSize(const std::string& path) { return 2 << (lqtest::readFile(path)[10] & 7); }

// Images of more than 8 bits whose colours fit a GIF table keep exactly their colours, in a
// table no larger than they need; only more colours are reduced. 32-bit DIBs alike.
TEST(RVGifPeer, ImagesWhoseColoursFitAreWrittenExactly) {
    lqtest::TempDir dir;
    std::vector<std::string> paths;
    std::vector<Rgb> expected;
    for (int colors : {2, 16, 256, 257}) {
        const Rgb image = fewColors(colors);
        lqp::MemOwner dib(rvtest::makeDib(image, 24));
        paths.push_back(dir.file("c" + std::to_string(colors) + ".gif"));
        ASSERT_TRUE(rv::wrgiffiledib(paths.back(), dib.get())) << rv::RVLastErrorText();
        if (colors <= 256) {
            expected.push_back(image);
            EXPECT_EQ(tableSize(paths.back()), colors);
        } else {
            lqp::MemOwner reduced(ReduceColorToColor(dib.get(), 256, kReduceFloyd));
            ASSERT_TRUE(reduced);
            expected.push_back(rvtest::dibToRgb(reduced.get()));
        }
    }
    {  // 32 bits: blue, green, red, unused
        const Rgb image = fewColors(16);
        lqp::MemOwner dib(lqp::createDib(image.width, image.height, 32));
        {
            lqp::MemLock lock(dib.get());
            const lqp::DibHeader info = lqp::readDibHeader(lock.data());
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    std::uint8_t* o = lock.data() + lqp::dibPixelOffset(info) + std::size_t(image.height - 1 - y) * lqp::dibRowSize(info) + x * 4;
                    const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 3];
                    o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 0x55;
                }
        }
        paths.push_back(dir.file("d32.gif"));
        ASSERT_TRUE(rv::wrgiffiledib(paths.back(), dib.get())) << rv::RVLastErrorText();
        expected.push_back(image);
        EXPECT_EQ(tableSize(paths.back()), 16);
    }
    const std::vector<Rgb> decoded = rvtest::pillowDecodeAll(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(decoded[i], expected[i]) << paths[i];
    EXPECT_NE(decoded[3], fewColors(257));  // 257 colours cannot all stay
}

TEST(RVGif, RefusesBadInputAndKeepsTheOldFile) {
    lqtest::TempDir dir;
    const std::string path = dir.file("keep.gif");
    lqtest::writeFile(path, std::string("old"));
    EXPECT_FALSE(rv::wrgiffiledib(path, nullptr));
    EXPECT_EQ(rv::RVLastErrorCode(), rv::kRVErrBadDib);
    lqp::MemOwner dib(rvtest::makeDib(rvtest::pattern(16, 300), 8));
    EXPECT_FALSE(rv::wrgiffiledib(path, dib.get(), [](int p) { return p < 40; }));
    EXPECT_EQ(rv::RVLastErrorCode(), rv::kRVErrCancelled);
    EXPECT_EQ(lqtest::readFile(path), std::vector<std::uint8_t>({'o', 'l', 'd'}));
}

}  // namespace
