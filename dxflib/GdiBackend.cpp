/*
 * Draws through a platform device context, keeping pen-and-brush pairs per colour and dotted flag
 * in a most-recently-used list. The front entry of that list is the current style, so style must
 * run before any call that uses current(). Flags record whether the pen and the filled brush are
 * selected and whether the text colour is set, so objects are selected only on change. line() also
 * tracks where the pen stands so that a chain of lines skips the moves.
 */
#include "dxflib/GdiBackend.h"

#include <algorithm>
#include <cstring>

#include "dxflib/DxfColors.h"

namespace lqdxf {

GdiBackend::GdiBackend(HLQDC dc) : dc_(dc) {
    lqSetTextAlign(dc_, kLqAlignBottom);
    lqSetBkMode(dc_, kLqTransparent);
    lqSelectObject(dc_, lqGetStockObject(kLqNullBrush));
}

// The stock objects are selected first so that no cached pen or brush is still selected in the
// context while it is deleted.
GdiBackend::~GdiBackend() {
    lqSelectObject(dc_, lqGetStockObject(kLqBlackPen));
    lqSelectObject(dc_, lqGetStockObject(kLqBlackBrush));
    for (const Pen& p : cache_) {
        lqDeleteObject(p.pen);
        lqDeleteObject(p.brush);
    }
}

void GdiBackend::style(int colorIndex, bool dotted) {
    auto it = std::find_if(cache_.begin(), cache_.end(),
                           [&](const Pen& p) { return p.color == colorIndex && p.dotted == dotted; });
    // The entry is already current and its pen selected, so nothing changes.
    if (it == cache_.begin() && penSelected_) return;
    if (it == cache_.end()) {
        const lqp::ColorRef c = colorOfIndex(colorIndex);
        // A new pair is created with the pen and brush in the same colour and put at the front.
        cache_.insert(cache_.begin(), {colorIndex, dotted, lqCreatePen(dotted ? kLqPenDot : kLqPenSolid, 1, c),
                                       lqCreateSolidBrush(c)});
    } else {
        // The found entry moves to the front, and the others keep their order.
        std::rotate(cache_.begin(), it, it + 1);
    }
    lqSelectObject(dc_, current().pen);
    penSelected_ = true;
    // The null brush returns, so the next filled shape selects the new entry's brush.
    if (brushSelected_) useBrush(false);  // the brush of the previous entry is no longer wanted
    // The text colour is set lazily, on the next text call.
    textColorSet_ = false;
}

void GdiBackend::useBrush(bool filled) {
    if (filled == brushSelected_) return;
    lqSelectObject(dc_, filled ? current().brush : lqGetStockObject(kLqNullBrush));
    brushSelected_ = filled;
}

void GdiBackend::point(IPoint p) { lqSetPixel(dc_, p.x, p.y, colorOfIndex(current().color)); }

void GdiBackend::line(IPoint from, IPoint to) {
    // A line that ends where the pen stands is drawn backwards from there.
    if (positionKnown_ && to == position_) std::swap(from, to);
    if (!positionKnown_ || from != position_) lqMoveTo(dc_, from.x, from.y, nullptr);
    lqLineTo(dc_, to.x, to.y);
    position_ = to;
    positionKnown_ = true;
}

void GdiBackend::polyline(std::span<const IPoint> points) {
    points_.clear();
    for (IPoint p : points) points_.push_back({p.x, p.y});
    lqPolyline(dc_, points_.data(), std::uint32_t(points_.size()));
}

void GdiBackend::ellipse(IPoint topLeft, IPoint bottomRight) {
    // A circle is outlined only, whatever a filled shape left selected.
    useBrush(false);
    lqEllipse(dc_, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void GdiBackend::arc(IPoint topLeft, IPoint bottomRight, IPoint start, IPoint end) {
    lqArc(dc_, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, start.x, start.y, end.x, end.y);
}

void GdiBackend::polygon(std::span<const IPoint> points, bool filled) {
    useBrush(filled);
    points_.clear();
    for (IPoint p : points) points_.push_back({p.x, p.y});
    lqPolygon(dc_, points_.data(), std::uint32_t(points_.size()));
}

void GdiBackend::fill(std::span<const IPoint> outline) {
    useBrush(true);
    // The null pen keeps the fill without an outline; the current pen is selected again
    // afterwards. The filled brush stays selected until the next style change or an unfilled
    // shape.
    lqSelectObject(dc_, lqGetStockObject(kLqNullPen));
    points_.clear();
    for (IPoint p : outline) points_.push_back({p.x, p.y});
    lqPolygon(dc_, points_.data(), std::uint32_t(points_.size()));
    lqSelectObject(dc_, current().pen);
}

void GdiBackend::text(IPoint at, const TextStyle& style, std::string_view text) {
    if (!textColorSet_) {
        lqSetTextColor(dc_, colorOfIndex(current().color));
        textColorSet_ = true;
    }
    // A font is built from the style for each call, then the previous font is selected back before
    // it is deleted.
    LqLogFont f{};
    f.height = style.cellHeight;
    f.width = style.averageWidth;
    f.escapement = style.escapement;
    // Orientation equals escapement, so the characters turn with the baseline.
    f.orientation = style.escapement;
    f.weight = 400;
    f.charSet = 0;          // ANSI
    f.outPrecision = 7;     // TrueType
    f.quality = 1;          // draft
    f.pitchAndFamily = 0x20;  // Swiss
    std::strcpy(f.faceName, "Arial");
    HLQGDIOBJ font = lqCreateFontIndirect(&f);
    HLQGDIOBJ previous = lqSelectObject(dc_, font);
    lqTextOut(dc_, at.x, at.y, text.data(), std::int32_t(std::min<std::size_t>(text.size(), INT32_MAX)));
    lqSelectObject(dc_, previous);
    lqDeleteObject(font);
}

}  // namespace lqdxf
