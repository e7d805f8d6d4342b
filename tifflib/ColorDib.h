// Access to the packed DIBs that the colour conversions read and make.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Dib.h"
#include "platform/MemBlock.h"

namespace lqcolor {

// A locked, validated, uncompressed DIB of 1, 4, 8 or 24 bits. ok() is false for a null or
// bad handle, an invalid header or a depth the conversions do not handle.
class DibIn {
public:
    explicit DibIn(HLQMEM h);
    ~DibIn();
    DibIn(const DibIn&) = delete;
    DibIn& operator=(const DibIn&) = delete;
    bool ok() const { return rows_.pixels() != nullptr; }
    const lqp::DibHeader& header() const { return h_; }
    int width() const { return h_.width; }
    int height() const { return h_.height; }
    int bits() const { return h_.bitCount; }
    std::uint32_t colors() const { return colors_; }
    // Colour-table entry i as blue, green, red, reserved; black past the table's end.
    const std::uint8_t* entry(std::uint32_t i) const;
    // Row in memory order (0 is the bottom row of the image).
    const std::uint8_t* row(int y) const { return rows_.memoryRow(y); }
    std::uint64_t rowSize() const { return rows_.rowSize(); }

private:
    HLQMEM handle_ = nullptr;
    std::uint8_t* base_ = nullptr;
    lqp::DibHeader h_{};
    std::uint32_t colors_ = 0;
    const std::uint8_t* table_ = nullptr;
    lqp::DibRows<const std::uint8_t> rows_;
};

// A new DIB being filled: header written, colour table of `tableEntries` entries zeroed.
class DibOut {
public:
    DibOut(int width, int height, int bits, std::uint32_t tableEntries);
    bool ok() const { return rows_.pixels() != nullptr; }
    std::uint8_t* table() { return lock_->data() + lqp::kDibHeaderSize; }
    void setEntry(std::uint32_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Row in memory order (0 is the bottom row of the image).
    std::uint8_t* row(int y) { return rows_.memoryRow(y); }
    std::uint64_t rowSize() const { return rows_.rowSize(); }
    // Header fields callers adjust: clrUsed, clrImportant, resolution.
    lqp::DibHeader& header() { return h_; }
    void copyResolution(const lqp::DibHeader& from);
    // Writes the header and hands the block over.
    HLQMEM release();

private:
    lqp::MemOwner block_;
    std::optional<lqp::MemLock> lock_;
    lqp::DibHeader h_{};
    lqp::DibRows<std::uint8_t> rows_;
};

}  // namespace lqcolor
