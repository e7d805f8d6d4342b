// The boundary of a HATCH: loops given as polylines with bulges or as chains of edges (lines,
// circle arcs, ellipse arcs, splines), collected group by group into closed loops of vertices
// and bulges.
#pragma once

#include <cstdint>
#include <vector>

#include "dxflib/DxfCurves.h"
#include "dxflib/DxfGroups.h"

namespace lqdxf {

// Takes a group of a spline's definition: knots 40, control points 10/20, fit points 11/21;
// the degree and the weights come with `degreeCode` and `weightCode` (71 and 41 in a SPLINE,
// 94 and 42 in a hatch's spline edge). False when the group is none of these.
bool takeSplineGroup(SplineDef& s, const Group& g, int degreeCode, int weightCode);

class HatchBoundary {
public:
    // Takes the next group after the loop count (group 91); false when the group is not part
    // of the loops, which then have ended.
    bool take(const Group& g);
    // Appends the loops to the drawing and points the entity's vertices, bulges and loops at them.
    void finish(Drawing& d, Entity& e);

private:
    enum class Edge { None, Line, Arc, Ellipse, Spline };

    void endEdge();
    void endLoop();
    void add(Point p, double bulge = 0);
    void arcEdge();
    void ellipseEdge();
    bool takeEdgeGroup(const Group& g);

    // The loop being read.
    bool inLoop_ = false;
    bool polylineLoop_ = false;
    std::size_t loopStart_ = 0;
    // The edge being read.
    Edge edge_ = Edge::None;
    Point a_, b_;                 // line: start, end; arcs: centre, ellipse major axis end
    double size_ = 1;             // arc radius, ellipse ratio
    double from_ = 0, to_ = 360;  // arc angles, degrees
    bool counterClockwise_ = true;
    SplineDef spline_;

    std::vector<Point> points_;
    std::vector<double> bulges_;
    std::vector<std::uint32_t> loops_;
};

}  // namespace lqdxf
