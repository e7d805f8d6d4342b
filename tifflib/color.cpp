// Depth widening, black-and-white reduction and grey conversion of packed DIBs.
#include <algorithm>
#include <vector>

#include "tifflib/Color.h"
#include "tifflib/ColorDib.h"
#include "tifflib/ColorTables.h"

using namespace lqcolor;

namespace {

// Repacks every pixel index of a 1/4/8-bit DIB into a deeper DIB: palette targets keep the
// indices and copy the colour table (the other entries black), 24 bits takes the colours.
HLQMEM widen(const DibIn& in, int target) {
    // Fails for a 24-bit source or a target no deeper than the source. A 24-bit target gets no
    // colour table.
    if (!in.ok() || in.bits() == 24 || target <= in.bits()) return nullptr;
    const std::uint32_t entries = target == 24 ? 0 : 1u << target;
    DibOut out(in.width(), in.height(), target, entries);
    if (!out.ok()) return nullptr;
    // Copies only as many entries as both tables hold; the remaining target entries stay black.
    for (std::uint32_t i = 0; i < std::min(entries, in.colors()); ++i)
        std::copy_n(in.entry(i), 4, out.table() + 4 * i);
    out.header().clrImportant = entries ? in.colors() : 0;
    out.copyResolution(in.header());
    for (int y = 0; y < in.height(); ++y) {
        const std::uint8_t* src = in.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < in.width(); ++x) {
            const std::uint32_t v = lqp::dibIndexAt(src, in.bits(), x);
            // A BGR pixel is the first 3 bytes of the BGR-spare palette entry.
            if (target == 24) std::copy_n(in.entry(v), 3, dst + 3 * x);
            else lqp::dibSetIndex(dst, target, x, v);
        }
    }
    return out.release();
}

HLQMEM widenFrom(HLQMEM h, int source, int target) {
    DibIn in(h);
    if (!in.ok() || in.bits() != source) return nullptr;
    return widen(in, target);
}

// Threshold with error diffusion over the DIB's memory rows: 3/8 right, 3/8 down, 1/4
// down-right; bit 1 is white.
HLQMEM errorDiffuseTo1(const DibIn& in) {
    if (!in.ok() || in.bits() != 24) return nullptr;
    DibOut out(in.width(), in.height(), 1, 2);
    if (!out.ok()) return nullptr;
    out.setEntry(1, 255, 255, 255);
    out.header().clrImportant = 2;
    out.copyResolution(in.header());
    const int w = in.width(), n = 3 * w;
    // cur and next hold int copies of the BGR bytes of this row and the next, so that added error
    // can exceed the byte range before clamping.
    std::vector<int> cur(in.row(0), in.row(0) + n), next(n);
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 254 ? 255 : v); };
    for (int y = 0; y < in.height(); ++y) {
        const bool last = y + 1 == in.height();
        if (!last) next.assign(in.row(y + 1), in.row(y + 1) + n);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            int* p = &cur[3 * x];
            // The weights of blue, green and red sum to 256, and 32768 is 128×256. For example,
            // grey 128,128,128 gives exactly 32768 and becomes white.
            const bool white = 28 * p[0] + 151 * p[1] + 77 * p[2] >= 32768;
            if (white) lqp::dibSetIndex(dst, 1, x, 1);
            for (int c = 0; c < 3; ++c) {
                const int e = p[c] - (white ? 255 : 0);
                // Error is added into the current row ahead of x, so the next pixel sees it before
                // it is thresholded.
                if (x + 1 < w) p[3 + c] = clamp(p[3 + c] + 3 * e / 8);
                // The last row has no row below, so its error goes only to the right.
                if (last) continue;
                next[3 * x + c] = clamp(next[3 * x + c] + 3 * e / 8);
                if (x + 1 < w) next[3 * x + 3 + c] = clamp(next[3 * x + 3 + c] + e / 4);
            }
        }
        // The stale values left in next after the swap are replaced by the assign at the top of
        // the next row.
        cur.swap(next);
    }
    return out.release();
}

HLQMEM to1Through24(HLQMEM h, int source) {
    DibIn in(h);
    if (!in.ok() || in.bits() != source) return nullptr;
    lqp::MemOwner wide(widen(in, 24));
    if (!wide) return nullptr;
    // The 24-bit copy is freed by wide when this returns.
    return errorDiffuseTo1(DibIn(wide.get()));
}

// Grey of a pixel (x counted from the left) of any supported depth, through the tone table.
std::uint8_t greyAt(const DibIn& in, const std::uint8_t* row, int x) {
    if (in.bits() == 24) return toneGrey(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    const std::uint8_t* e = in.entry(lqp::dibIndexAt(row, in.bits(), x));
    return toneGrey(e[2], e[1], e[0]);
}

// Error rows of the diffusing dithers: two rows with 2 spare cells on each side.
class ErrorRows {
public:
    // Cells x-2 to x+3 stay inside the vector for every x from 0 to width-1, so the kernels need
    // no edge checks.
    explicit ErrorRows(int width) : a_(width + 6), b_(width + 6) {}
    int& cur(int x) { return a_[x + 2]; }
    int& next(int x) { return b_[x + 2]; }
    void advance() {
        // The next row's accumulated error becomes current and the new next row starts from zero.
        a_.swap(b_);
        std::fill(b_.begin(), b_.end(), 0);
    }
private:
    std::vector<int> a_, b_;
};

std::uint8_t clamp255(int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

extern "C" {

short GetColorsInPalette(const void* dibHeader) {
    if (!dibHeader) return 0;
    // A block smaller than a header is rejected only when the pointer belongs to a managed block;
    // any other pointer is read as given.
    if (HLQMEM h = lqMemHandleOf(dibHeader); h && lqMemSize(h) < lqp::kDibHeaderSize) return 0;
    const lqp::DibHeader hdr = lqp::readDibHeader(static_cast<const std::uint8_t*>(dibHeader));
    // Capped so the count fits a positive short.
    return short(std::min<std::uint32_t>(lqp::dibColorCount(hdr), 0x7FFF));
}

HLQMEM DIB1to4(HLQMEM dib) { return widenFrom(dib, 1, 4); }
HLQMEM DIB4To8(HLQMEM dib) { return widenFrom(dib, 4, 8); }
HLQMEM DIB8To24(HLQMEM dib) { return widenFrom(dib, 8, 24); }
HLQMEM DIB1To24(HLQMEM dib) { return widenFrom(dib, 1, 24); }
HLQMEM DIB4To24(HLQMEM dib) { return widenFrom(dib, 4, 24); }
HLQMEM DIB1To8(HLQMEM dib) { return widenFrom(dib, 1, 8); }
HLQMEM DIB24To1(HLQMEM dib) { return errorDiffuseTo1(DibIn(dib)); }
HLQMEM DIB8To1(HLQMEM dib) { return to1Through24(dib, 8); }
HLQMEM DIB4To1(HLQMEM dib) { return to1Through24(dib, 4); }

HLQMEM ImgIncreaseColors(HLQMEM dib, short bits) {
    DibIn in(dib);
    if (!in.ok() || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return nullptr;
    const double perPixel = bits == 1 ? 0.125 : bits == 4 ? 0.5 : bits == 8 ? 1.0 : 3.0;
    // Estimated pixel bytes at the target depth must not exceed 16,000,000. For example, 4000×4000
    // at 8 bits is exactly the limit and is allowed.
    if (double(in.width()) * in.height() * perPixel > 16000000.0) return nullptr;
    return widen(in, bits);
}

HLQMEM DitherToBW(HLQMEM dib, short flags) {
    DibIn in(dib);
    if (!in.ok() || in.bits() == 1) return nullptr;
    const int w = in.width(), h = in.height();
    DibOut out(w, h, 1, 2);
    if (!out.ok()) return nullptr;
    out.setEntry(1, 255, 255, 255);
    out.table()[7] = 0xFF;  // white is written as 0xFFFFFFFF
    out.copyResolution(in.header());
    ErrorRows err(w);
    // When several flags are set, ordered wins over Burkes and Burkes over Floyd; no flag gives a
    // plain 128 threshold.
    const bool ordered = flags & kReduceOrdered, burkes = !ordered && (flags & kReduceBurkes),
               floyd = !ordered && !burkes && (flags & kReduceFloyd);
    for (int y = 0; y < h; ++y) {  // y counts from the top of the image
        const std::uint8_t* src = in.row(h - 1 - y);
        std::uint8_t* dst = out.row(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const int grey = greyAt(in, src, x);
            bool white;
            if (ordered) {
                // grey/4 maps 0 to 255 onto the 8×8 matrix's range, indexed by column then row.
                white = kDitherMatrix[(x & 7) * 8 + (y & 7)] < grey / 4;
            } else if (burkes || floyd) {
                // Error is stored multiplied by the kernel weights, so it is divided by their sum:
                // 32 for Burkes, 16 for Floyd. For example, a black pixel of 100 under Floyd adds
                // 700 to its right neighbour, which reads back as 43.
                const int a = clamp255(grey + err.cur(x) / (burkes ? 32 : 16));
                white = a >= 128;
                // e is negative for white, since white stands for 255.
                const int e = white ? a - 255 : a;
                if (burkes) {
                    err.cur(x + 1) += 8 * e; err.cur(x + 2) += 4 * e;
                    err.next(x - 2) += 2 * e; err.next(x - 1) += 4 * e; err.next(x) += 8 * e;
                    err.next(x + 1) += 4 * e; err.next(x + 2) += 2 * e;
                } else {
                    err.cur(x + 1) += 7 * e;
                    err.next(x - 1) += 3 * e; err.next(x) += 5 * e; err.next(x + 1) += e;
                }
            } else {
                white = grey >= 128;
            }
            if (white) lqp::dibSetIndex(dst, 1, x, 1);
        }
        err.advance();
    }
    return out.release();
}

short GetPalette(HLQPALETTE palette, LqPaletteEntry* entries) {
    // The first call, with a count of 0, asks only how many entries the palette has; more than
    // 256, or no output buffer, answers 0.
    const std::uint32_t n = palette ? lqGetPaletteEntries(palette, 0, 0, nullptr) : 0;
    if (n == 0 || n > 256 || !entries) return 0;
    return short(lqGetPaletteEntries(palette, 0, n, entries));
}

HLQMEM ColorToGrayscale(HLQMEM dib) {
    DibIn in(dib);
    if (!in.ok() || in.bits() == 1) return nullptr;
    if (in.bits() == 24) {
        DibOut out(in.width(), in.height(), 8, 256);
        if (!out.ok()) return nullptr;
        for (int i = 0; i < 256; ++i) out.setEntry(i, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
        out.copyResolution(in.header());
        for (int y = 0; y < in.height(); ++y) {
            const std::uint8_t* s = in.row(y);
            std::uint8_t* d = out.row(y);
            // Weights out of 100 for blue, green and red. The output palette is a 0 to 255 grey
            // ramp, so each byte is its own grey.
            for (int x = 0; x < in.width(); ++x, s += 3) d[x] = std::uint8_t((11 * s[0] + 59 * s[1] + 30 * s[2]) / 100);
        }
        return out.release();
    }
    // Palette images keep their pixel indices and depth; only each colour-table entry is turned
    // grey, so the rows are copied unchanged.
    DibOut out(in.width(), in.height(), in.bits(), in.colors());
    if (!out.ok()) return nullptr;
    for (std::uint32_t i = 0; i < in.colors(); ++i) {
        const std::uint8_t* e = in.entry(i);
        const std::uint8_t g = toneGrey(e[2], e[1], e[0]);
        out.setEntry(i, g, g, g);
    }
    out.header().clrImportant = in.header().clrImportant;
    out.copyResolution(in.header());
    for (int y = 0; y < in.height(); ++y) std::copy_n(in.row(y), in.rowSize(), out.row(y));
    return out.release();
}

}  // extern "C"
