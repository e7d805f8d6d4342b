#include "dxflib/DxfHatch.h"

#include <algorithm>

namespace lqdxf {

namespace {

// The group codes of the loops (as the DXF reference lists them for the boundary data).
bool isLoopCode(int code) {
    switch (code) {
    case 10: case 11: case 12: case 13: case 20: case 21: case 22: case 23: case 40: case 42: case 50: case 51:
    case 72: case 73: case 74: case 92: case 93: case 94: case 95: case 96: case 97: case 330:
        return true;
    default: return false;
    }
}

// An ellipse's parameter for a true angle: edges give angles, the ellipse runs by parameter.
double parameterOf(double ratio, double radians) {
    if (!(ratio > 0)) return radians;
    return std::atan2(std::sin(radians) / ratio, std::cos(radians));
}

// Pieces of an ellipse edge for a whole turn: edges are flattened once, when read (the points
// where x or y is extreme are added, so the box stays exact).
constexpr int kEllipsePieces = 32;

}  // namespace

bool takeSplineGroup(SplineDef& s, const Group& g, int degreeCode, int weightCode) {
    if (g.code == degreeCode) {
        if (g.kind == ValueKind::Integer) s.degree = int(std::clamp<std::int64_t>(g.integer, 0, 1 << 16));
    } else if (g.code == weightCode) {
        s.weights.push_back(g.real);
    } else {
        switch (g.code) {
        case 40: s.knots.push_back(g.real); break;
        case 10: s.control.push_back({g.real, 0}); break;
        case 20: if (!s.control.empty()) s.control.back().y = g.real; break;
        case 11: s.fit.push_back({g.real, 0}); break;
        case 21: if (!s.fit.empty()) s.fit.back().y = g.real; break;
        default: return false;
        }
    }
    return true;
}

bool HatchBoundary::take(const Group& g) {
    if (!isLoopCode(g.code)) {
        endLoop();
        return false;
    }
    if (g.code == 92) {
        endLoop();
        inLoop_ = true;
        polylineLoop_ = g.kind == ValueKind::Integer && (g.integer & 2) != 0;
        loopStart_ = points_.size();
        return true;
    }
    if (!inLoop_) return true;
    if (!polylineLoop_) return takeEdgeGroup(g);
    const bool hasVertex = points_.size() > loopStart_;
    switch (g.code) {
    case 10: add({g.real, 0}); break;
    case 20: if (hasVertex) points_.back().y = g.real; break;
    case 42: if (hasVertex) bulges_.back() = g.real; break;
    default: break;  // 72 (has bulges), 73 (closed: a loop always is), 93 (count)
    }
    return true;
}

bool HatchBoundary::takeEdgeGroup(const Group& g) {
    if (g.code == 72) {
        endEdge();
        static constexpr Edge kTypes[] = {Edge::None, Edge::Line, Edge::Arc, Edge::Ellipse, Edge::Spline};
        edge_ = g.kind == ValueKind::Integer && g.integer >= 1 && g.integer <= 4 ? kTypes[g.integer] : Edge::None;
        a_ = b_ = {};
        size_ = 1;
        from_ = 0;
        to_ = 360;
        counterClockwise_ = true;
        spline_ = {};
        return true;
    }
    if (edge_ == Edge::Spline) {
        takeSplineGroup(spline_, g, 94, 42);  // the rest: 73 rational, 74 periodic, counts, tangents
        return true;
    }
    switch (g.code) {
    case 10: a_.x = g.real; break;
    case 20: a_.y = g.real; break;
    case 11: b_.x = g.real; break;
    case 21: b_.y = g.real; break;
    case 40: size_ = g.real; break;
    case 50: from_ = g.real; break;
    case 51: to_ = g.real; break;
    case 73: if (g.kind == ValueKind::Integer) counterClockwise_ = g.integer != 0; break;
    default: break;
    }
    return true;
}

void HatchBoundary::add(Point p, double bulge) {
    points_.push_back(p);
    bulges_.push_back(bulge);
}

void HatchBoundary::endEdge() {
    switch (edge_) {
    case Edge::None: break;
    case Edge::Line:
        add(a_);
        add(b_);
        break;
    case Edge::Arc: arcEdge(); break;
    case Edge::Ellipse: ellipseEdge(); break;
    case Edge::Spline: {
        std::vector<Point> points;
        flattenSpline(spline_, points);
        for (Point p : points) add(p);
        break;
    }
    }
    edge_ = Edge::None;
}

// A clockwise edge stores its angles as 360 minus the angle, end first: turned back here into
// the counter-clockwise arc from `from` to `to`, walked the other way.
void HatchBoundary::arcEdge() {
    const double from = counterClockwise_ ? from_ : 360 - to_, to = counterClockwise_ ? to_ : 360 - from_;
    double sweep = std::fmod(to - from, 360.0);
    if (!(sweep > 0)) sweep += 360;  // equal angles: the whole circle
    if (!std::isfinite(sweep)) return;
    // Whole circles take two bulges: a bulge describes less than a whole turn.
    const int pieces = sweep > 180 ? 2 : 1;
    const double step = (counterClockwise_ ? sweep : -sweep) / pieces * M_PI / 180;
    const double first = (counterClockwise_ ? from : to) * M_PI / 180, r = std::fabs(size_);
    for (int k = 0; k <= pieces; ++k) {
        const double angle = first + step * k;
        add({a_.x + r * std::cos(angle), a_.y + r * std::sin(angle)}, k < pieces ? std::tan(step / 4) : 0);
    }
}

void HatchBoundary::ellipseEdge() {
    const double from = counterClockwise_ ? from_ : 360 - to_, to = counterClockwise_ ? to_ : 360 - from_;
    EllipseArc e{a_, b_, size_, parameterOf(size_, from * M_PI / 180), parameterOf(size_, to * M_PI / 180)};
    std::vector<Point> points;
    flattenEllipse(e, std::max(1, int(std::ceil(kEllipsePieces * e.span() / (2 * M_PI)))), points);
    if (!counterClockwise_) std::reverse(points.begin(), points.end());
    for (Point p : points) add(p);
}

void HatchBoundary::endLoop() {
    if (!inLoop_) return;
    endEdge();
    if (points_.size() > loopStart_) loops_.push_back(std::uint32_t(points_.size() - loopStart_));
    inLoop_ = false;
}

void HatchBoundary::finish(Drawing& d, Entity& e) {
    endLoop();
    e.first = std::uint32_t(d.vertices.size());
    e.count = std::uint32_t(points_.size());
    for (Point p : points_) d.vertices.push_back(p);
    if (std::any_of(bulges_.begin(), bulges_.end(), [](double b) { return b != 0; })) {
        e.bulges = std::uint32_t(d.bulges.size());
        for (double b : bulges_) d.bulges.push_back(b);
    }
    e.loops = std::uint32_t(d.loops.size());
    e.loopCount = std::uint32_t(loops_.size());
    for (std::uint32_t n : loops_) d.loops.push_back(n);
}

}  // namespace lqdxf
