/*
 * Provides the byte-mapping kernels in two forms: a plain one and one for processors with AVX-512
 * VBMI, chosen once by processor support. It also provides a byte inverter. The vector form loads
 * each 256-entry table into four registers and looks up 64 bytes per step. It handles a short tail
 * with masked loads and stores.
 */
#include "rastervane/effects/ByteMap.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rv::fx {

namespace {

void mapBytesPlain(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    std::size_t i = 0;
    // Four bytes are looked up per step, and the remaining 0 to 3 bytes are handled one at a time.
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t a = table[src[i]], b = table[src[i + 1]], c = table[src[i + 2]], d = table[src[i + 3]];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
    }
    for (; i < n; ++i) dst[i] = table[src[i]];
}

void mapPixelsPlain(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* blue,
                    const std::uint8_t* green, const std::uint8_t* red) {
    for (const std::uint8_t* end = src + 3 * n; src != end; src += 3, dst += 3) {
        const std::uint8_t b = blue[src[0]], g = green[src[1]], r = red[src[2]];
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

#if defined(__x86_64__)
#define LQ_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-entry table in four registers of 64 entries.
struct VbmiTable {
    __m512i q0, q1, q2, q3;
};

LQ_VBMI VbmiTable loadTable(const std::uint8_t* t) {
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128), _mm512_loadu_si512(t + 192)};
}

// Two permutes look the low seven bits up in either half of the table; the top bit picks.
LQ_VBMI inline __m512i lookUp(__m512i x, const VbmiTable& t) {
    // Each permute uses the low seven bits of every byte to pick one of 128 entries from a
    // register pair, and movepi8_mask takes the top bits to choose the upper half.
    const __m512i low = _mm512_permutex2var_epi8(t.q0, x, t.q1);
    const __m512i high = _mm512_permutex2var_epi8(t.q2, x, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// The lanes of the first `n` bytes (n < 64).
inline __mmask64 firstLanes(std::size_t n) { return (__mmask64(1) << n) - 1; }

LQ_VBMI void mapBytesVbmi(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
    const VbmiTable t = loadTable(table);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(dst + i, lookUp(_mm512_loadu_si512(src + i), t));
    if (i < n) {
        // The masked load and store cover only the last n - i bytes, so the tail never reads or
        // writes past either buffer.
        const __mmask64 m = firstLanes(n - i);
        _mm512_mask_storeu_epi8(dst + i, m, lookUp(_mm512_maskz_loadu_epi8(m, src + i), t));
    }
}

// 64 bytes hold 21 pixels and one byte: the channel of lane j in the k-th block of a row is
// (k + j) mod 3, so three blocks in turn have the three lane patterns below.
struct ChannelLanes {
    __mmask64 green[3]{}, red[3]{};
    constexpr ChannelLanes() {
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 64; ++j) {
                if ((k + j) % 3 == 1) green[k] |= __mmask64(1) << j;
                if ((k + j) % 3 == 2) red[k] |= __mmask64(1) << j;
            }
        }
    }
};
// Since 64 mod 3 is 1, byte 64k + j of a row has channel (k + j) mod 3; for example, lane 0 of
// block 1 is byte 64, which is green.
constexpr ChannelLanes kLanes;

LQ_VBMI void mapPixelsVbmi(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* blue,
                           const std::uint8_t* green, const std::uint8_t* red) {
    const VbmiTable b = loadTable(blue), g = loadTable(green), r = loadTable(red);
    const std::size_t bytes = 3 * n;
    int k = 0;
    // k follows the block index modulo 3. Every block runs all three lookups, then blends the
    // green lanes and then the red lanes over the blue result.
    for (std::size_t i = 0; i < bytes; i += 64, k = k == 2 ? 0 : k + 1) {
        const __mmask64 m = bytes - i >= 64 ? ~__mmask64(0) : firstLanes(bytes - i);
        const __m512i x = _mm512_maskz_loadu_epi8(m, src + i);
        const __m512i bg = _mm512_mask_blend_epi8(kLanes.green[k], lookUp(x, b), lookUp(x, g));
        _mm512_mask_storeu_epi8(dst + i, m, _mm512_mask_blend_epi8(kLanes.red[k], bg, lookUp(x, r)));
    }
}
#endif

}  // namespace

const ByteKernels kPlainByteKernels{mapBytesPlain, mapPixelsPlain};

#if defined(__x86_64__)
const ByteKernels kVbmiByteKernels{mapBytesVbmi, mapPixelsVbmi};

bool vbmiAvailable() {
    // The check runs once, on the first call, and is kept in a function-local static;
    // __builtin_cpu_init readies the feature data the checks read.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return available;
}
#endif

const ByteKernels& byteKernels() {
#if defined(__x86_64__)
    // The vector form needs all three AVX-512 feature sets.
    if (vbmiAvailable()) return kVbmiByteKernels;
#endif
    return kPlainByteKernels;
}

void invertBytes(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    // Eight bytes are handled at a time through a 64-bit integer, copied with memcpy so that the
    // alignment of p does not matter; the last 0 to 7 bytes are handled one by one.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        v = ~v;
        std::memcpy(p + i, &v, 8);
    }
    for (; i < n; ++i) p[i] = std::uint8_t(~p[i]);
}

}  // namespace rv::fx
