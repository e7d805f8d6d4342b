// The curved pieces of a drawing's geometry: polyline segments with bulges (arcs between two
// vertices), ellipse arcs and B-splines. Each has its exact box and a flattening into points.
#pragma once

#include <cstdint>
#include <vector>

#include "dxflib/DxfDrawing.h"

namespace lqdxf {

// Adds to `box` the points where a circle's arc from `fromDeg` counter-clockwise to `toDeg`
// passes 0, 90, 180 or 270 degrees (the arc's end points are the caller's).
void addArcExtremes(Box& box, Point centre, double radius, double fromDeg, double toDeg);

// The arc a bulge describes between two vertices: bulge = tan(sweep / 4), positive
// counter-clockwise. A bulge of 0, or coinciding vertices, is a straight segment.
struct BulgeArc {
    Point centre;
    double radius = 0;  // > 0
    double start = 0;   // angle of the first vertex, radians
    double sweep = 0;   // signed, radians, |sweep| < 2 pi
};
bool bulgeArc(Point from, Point to, double bulge, BulgeArc& out);

// A path of `count` vertices of the drawing with optional bulges (one per vertex, for the
// segment that starts there; none when all are 0), open or closed back to its first vertex.
struct PathView {
    const Segmented<Point>* vertices = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
    const Segmented<double>* bulges = nullptr;
    std::size_t bulgeFirst = 0;
    bool closed = false;

    Point vertex(std::size_t i) const { return (*vertices)[first + i]; }
    double bulge(std::size_t i) const { return bulges ? (*bulges)[bulgeFirst + i] : 0; }
};
// The path of a POLYLINE or SPLINE.
PathView pathOf(const Drawing& d, const Entity& e);
// Calls `f` with the path of each loop of a HATCH, closed.
template <class F>
void forEachLoop(const Drawing& d, const Entity& e, F f) {
    PathView path = pathOf(d, e);
    path.closed = true;
    for (std::uint32_t i = 0; i < e.loopCount; ++i) {
        path.count = d.loops[e.loops + i];
        f(path);
        path.first += path.count;
        path.bulgeFirst += path.count;
    }
}
Box pathBox(const PathView& path);

// The number of straight pieces for an arc of `sweep` radians whose radius on the output is
// `outputRadius` units: within about two units of the true arc, at most 256 for a whole turn.
int arcPieces(double outputRadius, double sweep);

// The output points of the path under `t`, arcs in pieces; the first vertex is repeated at the
// end when the path is closed.
void flattenPath(const PathView& path, const Transform& t, std::vector<Point>& out);

// An ellipse arc: centre, major axis end relative to the centre, minor to major ratio, and
// the parameters (radians) it runs between counter-clockwise, taken modulo 2 pi; equal
// parameters give the whole ellipse.
struct EllipseArc {
    Point centre;
    Point major;
    double ratio = 1;
    double start = 0;
    double end = 2 * M_PI;

    Point at(double parameter) const;
    double span() const;  // in (0, 2 pi]
};
Box ellipseBox(const EllipseArc& e);
// `pieces` straight pieces from the start to the end parameter, both ends included, and the
// points where x or y is extreme.
void flattenEllipse(const EllipseArc& e, int pieces, std::vector<Point>& out);

// A B-spline by its degree, control points, knots and weights (empty: all 1), and its fit
// points. With a consistent definition the curve is evaluated; otherwise the fit points, or
// else the control points, stand for it as a polygon. Appends the points to `out`; answers
// whether they are the curve's (not a polygon standing for it).
struct SplineDef {
    int degree = 3;
    std::vector<Point> control;
    std::vector<double> knots;
    std::vector<double> weights;
    std::vector<Point> fit;
};
bool flattenSpline(const SplineDef& s, std::vector<Point>& out);

}  // namespace lqdxf
