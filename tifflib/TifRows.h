// Row conversions shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace vellum {

// Swaps the first and third byte of `width` three-byte pixels (RGB ⇄ BGR) from `src` into
// `dst`; reads and writes no byte past the row.
void swapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width);

}  // namespace vellum
