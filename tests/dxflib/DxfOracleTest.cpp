// Drawings made by ezdxf (ASCII and binary, R12 and R2000) read as ezdxf reads them: the same
// entities in the same order, and extents equal to ezdxf.bbox.extents.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tests/dxflib/DxfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using lqdxf::Drawing;
using lqdxf::Entity;
using lqdxf::EntityKind;
using lqdxf::Point;

// The parameter names a drawing in the shared folder; make_drawings.py runs once per suite and
// writes <name>.dxf and <name>.ref there.
class DxfOracle : public testing::TestWithParam<const char*> {
public:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<lqtest::TempDir>();
        const auto r = lqtest::run("/usr/bin/python3 " + lqtest::shellQuote(lqtest::sourceDir() + "/tests/dxflib/make_drawings.py") +
                                   " " + lqtest::shellQuote(dir_->path().string()));
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    static void TearDownTestSuite() { dir_.reset(); }

protected:
    static std::unique_ptr<lqtest::TempDir> dir_;
};
// Static so every parameter shares the one folder; TearDownTestSuite deletes it.
std::unique_ptr<lqtest::TempDir> DxfOracle::dir_;

// Reads the next two numbers of the reference line; the tolerance scales with (1 + |x|), so x =
// 1000 allows about 1e-6.
void expectPoint(std::istream& ref, Point p, const std::string& what) {
    double x = 0, y = 0;
    ref >> x >> y;
    EXPECT_NEAR(p.x, x, 1e-9 * (1 + std::fabs(x))) << what;
    EXPECT_NEAR(p.y, y, 1e-9 * (1 + std::fabs(y))) << what;
}

// Gives 0 once the line has no more numbers, since a failed extraction stores 0.
double number(std::istream& ref) {
    double v = 0;
    ref >> v;
    return v;
}

// ezdxf measures arcs on their Bezier approximation, which runs a little outside the arc
// (at most 2.7e-4 of the radius): the box read here lies within ezdxf's and close to it.
void expectBoxWithin(std::istream& ref, const lqdxf::Box& box, const std::string& what) {
    lqdxf::Box outside;
    ref >> outside.x0 >> outside.y0 >> outside.x1 >> outside.y1;
    // Example: a reference box 100 wide gives a slack of 0.03, above the 2.7e-4 of the radius that
    // the approximation can overshoot.
    const double slack = 3e-4 * std::max(outside.width(), outside.height());
    // Ours must not stick out beyond ezdxf's box, apart from 1e-9 of rounding.
    EXPECT_GE(box.x0, outside.x0 - 1e-9) << what;
    EXPECT_GE(box.y0, outside.y0 - 1e-9) << what;
    EXPECT_LE(box.x1, outside.x1 + 1e-9) << what;
    EXPECT_LE(box.y1, outside.y1 + 1e-9) << what;
    // Nor may it lie further inside than the slack.
    EXPECT_LE(box.x0, outside.x0 + slack) << what;
    EXPECT_LE(box.y0, outside.y0 + slack) << what;
    EXPECT_GE(box.x1, outside.x1 - slack) << what;
    EXPECT_GE(box.y1, outside.y1 - slack) << what;
}

// Texts, hatches, polylines with bulges and rotated inserts are left out of the exact total that
// the test compares with the BBOX line.
bool measuredApart(const Entity& e) {
    return e.kind == EntityKind::Text || e.kind == EntityKind::Hatch || e.bulges != lqdxf::kNoBulges ||
           (e.kind == EntityKind::Insert && e.placement.b != 0);
}

void expectEntity(Drawing& d, const Entity& e, const std::string& line) {
    std::istringstream ref(line);
    std::string kind;
    ref >> kind;
    // kinds.at throws for a name not listed here, which fails the test.
    const std::map<std::string, EntityKind> kinds = {
        {"LINE", EntityKind::Line},     {"POINT", EntityKind::Point}, {"CIRCLE", EntityKind::Circle},
        {"ARC", EntityKind::Arc},       {"SOLID", EntityKind::Solid}, {"TRACE", EntityKind::Trace},
        {"3DFACE", EntityKind::Face},   {"POLYLINE", EntityKind::Polyline}, {"INSERT", EntityKind::Insert},
        {"TEXT", EntityKind::Text},     {"ELLIPSE", EntityKind::Ellipse}, {"SPLINE", EntityKind::Spline},
        {"HATCH", EntityKind::Hatch}};
    // On a kind mismatch the ASSERT leaves this helper, so the rest of the reference line is not
    // read.
    ASSERT_EQ(e.kind, kinds.at(kind)) << line;
    switch (e.kind) {
    case EntityKind::Line:
        expectPoint(ref, e.p[0], line);
        expectPoint(ref, e.p[1], line);
        break;
    case EntityKind::Point: expectPoint(ref, e.p[0], line); break;
    case EntityKind::Circle:
    case EntityKind::Arc:
        expectPoint(ref, e.p[0], line);
        EXPECT_DOUBLE_EQ(e.radius, number(ref)) << line;
        if (e.kind == EntityKind::Arc) {
            EXPECT_DOUBLE_EQ(e.startAngle, number(ref)) << line;
            EXPECT_DOUBLE_EQ(e.endAngle, number(ref)) << line;
        }
        break;
    case EntityKind::Solid:
    case EntityKind::Trace:
    case EntityKind::Face:
        for (const Point& p : e.p) expectPoint(ref, p, line);
        break;
    case EntityKind::Polyline: {  // POLYLINE and LWPOLYLINE, each vertex with its bulge
        // Reference order: closed flag, vertex count, then x y bulge per vertex, then the box.
        EXPECT_EQ(e.closed, number(ref) != 0) << line;
        ASSERT_EQ(e.count, std::uint32_t(number(ref))) << line;
        for (std::uint32_t i = 0; i < e.count; ++i) {
            // Vertices lie together from e.first in d.vertices, bulges from e.bulges in d.bulges;
            // kNoBulges stands for all-zero bulges.
            expectPoint(ref, d.vertices[e.first + i], line);
            EXPECT_EQ(e.bulges == lqdxf::kNoBulges ? 0.0 : d.bulges[e.bulges + i], number(ref)) << line;
        }
        expectBoxWithin(ref, lqdxf::boxesOf(e, d).inner, line);
        break;
    }
    case EntityKind::Ellipse:
        expectPoint(ref, e.p[0], line);
        expectPoint(ref, e.p[1], line);
        // Compared exactly, unlike circles and arcs, which use EXPECT_DOUBLE_EQ.
        EXPECT_EQ(e.radius, number(ref)) << line;
        EXPECT_EQ(e.startAngle, number(ref)) << line;
        EXPECT_EQ(e.endAngle, number(ref)) << line;
        break;
    case EntityKind::Spline:  // the points of the curve as ezdxf evaluates it
        ASSERT_EQ(e.count, std::uint32_t(number(ref))) << line;
        for (std::uint32_t i = 0; i < e.count; ++i) expectPoint(ref, d.vertices[e.first + i], line);
        break;
    case EntityKind::Hatch:
        EXPECT_EQ(e.filled, number(ref) != 0) << line;
        EXPECT_EQ(e.loopCount, std::uint32_t(number(ref))) << line;
        expectBoxWithin(ref, lqdxf::boxesOf(e, d).inner, line);
        break;
    case EntityKind::Insert: {
        std::string name;
        ref >> name;
        ASSERT_GE(e.block, 0) << line;
        // Checked above to be non-negative before it is used as an index.
        const lqdxf::Block& b = d.blocks[std::size_t(e.block)];
        // Compared after interning, so equal names give equal identifiers.
        EXPECT_EQ(b.name, d.names.intern(name)) << line;
        expectPoint(ref, e.placement.apply(b.base), line);  // the base point lands on the insertion point
        // Expected matrix is scale then rotation: e.g. sx 2, sy 1 and r 90° give a ≈ 0, b = 2, c =
        // -1, d ≈ 0.
        const double sx = number(ref), sy = number(ref), r = number(ref) * M_PI / 180;
        EXPECT_NEAR(e.placement.a, sx * std::cos(r), 1e-12) << line;
        EXPECT_NEAR(e.placement.b, sx * std::sin(r), 1e-12) << line;
        EXPECT_NEAR(e.placement.c, -sy * std::sin(r), 1e-12) << line;
        EXPECT_NEAR(e.placement.d, sy * std::cos(r), 1e-12) << line;
        break;
    }
    case EntityKind::Text: {
        expectPoint(ref, {e.placement.tx, e.placement.ty}, line);
        const double h = number(ref), w = number(ref), r = number(ref);
        // Example: height 2.5 and width factor 1 give an x axis of 1.875.
        EXPECT_NEAR(e.placement.xAxisLength(), 0.75 * w * h, 1e-12) << line;
        // The rotation is recovered from the direction of the x axis.
        EXPECT_NEAR(std::atan2(e.placement.b, e.placement.a) * 180 / M_PI, r, 1e-9) << line;
        std::string text;
        // The text is the rest of the line after the whitespace, so it may contain spaces.
        ref >> std::ws;
        std::getline(ref, text);
        EXPECT_EQ(d.texts[e.first], text);
        break;
    }
    }
}

TEST_P(DxfOracle, EntitiesAndExtentsAreThoseEzdxfReads) {
    const std::string base = dir_->file(GetParam());
    lqdxf::Input in(base + ".dxf");
    Drawing d;
    const lqdxf::DxfError e = lqdxf::readDrawing(in, d);
    ASSERT_EQ(e.reason, lqdxf::Reason::None) << "line " << e.line;
    // Parameters ending in "bin" are binary files.
    EXPECT_EQ(d.binary, std::string(GetParam()).ends_with("bin"));

    std::ifstream ref(base + ".ref");
    std::string line;
    lqdxf::Box exact;
    std::size_t i = 0;
    // The .ref file holds one line per entity in the drawing's order, ending with "BBOX x0 y0 x1
    // y1".
    while (std::getline(ref, line) && !line.starts_with("BBOX")) {
        ASSERT_LT(i, d.entities.size());
        const Entity& entity = d.entities[i++];
        expectEntity(d, entity, line);
        if (!measuredApart(entity)) exact.add(lqdxf::boxesOf(entity, d).inner);
    }
    // Every entity read must have its reference line.
    EXPECT_EQ(i, d.entities.size());
    // ezdxf measures arcs on their Bezier approximation: a few thousandths off at these radii.
    std::istringstream box(line.substr(5));
    // substr(5) skipped "BBOX " before these are read.
    double x0, y0, x1, y1;
    box >> x0 >> y0 >> x1 >> y1;
    EXPECT_NEAR(exact.x0, x0, 0.01);
    EXPECT_NEAR(exact.y0, y0, 0.01);
    EXPECT_NEAR(exact.x1, x1, 0.01);
    EXPECT_NEAR(exact.y1, y1, 0.01);
}

// Each of the four drawings runs the same comparison.
INSTANTIATE_TEST_SUITE_P(Formats, DxfOracle, testing::Values("r12", "r12bin", "r2000", "r2000bin"));

}  // namespace
