/*
 * Draws a parsed drawing by walking its entities, recursing into the block each INSERT names with
 * that INSERT's placement combined into the enclosing transform. A stack of the enclosing INSERTs'
 * colour and line type lets BYBLOCK settings resolve against the innermost one that sets them.
 * Before each drawn entity the back end's style is set, then its geometry is transformed and
 * truncated into the 16-bit output range. Curves and hatch loops are flattened into one reused
 * buffer and converted into another before they are handed on. Progress moves in steps of 5
 * percent, and a false answer from the callback stops the walk as Cancelled.
 */
#include "dxflib/DxfRender.h"

#include "dxflib/DxfCurves.h"

#include <algorithm>
#include <cmath>

namespace lqdxf {

namespace {

// An output coordinate: truncated, and kept within the 16-bit range of a metafile record.
std::int32_t whole(double v) { return std::isnan(v) ? 0 : std::int32_t(std::clamp(v, -32768.0, 32767.0)); }
// Each coordinate goes through the scalar whole, so a NaN becomes 0 and an out-of-range value is
// clamped to -32768 or 32767.
IPoint whole(Point p) { return {whole(p.x), whole(p.y)}; }

class Renderer {
public:
    // Each step is a twentieth of d.groups, and never less than 1. For example, 1000 groups give a
    // step of 50, so every 50 entities add 5 percent.
    Renderer(const Drawing& d, Backend& out, const Progress& progress)
        : d_(d), out_(out), progress_(progress), step_(std::max<std::uint64_t>(1, d.groups / 20)) {}

    Reason run() {
        entities(d_.entities, d_.view());
        // The closing 100 is reported only when the walk neither cancelled nor hit the nesting
        // bound.
        if (stop_ == Reason::None && progress_) progress_(100);
        return stop_;
    }

private:
    void entities(const Segmented<Entity>& list, const Transform& t) {
        for (const Entity& e : list) {
            if (stop_ != Reason::None) return;
            if (e.kind == EntityKind::Insert) {
                // An INSERT with a negative block index is skipped without a tick.
                if (e.block < 0) continue;
                // Reading refuses deeper drawings; the recursion keeps its own bound all the same.
                if (inserts_.size() >= std::size_t(kMaxBlockNesting)) {
                    stop_ = Reason::NestingTooDeep;
                    return;
                }
                // Pushing before the recursion and popping after it keeps inserts_ equal to the
                // current nesting depth, innermost last.
                inserts_.push_back({e.color, e.lineType});
                entities(d_.blocks[std::size_t(e.block)].entities, e.placement.then(t));
                inserts_.pop_back();
            } else {
                out_.style(resolveColor(d_, e, inserts_), resolveDotted(d_, e, inserts_));
                draw(e, t);
            }
            // An INSERT is counted once, after the whole of its block.
            tick();
        }
    }

    void tick() {
        if (++count_ % step_ != 0 || !progress_) return;
        // The percentage stops at 100 even when more entities are counted than d.groups predicted.
        percent_ = std::min(100, percent_ + 5);
        if (!progress_(percent_)) stop_ = Reason::Cancelled;
    }

    void draw(const Entity& e, const Transform& t) {
        switch (e.kind) {
        case EntityKind::Point: out_.point(whole(t.apply(e.p[0]))); break;
        case EntityKind::Line: out_.line(whole(t.apply(e.p[0])), whole(t.apply(e.p[1]))); break;
        case EntityKind::Polyline:
        case EntityKind::Spline: polyline(e, t); break;
        case EntityKind::Ellipse: ellipse(e, t); break;
        case EntityKind::Hatch: hatch(e, t); break;
        case EntityKind::Circle:
        case EntityKind::Arc: circle(e, t); break;
        case EntityKind::Trace:
        case EntityKind::Face:
        case EntityKind::Solid: corners(e, t); break;
        case EntityKind::Text: text(e, t); break;
        // INSERTs are handled in entities and never reach this switch.
        case EntityKind::Insert: break;
        }
    }

    void polyline(const Entity& e, const Transform& t) {
        // flattenPath appends to flat_, so the buffer is emptied first.
        flat_.clear();
        flattenPath(pathOf(d_, e), t, flat_);
        outputPoints();
        out_.polyline(points_);
    }

    void ellipse(const Entity& e, const Transform& t) {
        const EllipseArc arc{e.p[0], e.p[1], e.radius, e.startAngle, e.endAngle};
        // The length of p[1], multiplied by |radius| when that exceeds 1. Together with the
        // transform's longer axis, this gives the output size that decides how many pieces the arc
        // is cut into.
        const double radius = std::hypot(e.p[1].x, e.p[1].y) * std::max(1.0, std::fabs(e.radius));
        const double scale = std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
        flat_.clear();
        flattenEllipse(arc, arcPieces(radius * scale, arc.span()), flat_);
        // The ellipse is flattened in drawing units and only then transformed.
        for (Point& p : flat_) p = t.apply(p);
        outputPoints();
        out_.polyline(points_);
    }

    // A solid hatch fills its loops as one outline (holes stay open), each loop joined to the
    // first one's start and back, which adds no area; then every loop is outlined, as a SOLID is.
    void hatch(const Entity& e, const Transform& t) {
        // Only a filled hatch gets the combined outline. Every hatch, filled or not, has its loops
        // outlined one by one below.
        if (e.filled) {
            flat_.clear();
            forEachLoop(d_, e, [&](const PathView& loop) {
                const Point anchor = flat_.empty() ? Point{} : flat_.front();
                const bool first = flat_.empty();
                flattenPath(loop, t, flat_);
                if (!first) flat_.push_back(anchor);
            });
            outputPoints();
            out_.fill(points_);
        }
        forEachLoop(d_, e, [&](const PathView& loop) {
            flat_.clear();
            flattenPath(loop, t, flat_);
            outputPoints();
            out_.polyline(points_);
        });
    }

    // flat_ in whole output units; a single point becomes a segment of no length.
    void outputPoints() {
        points_.clear();
        for (const Point& p : flat_) points_.push_back(whole(p));
        // An empty buffer stays empty.
        if (points_.size() == 1) points_.push_back(points_.front());
    }

    // The bounding square of the circle, one more to the right and bottom.
    void circle(const Entity& e, const Transform& t) {
        const Point c = t.apply(e.p[0]);
        // Only the transform's x-axis length scales the radius.
        const double r = std::fabs(e.radius) * t.xAxisLength();
        const IPoint topLeft{whole(c.x - r), whole(c.y - r)};
        // The +1 is needed because the back end's box excludes its right and bottom edges. For
        // example, centre (10,10) with r=5 gives (5,5) and (16,16).
        const IPoint bottomRight{whole(c.x + r) + 1, whole(c.y + r) + 1};
        if (e.kind == EntityKind::Circle) return out_.ellipse(topLeft, bottomRight);
        // The output arc runs counter-clockwise; a mirroring transform turns the drawing's
        // counter-clockwise arc around.
        const IPoint s = whole(t.apply(e.p[1])), f = whole(t.apply(e.p[2]));
        // With a positive determinant, start and end are swapped.
        if (t.determinant() <= 0) out_.arc(topLeft, bottomRight, s, f);
        else out_.arc(topLeft, bottomRight, f, s);
    }

    // TRACE and SOLID corners go 1, 2, 4, 3 around their outline; those of 3DFACE go in order.
    void corners(const Entity& e, const Transform& t) {
        IPoint p[4];
        for (int i = 0; i < 4; ++i) p[i] = whole(t.apply(e.p[i]));
        const bool zigzag = e.kind != EntityKind::Face;
        points_.assign({p[0], p[1], zigzag ? p[3] : p[2], zigzag ? p[2] : p[3]});
        // Equal third and fourth corners make a triangle: the duplicate is dropped. With the
        // zigzag order, the dropped point is p[2], which equals p[3].
        if (p[2] == p[3]) points_.pop_back();
        // Only SOLID is filled; TRACE and 3DFACE are outlined.
        out_.polygon(points_, e.kind == EntityKind::Solid);
    }

    void text(const Entity& e, const Transform& t) {
        const Transform m = e.placement.then(t);
        const double xAxis = m.xAxisLength();
        // A zero, negative, NaN or infinite x-axis length draws no text.
        if (!(xAxis > 0) || !std::isfinite(xAxis)) return;
        TextStyle s;
        // Area over x-axis length gives the height across the baseline. For example, x scaled by 2
        // and y by 3 gives a height of 6/2 = 3 and a width of 2.
        s.cellHeight = std::clamp(whole(std::fabs(m.determinant()) / xAxis), 1, 32767);
        s.averageWidth = std::clamp(whole(xAxis), 1, 32767);
        // The x axis's direction on the output, where y grows downwards.
        const double degrees = std::atan2(-m.b, m.a) * 180 / M_PI;
        // The angle is normalised to 0 to 3599 tenths. For example, -90 degrees gives -900 % 3600
        // = -900, plus 3600, then % 3600, which is 2700.
        s.escapement = (int(std::lround(degrees * 10)) % 3600 + 3600) % 3600;
        out_.text(whole(Point{m.tx, m.ty}), s, d_.texts[e.first]);
    }

    const Drawing& d_;
    Backend& out_;
    // The callback is held by reference, so it must outlive the Renderer.
    const Progress& progress_;
    const std::uint64_t step_;
    std::uint64_t count_ = 0;
    int percent_ = 0;
    Reason stop_ = Reason::None;
    std::vector<Enclosing> inserts_;
    std::vector<IPoint> points_;
    std::vector<Point> flat_;
};

}  // namespace

// Example: a BYBLOCK entity inside an INSERT of colour 3, itself inside a BYBLOCK INSERT, draws in
// 3. If every enclosing INSERT is BYBLOCK, or there is none, the colour is 7. Results above 255
// become 7.
int resolveColor(const Drawing& d, const Entity& e, std::span<const Enclosing> inserts) {
    int c = e.color;
    if (c == kColorByBlock) {
        c = 7;
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
            if (it->color != kColorByBlock) {
                c = it->color;
                break;
            }
    }
    if (c == kColorUnset || c == kColorByLayer) c = e.layer >= 0 ? d.layers[std::size_t(e.layer)].color : 7;
    if (c < 0) c = -c;  // a layer switched off still draws in its colour
    return c <= 255 ? c : 7;
}

// Dotted only when the resolved index names an existing line type with more than one dash. An
// unset type falls back to the layer's, or to kLineTypeNotFound when there is no layer.
bool resolveDotted(const Drawing& d, const Entity& e, std::span<const Enclosing> inserts) {
    int t = e.lineType;
    if (t == kLineTypeByBlock)
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
            if (it->lineType != kLineTypeByBlock) {
                t = it->lineType;
                break;
            }
    if (t == kLineTypeUnset) t = e.layer >= 0 ? d.layers[std::size_t(e.layer)].lineType : kLineTypeNotFound;
    return t >= 0 && std::size_t(t) < d.lineTypes.size() && d.lineTypes[std::size_t(t)].dashCount > 1;
}

// Each call uses a fresh Renderer, so no progress or nesting state carries over between calls.
Reason render(const Drawing& d, Backend& out, const Progress& progress) { return Renderer(d, out, progress).run(); }

}  // namespace lqdxf
