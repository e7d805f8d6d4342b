/*
 * Wraps raw memory blocks that hold packed DIBs. DibIn locks and checks a source block, then
 * exposes its header, colour table and rows. DibOut allocates one block sized for header, table
 * and pixels and keeps it locked while callers fill it. It writes the header only in release(),
 * when the block is handed over. Neither class says why it failed; callers test ok() after
 * constructing.
 */
#include "tifflib/ColorDib.h"

namespace lqcolor {

namespace {
// What entry() returns for any index at or past the colour table's end, so a bad pixel index reads
// as black instead of outside the block.
const std::uint8_t kBlack[4] = {0, 0, 0, 0};
}

DibIn::DibIn(HLQMEM h) : handle_(h) {
    if (!h) return;
    base_ = static_cast<std::uint8_t*>(lqMemLock(h));
    if (!base_) return;
    lqp::DibHeader hdr;
    if (lqp::validateDib(base_, lqMemSize(h), &hdr) != lqp::DibCheck::Ok) return;
    // Only plain RGB data with the basic header size passes. On any early return rows_ stays
    // empty, so ok() is false while the block stays locked until destruction.
    if (hdr.compression != lqp::kBiRgb || hdr.size != lqp::kDibHeaderSize) return;
    if (hdr.bitCount != 1 && hdr.bitCount != 4 && hdr.bitCount != 8 && hdr.bitCount != 24) return;
    h_ = hdr;
    colors_ = lqp::dibColorCount(hdr);
    table_ = base_ + hdr.size;
    rows_ = lqp::dibRows(static_cast<const std::uint8_t*>(base_), hdr);
}

DibIn::~DibIn() {
    // Unlocks only when the lock succeeded; the handle itself is left to its owner.
    if (base_) lqMemUnlock(handle_);
}

const std::uint8_t* DibIn::entry(std::uint32_t i) const { return i < colors_ ? table_ + 4 * i : kBlack; }

DibOut::DibOut(int width, int height, int bits, std::uint32_t tableEntries) {
    h_.width = width;
    h_.height = height;
    h_.bitCount = std::uint16_t(bits);
    h_.clrUsed = tableEntries;
    const std::uint64_t rowSize = lqp::dibRowSize(width, bits);
    // Sizes are computed in 64 bits so that header plus table plus rowSize × height cannot wrap
    // before the comparison with kLqMemMaxBlock.
    const std::uint64_t total = lqp::kDibHeaderSize + 4ull * tableEntries + rowSize * std::uint64_t(height);
    if (width <= 0 || height <= 0 || total > kLqMemMaxBlock) return;
    h_.sizeImage = std::uint32_t(rowSize * std::uint64_t(height));
    block_.reset(lqMemAlloc(std::size_t(total)));
    if (!block_) return;
    lock_.emplace(block_.get());
    // rows_ is set only once allocation and lock both worked, so ok() covers both.
    if (lock_->data()) rows_ = {lock_->data() + lqp::kDibHeaderSize + 4ull * tableEntries, std::size_t(rowSize), height};
}

void DibOut::setEntry(std::uint32_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* e = table() + 4 * i;
    e[0] = b;
    e[1] = g;
    e[2] = r;
    e[3] = 0;
}

void DibOut::copyResolution(const lqp::DibHeader& from) {
    h_.xPelsPerMeter = from.xPelsPerMeter;
    h_.yPelsPerMeter = from.yPelsPerMeter;
}

HLQMEM DibOut::release() {
    if (!ok()) return nullptr;
    // The header is written last, so changes made through header() and copyResolution after
    // construction are included; afterwards block_ no longer owns the memory.
    lqp::writeDibHeader(lock_->data(), h_);
    return block_.release();
}

}  // namespace lqcolor
