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
#endif

}  // namespace

void swapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return swapRedBlueSsse3(src, dst, width);
#endif
    swapRedBluePlain(src, dst, width);
}

}  // namespace vellum
