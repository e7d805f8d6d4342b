/*
 * Exercises the lqp DIB helpers: the 40-byte info header and its little-endian byte layout, the
 * sizes derived from width and depth, and validateDib's classification of inconsistent headers.
 * Sizes cover rows padded to four bytes and a colour table for depths up to 8. It also checks that
 * createDib builds valid blocks with a grey palette, that packed indices are read and written most
 * significant bits first, and that rows are addressed bottom up. Tests that allocate with
 * createDib release the block with lqMemFree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <vector>

#include "platform/Dib.h"

namespace {

using lqp::DibCheck;
using lqp::DibHeader;

// Worked bytes: width 0x01020304 becomes 4,3,2,1 and height -2 becomes FE FF FF FF. 11811 is
// 0x2E23, stored as 0x23,0x2E. The header's default size 40 and one plane appear at bytes 0 and
// 12, and reading the bytes back gives an equal header.
TEST(Dib, HeaderIsWrittenFieldByFieldLittleEndian) {
    DibHeader h;
    h.width = 0x01020304;
    h.height = -2;
    h.bitCount = 24;
    h.sizeImage = 0xA0B0C0D0;
    h.xPelsPerMeter = 11811;
    h.clrUsed = 7;
    std::uint8_t bytes[40] = {};
    lqp::writeDibHeader(bytes, h);
    const std::uint8_t expected[40] = {40, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0,
                                       0, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 0x23, 0x2E, 0, 0, 0, 0, 0, 0,
                                       7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 40));
    EXPECT_EQ(lqp::readDibHeader(bytes), h);
}

// Row bytes are the bits per row rounded up to whole 32-bit words. For example, 33 one-bit pixels
// need two words (8 bytes), and 5 pixels at 24 bits take 15 bytes, padded to 16. Depths up to 8
// get 2^bits palette entries of 4 bytes, larger depths none. The total adds three rows to the
// header and palette.
TEST(Dib, SizesFollowDepthAndPadding) {
    struct Case { int width, bits; std::uint64_t row; std::uint32_t colors; };
    const Case cases[] = {
        {1, 1, 4, 2}, {32, 1, 4, 2}, {33, 1, 8, 2}, {7, 4, 4, 16}, {9, 4, 8, 16},
        {3, 8, 4, 256}, {5, 8, 8, 256}, {1, 24, 4, 0}, {3, 24, 12, 0}, {5, 24, 16, 0}, {3, 32, 12, 0}, {3, 16, 8, 0},
    };
    for (const Case& c : cases) {
        DibHeader h;
        h.width = c.width;
        h.height = 3;
        h.bitCount = std::uint16_t(c.bits);
        EXPECT_EQ(lqp::dibRowSize(h), c.row) << c.width << "x" << c.bits;
        EXPECT_EQ(lqp::dibColorCount(h), c.colors);
        EXPECT_EQ(lqp::dibPixelOffset(h), 40 + 4ull * c.colors);
        EXPECT_EQ(lqp::dibTotalSize(h), 40 + 4ull * c.colors + 3 * c.row);
    }
    // A nonzero clrUsed overrides the full 256-entry table: 12 entries of 4 bytes give 48.
    DibHeader used;
    used.bitCount = 8;
    used.clrUsed = 12;
    EXPECT_EQ(lqp::dibColorTableSize(used), 48u);
    // Huge widths do not overflow the 64-bit arithmetic.
    EXPECT_EQ(lqp::dibRowSize(0x7FFFFFFF, 32), 0x7FFFFFFFull * 4);
}

// The buffer holds a header followed by a zeroed palette and pixels, optionally with extra bytes
// at the end.
std::vector<std::uint8_t> packed(DibHeader h, std::size_t extra = 0) {
    std::vector<std::uint8_t> b(std::size_t(lqp::dibTotalSize(h)) + extra);
    lqp::writeDibHeader(b.data(), h);
    return b;
}

// A 10 by 5 eight-bit image is the baseline. One byte short is Truncated, while fewer than 40
// bytes, or a null pointer, is TooSmall.
TEST(Dib, ValidationRejectsEveryInconsistentHeader) {
    DibHeader good;
    good.width = 10;
    good.height = 5;
    good.bitCount = 8;
    auto bytes = packed(good);
    DibHeader out;
    ASSERT_EQ(lqp::validateDib(bytes.data(), bytes.size(), &out), DibCheck::Ok);
    EXPECT_EQ(out, good);
    EXPECT_EQ(lqp::validateDib(bytes.data(), bytes.size() - 1), DibCheck::Truncated);
    EXPECT_EQ(lqp::validateDib(bytes.data(), 39), DibCheck::TooSmall);
    EXPECT_EQ(lqp::validateDib(nullptr, 100), DibCheck::TooSmall);

    // Each case changes one field of the good header and writes it over a fresh copy of the
    // buffer, so that field alone decides the result. Huge sizes must come out as Truncated, since
    // the computed size exceeds the buffer.
    struct Case { const char* what; void (*mutate)(DibHeader&); DibCheck expected; };
    const Case cases[] = {
        {"header size 12", [](DibHeader& h) { h.size = 12; }, DibCheck::BadHeaderSize},
        {"header size past block", [](DibHeader& h) { h.size = 0x7FFFFFFF; }, DibCheck::BadHeaderSize},
        {"planes 2", [](DibHeader& h) { h.planes = 2; }, DibCheck::BadPlanes},
        {"12 bits", [](DibHeader& h) { h.bitCount = 12; }, DibCheck::BadBitCount},
        {"RLE8", [](DibHeader& h) { h.compression = lqp::kBiRle8; }, DibCheck::BadCompression},
        {"bitfields on 8 bits", [](DibHeader& h) { h.compression = lqp::kBiBitfields; }, DibCheck::BadCompression},
        {"width 0", [](DibHeader& h) { h.width = 0; }, DibCheck::BadDimensions},
        {"negative height", [](DibHeader& h) { h.height = -5; }, DibCheck::BadDimensions},
        {"257 colours", [](DibHeader& h) { h.clrUsed = 257; }, DibCheck::BadColorCount},
        {"3 colours on 1 bit", [](DibHeader& h) { h.bitCount = 1; h.clrUsed = 3; }, DibCheck::BadColorCount},
        {"huge width", [](DibHeader& h) { h.width = 0x7FFFFFFF; }, DibCheck::Truncated},
        {"huge height", [](DibHeader& h) { h.height = 0x7FFFFFFF; h.bitCount = 32; }, DibCheck::Truncated},
    };
    for (const Case& c : cases) {
        DibHeader h = good;
        c.mutate(h);
        auto b = bytes;
        lqp::writeDibHeader(b.data(), h);
        EXPECT_EQ(lqp::validateDib(b.data(), b.size()), c.expected) << c.what;
    }
}

// The palette is a ramp: the first entry starts with byte 0 and the last with 255. At 8 bits the
// last entry sits at 40 + 255 × 4. Zero width, depth 7 or a size too large to allocate yield
// nullptr.
TEST(Dib, CreatedDibIsValidWithGreyRamp) {
    for (int bits : {1, 4, 8, 24}) {
        HLQMEM h = lqp::createDib(13, 7, bits);
        ASSERT_NE(h, nullptr);
        lqp::MemLock lock(h);
        DibHeader hdr;
        ASSERT_EQ(lqp::validateDib(lock.data(), lqMemSize(h), &hdr), DibCheck::Ok) << bits;
        EXPECT_EQ(lqMemSize(h), lqp::dibTotalSize(hdr));
        EXPECT_EQ(hdr.sizeImage, lqp::dibRowSize(hdr) * 7);
        if (bits <= 8) {
            const std::uint32_t last = (1u << bits) - 1;
            EXPECT_EQ(lock.data()[40 + last * 4], 255);
            EXPECT_EQ(lock.data()[40], 0);
        }
        lqMemFree(h);
    }
    EXPECT_EQ(lqp::createDib(0, 5, 8), nullptr);
    EXPECT_EQ(lqp::createDib(5, 5, 7), nullptr);
    EXPECT_EQ(lqp::createDib(0x7FFFFFFF, 0x7FFFFFFF, 24), nullptr);
}

// Packed indices, most significant bits first: each pixel written is read back, its
// neighbours keep theirs, and the bytes are laid out as the format has them.
TEST(Dib, PackedIndicesOfEveryDepth) {
    // At 1 bit, x & 1 gives 0,1,0,1, packed into the top four bits as 0101. At 2 bits, 0,1,2,3
    // become 00 01 10 11.
    const struct { int bits; std::vector<std::uint8_t> packedOf0123; } cases[] = {
        {1, {0b01010000}}, {2, {0b00011011}}, {4, {0x01, 0x23}}, {8, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        const std::uint32_t top = (1u << c.bits) - 1;
        std::vector<std::uint8_t> row(8, 0);
        for (int x = 0; x < 4; ++x) lqp::dibSetIndex(row.data(), c.bits, x, std::uint32_t(x) & top);
        EXPECT_TRUE(std::equal(c.packedOf0123.begin(), c.packedOf0123.end(), row.begin())) << c.bits;
        // The buffer holds as many pixels as the 8-byte row carries: 64 divided by the depth.
        std::vector<std::uint8_t> all(8 * 8 / std::size_t(c.bits));
        for (int x = 0; x < int(all.size()); ++x) lqp::dibSetIndex(row.data(), c.bits, x, std::uint32_t(x * 7) & top);
        lqp::dibSetIndex(row.data(), c.bits, 5, top);  // overwrite one: only it changes
        lqp::dibUnpackIndices(row.data(), c.bits, int(all.size()), all.data());
        for (int x = 0; x < int(all.size()); ++x) {
            const std::uint32_t expected = x == 5 ? top : std::uint32_t(x * 7) & top;
            EXPECT_EQ(lqp::dibIndexAt(row.data(), c.bits, x), expected) << c.bits << " bits, x " << x;
            EXPECT_EQ(all[std::size_t(x)], expected) << c.bits << " bits, x " << x;
        }
    }
}

// Five 24-bit pixels take 15 bytes, padded to 16. Of three rows, the top image row is the third in
// memory, at 40 + 2 × 16.
TEST(Dib, RowsAreStoredBottomUp) {
    HLQMEM h = lqp::createDib(5, 3, 24);
    ASSERT_NE(h, nullptr);
    {
        lqp::MemLock lock(h);
        const DibHeader hdr = lqp::readDibHeader(lock.data());
        const lqp::DibRows<std::uint8_t> rows = lqp::dibRows(lock.data(), hdr);
        EXPECT_EQ(rows.rowSize(), 16u);
        EXPECT_EQ(rows.memoryRow(0), lock.data() + 40);
        EXPECT_EQ(rows.imageRow(0), lock.data() + 40 + 2 * 16);  // the top row is stored last
        EXPECT_EQ(rows.imageRow(2), rows.memoryRow(0));
    }
    lqMemFree(h);
}

}  // namespace
