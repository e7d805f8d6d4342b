/*
 * Reads, writes, sizes and validates packed DIBs held in memory blocks, and creates new ones.
 * validateDib decodes the header with readDibHeader and then applies the size helpers; createDib
 * uses the same helpers to lay out the header, the colour table and the rows. Every size is
 * computed from the header in 64-bit arithmetic.
 */
#include "platform/Dib.h"

#include <cstring>

namespace lqp {

// Each field sits at its fixed offset in the 40-byte header; width and height are reinterpreted as
// signed.
DibHeader readDibHeader(const std::uint8_t* p) {
    DibHeader h;
    h.size = getLe32(p);
    h.width = std::int32_t(getLe32(p + 4));
    h.height = std::int32_t(getLe32(p + 8));
    h.planes = getLe16(p + 12);
    h.bitCount = getLe16(p + 14);
    h.compression = getLe32(p + 16);
    h.sizeImage = getLe32(p + 20);
    h.xPelsPerMeter = std::int32_t(getLe32(p + 24));
    h.yPelsPerMeter = std::int32_t(getLe32(p + 28));
    h.clrUsed = getLe32(p + 32);
    h.clrImportant = getLe32(p + 36);
    return h;
}

void writeDibHeader(std::uint8_t* p, const DibHeader& h) {
    putLe32(p, h.size);
    putLe32(p + 4, std::uint32_t(h.width));
    putLe32(p + 8, std::uint32_t(h.height));
    putLe16(p + 12, h.planes);
    putLe16(p + 14, h.bitCount);
    putLe32(p + 16, h.compression);
    putLe32(p + 20, h.sizeImage);
    putLe32(p + 24, std::uint32_t(h.xPelsPerMeter));
    putLe32(p + 28, std::uint32_t(h.yPelsPerMeter));
    putLe32(p + 32, h.clrUsed);
    putLe32(p + 36, h.clrImportant);
}

// A non-zero clrUsed wins even at 16 bits or more; otherwise, for example, 4 bits give 1 << 4 = 16
// entries.
std::uint32_t dibColorCount(const DibHeader& h) {
    if (h.clrUsed != 0) return h.clrUsed;
    if (h.bitCount >= 1 && h.bitCount <= 8) return 1u << h.bitCount;
    return 0;
}

std::uint64_t dibColorTableSize(const DibHeader& h) {
    std::uint64_t n = std::uint64_t(dibColorCount(h)) * 4;
    // The three 4-byte masks follow the header only when it is exactly 40 bytes long.
    if (h.compression == kBiBitfields && h.size == kDibHeaderSize) n += 12;
    return n;
}

std::uint64_t dibRowSize(std::int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return 0;
    // Bits are rounded up to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, so 12 bytes.
    return ((std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32) * 4;
}

std::uint64_t dibRowSize(const DibHeader& h) { return dibRowSize(h.width, h.bitCount); }

std::uint64_t dibPixelOffset(const DibHeader& h) { return std::uint64_t(h.size) + dibColorTableSize(h); }

std::uint64_t dibTotalSize(const DibHeader& h) {
    // Negating in 64 bits keeps the most negative height from overflowing.
    const std::int64_t rows = h.height < 0 ? -std::int64_t(h.height) : h.height;
    return dibPixelOffset(h) + dibRowSize(h) * std::uint64_t(rows);
}

DibCheck validateDib(const std::uint8_t* p, std::size_t available, DibHeader* out) {
    if (!p || available < kDibHeaderSize) return DibCheck::TooSmall;
    const DibHeader h = readDibHeader(p);
    // The header must fit inside the block before any size derived from it is trusted.
    if (h.size < kDibHeaderSize || h.size > available) return DibCheck::BadHeaderSize;
    if (h.planes != 1) return DibCheck::BadPlanes;
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DibCheck::BadBitCount;
    }
    // Bitfields are accepted only at 16 and 32 bits; every other compression is rejected.
    const bool bitfields = h.compression == kBiBitfields && (h.bitCount == 16 || h.bitCount == 32);
    if (h.compression != kBiRgb && !bitfields) return DibCheck::BadCompression;
    // A height of zero or less is rejected, so top-down DIBs fail this check.
    if (h.width <= 0 || h.height <= 0) return DibCheck::BadDimensions;
    if (h.clrUsed > 256 || (h.bitCount <= 8 && h.clrUsed > (1u << h.bitCount))) return DibCheck::BadColorCount;
    // This last check relies on the checks above, which bound the bit depth and the colour count
    // that the total size is computed from.
    if (dibTotalSize(h) > available) return DibCheck::Truncated;
    if (out) *out = h;
    return DibCheck::Ok;
}

const char* dibCheckText(DibCheck c) {
    switch (c) {
    case DibCheck::Ok: return "ok";
    case DibCheck::TooSmall: return "DIB shorter than its header";
    case DibCheck::BadHeaderSize: return "invalid DIB header size";
    case DibCheck::BadPlanes: return "DIB plane count is not 1";
    case DibCheck::BadBitCount: return "unsupported DIB bit depth";
    case DibCheck::BadCompression: return "compressed DIBs are not supported";
    case DibCheck::BadDimensions: return "DIB width or height is not positive";
    case DibCheck::BadColorCount: return "DIB colour count does not fit its depth";
    case DibCheck::Truncated: return "DIB pixel data is truncated";
    }
    // Reached only for a value outside the enumerators.
    return "invalid DIB";
}

HLQMEM createDib(std::int32_t width, std::int32_t height, int bitCount) {
    if (width <= 0 || height <= 0) return nullptr;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return nullptr;
    DibHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = std::uint16_t(bitCount);
    // The total size does not depend on sizeImage, so it is set only after the total has passed
    // the block limit.
    h.sizeImage = 0;
    const std::uint64_t total = dibTotalSize(h);
    if (total > kLqMemMaxBlock) return nullptr;
    h.sizeImage = std::uint32_t(dibRowSize(h) * std::uint64_t(height));
    HLQMEM mem = lqMemAlloc(std::size_t(total));
    if (!mem) return nullptr;
    // The default header fields give size 40, one plane, uncompressed and clrUsed 0, so the colour
    // count follows from the depth alone.
    MemLock lock(mem);
    writeDibHeader(lock.data(), h);
    const std::uint32_t colors = dibColorCount(h);
    // The table starts right after the 40-byte header, which matches dibPixelOffset because no
    // masks are written.
    std::uint8_t* table = lock.data() + kDibHeaderSize;
    for (std::uint32_t i = 0; i < colors; ++i) {
        // The ramp spreads evenly from 0 to 255: 4 bits give 16 entries of i * 17, and 1 bit gives
        // black and white; 16, 24 and 32 bits have no table.
        const std::uint8_t v = std::uint8_t(colors > 1 ? i * 255 / (colors - 1) : 0);
        table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = v;
    }
    return mem;
}

void dibUnpackIndices(const std::uint8_t* row, int bits, int width, std::uint8_t* out) {
    // Eight-bit rows are already one byte per index, so they are copied directly.
    if (bits == 8) {
        std::memcpy(out, row, std::size_t(width));
        return;
    }
    for (int x = 0; x < width; ++x) out[x] = std::uint8_t(dibIndexAt(row, bits, x));
}

}  // namespace lqp
