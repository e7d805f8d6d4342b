// The byte loops of the colour operations: the plain and the vector forms give the bytes of
// the plain definition for every length, including the tails shorter than one vector.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rastervane/effects/ByteMap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (std::uint8_t& v : b) v = std::uint8_t(rng());
    return b;
}

void expectDefinition(const rv::fx::ByteKernels& k, const char* name) {
    std::mt19937 rng(5);
    const Bytes blue = randomBytes(rng, 256), green = randomBytes(rng, 256), red = randomBytes(rng, 256);
    // Lengths around one, two and three vectors of 64 bytes, and a 24-bit row of 6000 pixels.
    for (std::size_t pixels : {0, 1, 2, 20, 21, 22, 42, 43, 64, 65, 100, 6000}) {
        const Bytes src = randomBytes(rng, 3 * pixels + 8);
        Bytes bytes(src.size(), 0xA5), mapped(src.size(), 0xA5);
        k.mapBytes(src.data(), bytes.data(), 3 * pixels, blue.data());
        k.mapPixels(src.data(), mapped.data(), pixels, blue.data(), green.data(), red.data());
        for (std::size_t i = 0; i < 3 * pixels; ++i) {
            ASSERT_EQ(bytes[i], blue[src[i]]) << name << ", byte " << i << " of " << 3 * pixels;
            const Bytes& table = i % 3 == 0 ? blue : i % 3 == 1 ? green : red;
            ASSERT_EQ(mapped[i], table[src[i]]) << name << ", pixel byte " << i << " of " << 3 * pixels;
        }
        for (std::size_t i = 3 * pixels; i < src.size(); ++i) {
            ASSERT_EQ(bytes[i], 0xA5) << name << " wrote past the end";
            ASSERT_EQ(mapped[i], 0xA5) << name << " wrote past the end";
        }
        // In place, as the kernels allow.
        Bytes same = src;
        k.mapPixels(same.data(), same.data(), pixels, blue.data(), green.data(), red.data());
        EXPECT_TRUE(std::equal(same.begin(), same.begin() + long(3 * pixels), mapped.begin())) << name << " in place";
    }
}

TEST(ByteMap, PlainKernelsFollowTheTables) { expectDefinition(rv::fx::kPlainByteKernels, "plain"); }

#if defined(__x86_64__)
TEST(ByteMap, VbmiKernelsFollowTheTables) {
    if (!rv::fx::vbmiAvailable()) GTEST_SKIP() << "no AVX-512 VBMI on this processor";
    expectDefinition(rv::fx::kVbmiByteKernels, "VBMI");
}
#endif

TEST(ByteMap, InvertBytesInvertsEveryByteOfOddLengths) {
    std::mt19937 rng(6);
    for (std::size_t n : {0, 1, 7, 8, 9, 63, 1001}) {
        const Bytes src = randomBytes(rng, n + 1);
        Bytes p = src;
        rv::fx::invertBytes(p.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], std::uint8_t(~src[i])) << i << " of " << n;
        EXPECT_EQ(p[n], src[n]) << "the byte after the run stays";
    }
}

}  // namespace
