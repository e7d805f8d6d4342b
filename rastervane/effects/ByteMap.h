// The byte loops of the colour operations: 256-entry tables applied to runs of bytes or of
// 24-bit pixels. Each comes in a plain form and, for processors with AVX-512 VBMI (a byte
// permute over 128 table entries), a vector form that gives the same bytes; byteKernels()
// chooses once, by processor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rv::fx {

struct ByteKernels {
    // dst[i] = table[src[i]] for n bytes; src may be dst.
    void (*mapBytes)(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);
    // n pixels of blue, green, red: each byte through the table of its channel; src may be dst.
    void (*mapPixels)(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* blue,
                      const std::uint8_t* green, const std::uint8_t* red);
};

extern const ByteKernels kPlainByteKernels;
#if defined(__x86_64__)
extern const ByteKernels kVbmiByteKernels;  // only where vbmiAvailable()
bool vbmiAvailable();
#endif
const ByteKernels& byteKernels();

// Inverts n bytes in place, eight at a time.
void invertBytes(std::uint8_t* p, std::size_t n);

}  // namespace rv::fx
