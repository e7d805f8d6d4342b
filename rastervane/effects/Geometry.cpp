// Mirroring and rotation. Mirrors and quarter turns move whole pixels and keep every depth;
// other angles map each destination pixel back into the source and sample it bilinearly.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "rastervane/effects/EffectDib.h"
#include "rastervane/effects/RVEffects.h"

namespace rv {

namespace {

// The 24-bit pixels of a row in reverse order.
void reversePixels(const std::uint8_t* s, std::uint8_t* d, int width) {
    for (const std::uint8_t* p = s + 3 * std::size_t(width); p != s; d += 3) {
        p -= 3;
        const std::uint8_t b = p[0], g = p[1], r = p[2];
        d[0] = b;
        d[1] = g;
        d[2] = r;
    }
}

HLQMEM mirror(const fx::LockedDib& src, bool horizontal, bool vertical) {
    fx::ResultDib out(src, src.width(), src.height(), src.bits());
    if (!out.valid()) return nullptr;
    const fx::LockedDib& dst = out.dib();
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.row(vertical ? h - 1 - y : y);
        std::uint8_t* d = dst.row(y);
        if (!horizontal) std::memcpy(d, s, src.stride());
        else if (src.bits() == 24) reversePixels(s, d, w);
        else
            for (int x = 0; x < w; ++x) fx::copyPixel(src.bits(), d, x, s, w - 1 - x);
    }
    return out.release();
}

// Quarter turns of a 24-bit image. A half turn reverses rows; for a quarter turn a destination
// row reads a source column, so the work goes in square tiles that keep the source rows they
// walk down in the cache.
void turn24(const fx::LockedDib& src, const fx::LockedDib& dst, int turns) {
    const int w = src.width(), h = src.height();
    if (turns == 2) {
        for (int y = 0; y < h; ++y) reversePixels(src.topRow(h - 1 - y), dst.topRow(y), w);
        return;
    }
    // One turn: destination (x, y) is source (w - 1 - y, x); three: source (y, h - 1 - x).
    // Along a destination row the source row changes by one, down or up (rows lie bottom up).
    const bool left = turns == 1;
    const std::ptrdiff_t alongX = left ? -std::ptrdiff_t(src.stride()) : std::ptrdiff_t(src.stride());
    constexpr int kTile = 64;
    for (int ty = 0; ty < dst.height(); ty += kTile) {
        const int yEnd = std::min(dst.height(), ty + kTile);
        for (int tx = 0; tx < dst.width(); tx += kTile) {
            const int n = std::min(dst.width() - tx, kTile);
            const std::uint8_t* firstRow = left ? src.topRow(tx) : src.topRow(h - 1 - tx);
            for (int y = ty; y < yEnd; ++y) {
                const int column = left ? w - 1 - y : y;
                const std::uint8_t* s = firstRow + 3 * std::size_t(column);
                std::uint8_t* d = dst.topRow(y) + 3 * std::size_t(tx);
                int x = 0;
                // Four bytes at a time where the fourth stays inside both images: it is read
                // from the next pixel of a source row (so not in the last column) and written
                // over the next destination pixel, which the following step writes.
                if (column < w - 1)
                    for (; x < n - 1; ++x, s += alongX, d += 3) {
                        std::uint32_t v;
                        std::memcpy(&v, s, 4);
                        std::memcpy(d, &v, 4);
                    }
                for (; x < n; ++x, s += alongX, d += 3) {
                    const std::uint8_t b = s[0], g = s[1], r = s[2];
                    d[0] = b;
                    d[1] = g;
                    d[2] = r;
                }
            }
        }
    }
}

// Counter-clockwise quarter turns (1, 2 or 3). For each destination row the source pixel of
// its first column and the source step per column, in picture order.
HLQMEM quarterTurns(const fx::LockedDib& src, int turns) {
    const int w = src.width(), h = src.height();
    const bool swap = turns != 2;
    fx::ResultDib out(src, swap ? h : w, swap ? w : h, src.bits());
    if (!out.valid()) return nullptr;
    const fx::LockedDib& dst = out.dib();
    if (src.bits() == 24) {
        turn24(src, dst, turns);
        return out.release();
    }
    for (int y = 0; y < dst.height(); ++y) {
        int sx, sy, stepX = 0, stepY = 0;
        switch (turns) {
        case 1: sx = w - 1 - y; sy = 0; stepY = 1; break;
        case 2: sx = w - 1; sy = h - 1 - y; stepX = -1; break;
        default: sx = y; sy = h - 1; stepY = -1; break;
        }
        std::uint8_t* d = dst.topRow(y);
        if (stepY == 0) {
            const std::uint8_t* s = src.topRow(sy);
            for (int x = 0; x < dst.width(); ++x, sx += stepX) fx::copyPixel(src.bits(), d, x, s, sx);
        } else {
            for (int x = 0; x < dst.width(); ++x, sy += stepY) fx::copyPixel(src.bits(), d, x, src.topRow(sy), sx);
        }
    }
    return out.release();
}

// Bilinear rotation of a 24-bit image about its centre onto the bounding box of the turned
// image. Source coordinates are walked in 32.32 fixed point; sample weights have 8 bits.
class BilinearRotation {
public:
    BilinearRotation(const fx::LockedDib& src, double degrees, lqp::ColorRef back)
        : src_(src), back_{lqp::blueOf(back), lqp::greenOf(back), lqp::redOf(back)} {
        const double rad = degrees * (M_PI / 180.0);
        cos_ = std::cos(rad);
        sin_ = std::sin(rad);
        // The tolerance keeps float noise from adding a column at angles near a quarter turn.
        width_ = std::ceil(src.width() * std::fabs(cos_) + src.height() * std::fabs(sin_) - 1e-6);
        height_ = std::ceil(src.width() * std::fabs(sin_) + src.height() * std::fabs(cos_) - 1e-6);
    }

    HLQMEM run() const {
        if (width_ > 1 << 30 || height_ > 1 << 30) return fx::fail(kRVErrTooLarge, "The resulting image is too large");
        fx::ResultDib out(src_, int(width_), int(height_), 24);
        if (!out.valid()) return nullptr;
        // In square tiles: a destination row walks across many source rows, and a tile keeps
        // the few it needs in the cache (and their pages in the address cache).
        constexpr int kTile = 64;
        const fx::LockedDib& dst = out.dib();
        for (int ty = 0; ty < dst.height(); ty += kTile)
            for (int tx = 0; tx < dst.width(); tx += kTile)
                for (int y = ty; y < std::min(dst.height(), ty + kTile); ++y)
                    rotateRow(y, tx, std::min(dst.width(), tx + kTile), dst.topRow(y));
        return out.release();
    }

private:
    static std::int64_t fixed(double v) { return std::llround(v * 4294967296.0); }

    // Pixels [from, to) of destination row y.
    void rotateRow(int y, int from, int to, std::uint8_t* row) const {
        const double dy = y + 0.5 - height_ / 2;
        const double dx = 0.5 - width_ / 2;
        // Source position of the row's first pixel centre, in source pixel-centre coordinates;
        // pixel x lies x steps on (integer steps: the same position however the row is cut).
        const std::int64_t du = fixed(cos_), dv = fixed(sin_);
        std::int64_t u = fixed(src_.width() / 2.0 + dx * cos_ - dy * sin_ - 0.5) + from * du;
        std::int64_t v = fixed(src_.height() / 2.0 + dx * sin_ + dy * cos_ - 0.5) + from * dv;
        std::uint8_t* d = row + 3 * std::size_t(from);
        for (int x = from; x < to; ++x, u += du, v += dv, d += 3) sample(u, v, d);
    }

    void sample(std::int64_t u, std::int64_t v, std::uint8_t* d) const {
        const std::int64_t x0 = u >> 32, y0 = v >> 32;
        const int fx = int((u >> 24) & 255), fy = int((v >> 24) & 255);
        if (x0 < -1 || y0 < -1 || x0 >= src_.width() || y0 >= src_.height()) {
            std::memcpy(d, back_, 3);
            return;
        }
        const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < src_.width() && y0 + 1 < src_.height();
        const std::uint8_t* p00 = inside ? src_.topRow(int(y0)) + 3 * x0 : at(x0, y0);
        const std::uint8_t* p01 = inside ? p00 + 3 : at(x0 + 1, y0);
        const std::uint8_t* p10 = inside ? p00 - src_.stride() : at(x0, y0 + 1);
        const std::uint8_t* p11 = inside ? p10 + 3 : at(x0 + 1, y0 + 1);
        for (int c = 0; c < 3; ++c) {
            const int top = p00[c] * (256 - fx) + p01[c] * fx;
            const int bottom = p10[c] * (256 - fx) + p11[c] * fx;
            d[c] = std::uint8_t((top * (256 - fy) + bottom * fy + 32768) >> 16);
        }
    }

    // The source pixel, or the back colour outside the image.
    const std::uint8_t* at(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= src_.width() || y >= src_.height()) return back_;
        return src_.topRow(int(y)) + 3 * std::size_t(x);
    }

    const fx::LockedDib& src_;
    const std::uint8_t back_[3];
    double cos_ = 1, sin_ = 0, width_ = 0, height_ = 0;
};

// Puts the content of `from` into the caller's block `dib`, which keeps its handle. On failure
// the block is unchanged.
int replaceContent(HLQMEM dib, HLQMEM from) {
    const std::size_t size = lqMemSize(from);
    if (!lqMemReAlloc(dib, size)) {
        fx::fail(kRVErrNoMemory, "Can't allocate memory");
        return kRVErrNoMemory;
    }
    const lqp::MemLock to(dib), source(from);
    std::memcpy(to.data(), source.data(), size);
    return 1;
}

}  // namespace

HLQMEM RVMirror(HLQMEM dib, bool horizontal, bool vertical) {
    return fx::runOperation(opname::kMirror, [&]() -> HLQMEM {
        const fx::LockedDib src(dib);
        return src.valid() ? mirror(src, horizontal, vertical) : nullptr;
    });
}

int RVRotate(HLQMEM dib, double angle, lqp::ColorRef backColor) {
    return fx::runOperation(opname::kRotate, [&]() -> int {
        if (!std::isfinite(angle)) {
            fx::fail(kRVErrBadArgument, "The rotation angle is not a number");
            return kRVErrBadArgument;
        }
        double degrees = std::fmod(angle, 360.0);
        if (degrees < 0) degrees += 360.0;
        const double quarters = std::nearbyint(degrees / 90.0);
        const bool exact = std::fabs(degrees - 90.0 * quarters) < 1e-9;
        lqp::MemOwner rotated;
        {
            const fx::LockedDib src(dib);
            if (!src.valid()) return RVLastErrorCode();
            if (exact && int(quarters) % 4 == 0) return 1;
            rotated.reset(exact ? quarterTurns(src, int(quarters) % 4)
                                : fx::on24Bits(src, [&](const fx::LockedDib& wide) {
                                      return BilinearRotation(wide, degrees, backColor).run();
                                  }));
        }
        return rotated ? replaceContent(dib, rotated.get()) : RVLastErrorCode();
    });
}

}  // namespace rv
