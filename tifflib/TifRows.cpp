#include "tifflib/TifRows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vellum {

namespace {

void swapRedBluePlain(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

#if defined(__x86_64__)
// Five pixels per 16-byte shuffle. Every load and store stays inside the row: a DIB row that
// spills into its neighbour would overwrite a row already written.
__attribute__((target("ssse3"))) void swapRedBlueSsse3(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::uint32_t x = 0;
    for (; x + 6 <= width; x += 5, src += 15, dst += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
    swapRedBluePlain(src, dst, width - x);
}

// Twenty-one pixels per 64-byte permute; the 64th byte stored is the next pixel's first byte,
// which the next step overwrites. The last pixels go through a masked load and store. Loads
// and stores stay inside the row as above, and a row read in place from a mapped file is
// never read past its end (a masked load does not touch the bytes it leaves out).
__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2"))) void swapRedBlueVbmi(const std::uint8_t* src, std::uint8_t* dst,
                                                                            std::uint32_t width) {
    const __m512i order = _mm512_set_epi8(
        63, 60, 61, 62, 57, 58, 59, 54, 55, 56, 51, 52, 53, 48, 49, 50, 45, 46, 47, 42, 43, 44, 39, 40, 41, 36, 37, 38, 33,
        34, 35, 30, 31, 32, 27, 28, 29, 24, 25, 26, 21, 22, 23, 18, 19, 20, 15, 16, 17, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4,
        5, 0, 1, 2);
    std::uint32_t x = 0;
    for (; x + 22 <= width; x += 21, src += 63, dst += 63)
        _mm512_storeu_si512(dst, _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, _mm512_loadu_si512(src)));
    if (x == width) return;
    const __mmask64 rest = _bzhi_u64(~0ull, 3 * (width - x));  // at most 63 bytes
    _mm512_mask_storeu_epi8(dst, rest, _mm512_maskz_permutexvar_epi8(rest, order, _mm512_maskz_loadu_epi8(rest, src)));
}
#endif

}  // namespace

void swapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width) {
#if defined(__x86_64__)
    static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("bmi2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (vbmi) return swapRedBlueVbmi(src, dst, width);
    if (ssse3) return swapRedBlueSsse3(src, dst, width);
#endif
    swapRedBluePlain(src, dst, width);
}

}  // namespace vellum
