#include "dxflib/DxfCurves.h"

#include <algorithm>
#include <array>

namespace lqdxf {

namespace {

constexpr double kTurn = 2 * M_PI;

// The angle brought into [0, 2 pi).
double normalized(double radians) {
    double a = std::fmod(radians, kTurn);
    if (a < 0) a += kTurn;
    return a < kTurn ? a : 0;
}

// Bulges beyond this are all but whole circles of enormous radius: taken as straight.
constexpr double kMaxBulge = 1e6;

// Splines of higher degree are drawn as their control polygon: evaluating them costs the
// square of the degree per point, and no drawing program writes them.
constexpr int kMaxSplineDegree = 31;

}  // namespace

void addArcExtremes(Box& box, Point c, double radius, double fromDeg, double toDeg) {
    double from = std::fmod(fromDeg, 360.0), to = std::fmod(toDeg, 360.0);
    if (from < 0) from += 360;
    if (to < 0) to += 360;
    if (to < from) to += 360;
    const double r = std::fabs(radius);
    const Point axis[4] = {{c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, {c.x, c.y - r}};
    for (int k = 0; k < 8; ++k)
        if (from < 90.0 * k && 90.0 * k < to) box.add(axis[k % 4]);
}

bool bulgeArc(Point from, Point to, double bulge, BulgeArc& out) {
    const double dx = to.x - from.x, dy = to.y - from.y, chord = std::hypot(dx, dy);
    if (bulge == 0 || !(std::fabs(bulge) <= kMaxBulge) || !(chord > 0) || !std::isfinite(chord)) return false;
    const double sweep = 4 * std::atan(bulge);
    const double r = chord * (1 + bulge * bulge) / (4 * bulge);  // signed like the bulge
    const double towardsCentre = std::atan2(dy, dx) + M_PI / 2 - sweep / 2;
    out.centre = {from.x + r * std::cos(towardsCentre), from.y + r * std::sin(towardsCentre)};
    out.radius = std::fabs(r);
    out.start = std::atan2(from.y - out.centre.y, from.x - out.centre.x);
    out.sweep = sweep;
    return std::isfinite(out.centre.x) && std::isfinite(out.centre.y) && std::isfinite(out.radius);
}

PathView pathOf(const Drawing& d, const Entity& e) {
    PathView path{&d.vertices, e.first, e.count, nullptr, 0, e.closed};
    if (e.bulges != kNoBulges) {
        path.bulges = &d.bulges;
        path.bulgeFirst = e.bulges;
    }
    return path;
}

Box pathBox(const PathView& path) {
    Box box;
    const std::size_t n = path.count;
    for (std::size_t i = 0; i < n; ++i) box.add(path.vertex(i));
    if (!path.bulges || n < 2) return box;
    const std::size_t segments = path.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        BulgeArc arc;
        if (!bulgeArc(path.vertex(i), path.vertex((i + 1) % n), path.bulge(i), arc)) continue;
        const double a = arc.start * 180 / M_PI, b = (arc.start + arc.sweep) * 180 / M_PI;
        if (arc.sweep > 0) addArcExtremes(box, arc.centre, arc.radius, a, b);
        else addArcExtremes(box, arc.centre, arc.radius, b, a);
    }
    return box;
}

int arcPieces(double outputRadius, double sweep) {
    const double turns = std::min(std::fabs(sweep) / kTurn, 1.0);
    const double fewest = std::max(1.0, std::ceil(4 * turns));  // at most a quarter turn a piece
    const double most = std::max(fewest, std::ceil(256 * turns));
    if (!(outputRadius > 2) || !std::isfinite(outputRadius)) return int(fewest);
    const double step = 2 * std::acos(1 - 2 / outputRadius);
    return int(std::clamp(std::ceil(std::fabs(sweep) / step), fewest, most));
}

void flattenPath(const PathView& path, const Transform& t, std::vector<Point>& out) {
    const std::size_t n = path.count;
    if (n == 0) return;
    out.push_back(t.apply(path.vertex(0)));
    const double scale = std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
    const std::size_t segments = path.closed ? n : n - 1;
    // Long paths get fewer pieces an arc, so that a path never grows past about a million points.
    const int most = int(std::clamp<std::size_t>((std::size_t(1) << 20) / std::max<std::size_t>(segments, 1), 4, 256));
    for (std::size_t i = 0; i < segments; ++i) {
        const Point to = path.vertex((i + 1) % n);
        BulgeArc arc;
        if (path.bulges && bulgeArc(path.vertex(i), to, path.bulge(i), arc)) {
            const int pieces = std::min(arcPieces(arc.radius * scale, arc.sweep), most);
            for (int k = 1; k < pieces; ++k) {
                const double a = arc.start + arc.sweep * k / pieces;
                out.push_back(t.apply(Point{arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)}));
            }
        }
        out.push_back(t.apply(to));
    }
}

Point EllipseArc::at(double parameter) const {
    const double c = std::cos(parameter), s = std::sin(parameter);
    // The minor axis is the major one turned counter-clockwise by 90 degrees, times the ratio.
    return {centre.x + major.x * c - ratio * major.y * s, centre.y + major.y * c + ratio * major.x * s};
}

double EllipseArc::span() const {
    const double a = normalized(start), b = normalized(end);
    if (std::fabs(b - a) < 1e-12) return kTurn;
    return b > a ? b - a : b + kTurn - a;
}

namespace {

// The parameters within the arc (relative to its start) where x or y is extreme: where the
// derivative of each coordinate is zero.
int extremes(const EllipseArc& e, double span, double out[4]) {
    const double tx = std::atan2(-e.ratio * e.major.y, e.major.x), ty = std::atan2(e.ratio * e.major.x, e.major.y);
    int n = 0;
    for (double t : {tx, tx + M_PI, ty, ty + M_PI})
        if (const double from = normalized(t - e.start); from <= span) out[n++] = from;
    return n;
}

}  // namespace

Box ellipseBox(const EllipseArc& e) {
    Box box;
    const double span = e.span();
    box.add(e.at(e.start));
    box.add(e.at(e.start + span));
    double at[4];
    for (int i = 0, n = extremes(e, span, at); i < n; ++i) box.add(e.at(e.start + at[i]));
    return box;
}

void flattenEllipse(const EllipseArc& e, int pieces, std::vector<Point>& out) {
    const double span = e.span();
    pieces = std::max(pieces, 1);
    double at[4];
    const int n = extremes(e, span, at);
    for (int i = 1; i < n; ++i)  // in order; std::sort on four is more than it needs
        for (int j = i; j > 0 && at[j - 1] > at[j]; --j) std::swap(at[j - 1], at[j]);
    // The extreme points go in too, so that the points have the ellipse's own box.
    for (int k = 0, i = 0; k <= pieces; ++k) {
        const double t = span * k / pieces;
        for (; i < n && at[i] <= t; ++i)
            if (at[i] < t) out.push_back(e.at(e.start + at[i]));
        out.push_back(e.at(e.start + t));
    }
}

namespace {

bool evaluable(const SplineDef& s) {
    const std::size_t n = s.control.size();
    if (s.degree < 1 || s.degree > kMaxSplineDegree || n <= std::size_t(s.degree)) return false;
    if (s.knots.size() != n + std::size_t(s.degree) + 1) return false;
    if (!s.weights.empty() && s.weights.size() != n) return false;
    if (!std::is_sorted(s.knots.begin(), s.knots.end())) return false;
    if (!std::all_of(s.weights.begin(), s.weights.end(), [](double w) { return w > 0; })) return false;
    return s.knots[std::size_t(s.degree)] < s.knots[n];
}

// De Boor's algorithm in homogeneous coordinates, for t in the knot span [k, k + 1).
Point deBoor(const SplineDef& s, std::size_t k, double t) {
    const std::size_t p = std::size_t(s.degree);
    struct H {
        double x, y, w;
    };
    std::array<H, kMaxSplineDegree + 1> d;
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t i = j + k - p;
        const double w = s.weights.empty() ? 1 : s.weights[i];
        d[j] = {s.control[i].x * w, s.control[i].y * w, w};
    }
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            const double lo = s.knots[j + k - p], hi = s.knots[j + 1 + k - r];
            const double alpha = (t - lo) / (hi - lo);
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    return {d[p].x / d[p].w, d[p].y / d[p].w};
}

}  // namespace

bool flattenSpline(const SplineDef& s, std::vector<Point>& out) {
    if (!evaluable(s)) {
        const std::vector<Point>& polygon = s.fit.size() >= 2 || s.control.empty() ? s.fit : s.control;
        out.insert(out.end(), polygon.begin(), polygon.end());
        return false;
    }
    const std::size_t p = std::size_t(s.degree), n = s.control.size();
    std::size_t spans = 0, last = p;
    for (std::size_t k = p; k < n; ++k)
        if (s.knots[k] < s.knots[k + 1]) {
            ++spans;
            last = k;
        }
    // Sixteen points a span; fewer for very long splines, so that the points stay bounded.
    const std::size_t perSpan = std::clamp<std::size_t>(65536 / spans, 1, 16);
    for (std::size_t k = p; k < n; ++k) {
        const double lo = s.knots[k], hi = s.knots[k + 1];
        if (!(lo < hi)) continue;
        for (std::size_t j = 0; j < perSpan; ++j) out.push_back(deBoor(s, k, lo + (hi - lo) * double(j) / double(perSpan)));
    }
    out.push_back(deBoor(s, last, s.knots[n]));
    return true;
}

}  // namespace lqdxf
