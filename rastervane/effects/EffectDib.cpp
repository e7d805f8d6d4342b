/*
 * Implements the shared effect plumbing. LockedDib locks and checks a caller's DIB. ResultDib
 * allocates a new block, writes its header, and wraps it in a LockedDib; widenTo24 and copyOf
 * build on ResultDib. Errors go through fail, which sets the last error and answers null.
 * ProgressSteps turns counts of finished work into percentages and reports only when the
 * percentage rises.
 */
#include "rastervane/effects/EffectDib.h"

#include <array>
#include <cstring>

namespace rv::fx {

std::nullptr_t fail(int code, std::string text) {
    RVSetLastError(code, std::move(text));
    return nullptr;
}

LockedDib::LockedDib(HLQMEM h) {
    base_ = h && lqMemIsValid(h) ? static_cast<std::uint8_t*>(lqMemLock(h)) : nullptr;
    if (!base_) {
        fail(kRVErrEmptyImage, "Input image is empty");
        return;
    }
    // handle_ is set right after a successful lock, so the destructor unlocks even when a later
    // check fails.
    handle_ = h;
    lqp::DibHeader hdr;
    const lqp::DibCheck check = lqp::validateDib(base_, lqMemSize(h), &hdr);
    if (check != lqp::DibCheck::Ok) {
        fail(kRVErrBadDib, std::string("Input image is not a valid DIB: ") + lqp::dibCheckText(check));
        return;
    }
    const int bits = hdr.bitCount;
    if (hdr.compression != lqp::kBiRgb || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        fail(kRVErrUnsupported, "Unsupported image depth: " + std::to_string(bits) + " bits per pixel");
        return;
    }
    // rows_ is set last, so valid() is true only when every check has passed.
    h_ = hdr;
    // The colour table follows the header, which is hdr.size bytes long.
    table_ = base_ + hdr.size;
    rows_ = lqp::dibRows(base_, hdr);
}

void LockedDib::setResolution(std::int32_t x, std::int32_t y) {
    h_.xPelsPerMeter = x;
    h_.yPelsPerMeter = y;
    // Writes the header back into the block, so the change stays in the caller's image.
    lqp::writeDibHeader(base_, h_);
}

LockedDib::~LockedDib() {
    if (base_) lqMemUnlock(handle_);
}

ResultDib::ResultDib(const LockedDib& like, int width, int height, int bits, std::uint32_t colors) {
    if (width <= 0 || height <= 0) {
        fail(kRVErrBadArgument, "The new image size must be positive");
        return;
    }
    // Only a palette DIB of the same depth reuses the source's colour count and table.
    const bool sameTable = bits == like.bits() && bits <= 8;
    lqp::DibHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = std::uint16_t(bits);
    h.xPelsPerMeter = like.header().xPelsPerMeter;
    h.yPelsPerMeter = like.header().yPelsPerMeter;
    if (bits <= 8) {
        h.clrUsed = sameTable ? like.header().clrUsed : colors;
        h.clrImportant = sameTable ? like.header().clrImportant : 0;
    }
    const std::uint64_t total = lqp::dibTotalSize(h);
    // The size is checked before it is narrowed to size_t and to the 32-bit sizeImage field.
    if (total > kLqMemMaxBlock) {
        fail(kRVErrTooLarge, "The resulting image is too large");
        return;
    }
    h.sizeImage = std::uint32_t(lqp::dibRowSize(h) * std::uint64_t(height));
    mem_.reset(lqMemAlloc(std::size_t(total)));
    if (!mem_) {
        fail(kRVErrNoMemory, "Can't allocate memory");
        return;
    }
    {
        // The lock is released at the end of this scope, before LockedDib locks the block for
        // itself.
        lqp::MemLock lock(mem_.get());
        lqp::writeDibHeader(lock.data(), h);
        if (sameTable) std::memcpy(lock.data() + lqp::kDibHeaderSize, like.colorTable(), 4 * std::size_t(lqp::dibColorCount(h)));
    }
    // This is made last, so valid() stays false after any early return above.
    dib_ = std::make_unique<LockedDib>(mem_.get());
}

HLQMEM ResultDib::release() {
    // Unlocks the block before its handle goes to the caller.
    dib_.reset();
    return mem_.release();
}

ResultDib widenTo24(const LockedDib& src) {
    ResultDib out(src, src.width(), src.height(), 24);
    if (!out.valid()) return out;
    std::array<std::uint8_t, 256 * 3> palette{};  // entries past the table stay black
    // At most 256 entries are copied, each without its fourth byte.
    const std::uint32_t colors = src.colorCount() < 256 ? src.colorCount() : 256;
    for (std::uint32_t i = 0; i < colors; ++i) std::memcpy(&palette[3 * i], src.colorTable() + 4 * i, 3);
    const LockedDib& dst = out.dib();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < src.width(); ++x, d += 3)
            std::memcpy(d, &palette[3 * pixelValue(s, x, src.bits())], 3);
    }
    return out;
}

ResultDib copyOf(const LockedDib& src) {
    ResultDib out(src, src.width(), src.height(), src.bits());
    // One copy covers all rows: the same width and depth give the same stride, and the rows lie
    // one after another starting at row 0.
    if (out.valid()) std::memcpy(out.dib().row(0), src.row(0), src.stride() * std::size_t(src.height()));
    return out;
}

bool ProgressSteps::step(long long done) {
    // With no work to count, nothing is reported and the step never cancels.
    if (total_ <= 0) return true;
    const int percent = int(done * 100 / total_);
    // Reports only when the percentage rises and stays below 100, which is left to end(). For
    // example, with 400 rows the first report is at 4 done, or 1%.
    return percent <= last_ || percent >= 100 || report(percent);
}

bool ProgressSteps::report(int percent) {
    last_ = percent;
    // With no callback, every report goes on.
    if (!progress_ || progress_(percent)) return true;
    RVSetLastError(kRVErrCancelled, "Operation cancelled");
    return false;
}

}  // namespace rv::fx
