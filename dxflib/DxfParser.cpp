// Reading the sections of a drawing into the model: header variables, the LTYPE and LAYER
// tables, blocks and entities. Everything else is stepped over.
#include "dxflib/DxfParser.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "dxflib/DxfGroups.h"
#include "dxflib/DxfHatch.h"
#include "platform/GdiCodePage.h"

namespace lqdxf {

namespace {

// The point of a circle at an angle in degrees, exact on the axes.
Point onCircle(Point c, double r, double degrees) {
    // std::fmod keeps the sign of its input, so -90 becomes 270 here.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    // The quarter angles are returned directly, so cos(90°) rounding does not leave a tiny
    // non-zero offset.
    if (a == 0) return {c.x + r, c.y};
    if (a == 90) return {c.x, c.y + r};
    if (a == 180) return {c.x - r, c.y};
    if (a == 270) return {c.x, c.y - r};
    const double rad = a * M_PI / 180;
    return {c.x + r * std::cos(rad), c.y + r * std::sin(rad)};
}

// Walks the group stream, sending each SECTION to its reader. g_ is the current group and have_
// says whether it is valid. Each reader returns with g_ on the first group it did not use, usually
// a code 0 record.
class Parser {
public:
    Parser(Input& in, Drawing& d) : reader_(in), d_(d) {}

    DxfError run();

private:
    // have_ turns false at the end of data or on a reader error, and every loop stops on it.
    bool advance() { return have_ = reader_.next(g_); }
    bool atRecord(int id) { return have_ && g_.code == 0 && name() == id; }
    // Every call interns, so unknown names are added to the drawing's table as a side effect.
    int name() { return d_.names.intern(g_.text); }
    // Only the first error is kept, and clearing have_ ends every loop that is running.
    void fail(Reason r) {
        if (!error_) error_ = DxfError{r, g_.line};
        have_ = false;
    }

    void section(int id);
    void header();
    void tables();
    void table();
    void lineType();
    void layer();
    void blocks();
    void entities(Segmented<Entity>& list);
    void entity(Segmented<Entity>& list, int id);
    bool common(Entity& e);
    void polyline(Segmented<Entity>& list, Entity& e);
    void lwPolyline(Segmented<Entity>& list, Entity& e);
    void ellipse(Segmented<Entity>& list, Entity& e);
    void spline(Segmented<Entity>& list, Entity& e);
    void hatch(Segmented<Entity>& list, Entity& e);
    void addVertex(Point p);
    void keepVertices(Entity& e);
    void finishArc(Entity& e);
    void resolveInserts(Segmented<Entity>& list);

    int lineTypeIndex(int nameId) const;
    int layerIndex(int nameId) const;

    GroupReader reader_;
    Drawing& d_;
    Group g_;
    bool have_ = false;
    std::optional<DxfError> error_;
    // Name ids of the first LTYPE, LAYER and BLOCK defined under each name, mapped to their index
    // in the drawing's arrays.
    std::unordered_map<int, int> lineTypes_, layers_, blocks_;  // name id -> index
    std::vector<double> bulges_;  // of the polyline being read, one per vertex
};

DxfError Parser::run() {
    d_.binary = reader_.binary();
    advance();
    while (have_) {
        // An EOF record ends the reading even if data follows it.
        if (g_.code == 0 && name() == kEof) break;
        if (g_.code == 0 && name() == kSection) {
            if (advance() && g_.code == 2) {
                const int id = name();
                // Moves past the section name, so the section reader starts at its first own
                // group.
                advance();
                section(id);
            }
            // The loop goes on from the group where the section reader stopped. For sections it
            // ignores, the default case in section() leaves that at the group after the name, and
            // the outer loop then steps group by group.
            continue;
        }
        advance();
    }
    if (error_) return *error_;
    // Parser errors are checked before reader errors, because fail() also records data errors
    // found above the reader.
    if (reader_.error()) return *reader_.error();
    d_.groups = reader_.groupsRead();
    // Inserts are resolved only after all blocks are known, in the entity list and in each block's
    // own list.
    resolveInserts(d_.entities);
    for (Block& b : d_.blocks) resolveInserts(b.entities);
    return {};
}

// Blocks may be defined after the INSERTs that name them. An INSERT places the block's base
// point at its insertion point.
void Parser::resolveInserts(Segmented<Entity>& list) {
    for (Entity& e : list) {
        if (e.kind != EntityKind::Insert) continue;
        auto it = blocks_.find(e.blockName);
        // A name that matches no kept block leaves block at -1, and the insert keeps its placement
        // unchanged.
        e.block = it == blocks_.end() ? -1 : it->second;
        if (e.block < 0) continue;
        const Point base = d_.blocks[std::size_t(e.block)].base;
        // The block is moved by minus its base point first and then placed. For example, with base
        // (2,3) and a plain move to (10,10), a block point at (2,3) lands at (10,10).
        e.placement = Transform{1, 0, 0, 1, -base.x, -base.y}.then(e.placement);
    }
}

void Parser::section(int id) {
    switch (id) {
    case kHeader: header(); break;
    case kTables: tables(); break;
    case kBlocks: blocks(); break;
    case kEntities: entities(d_.entities); break;
    default: break;  // the caller steps over the rest
    }
}

void Parser::header() {
    // Each variable starts with a code 9 name, and its value is the group after it. All other
    // groups are stepped over.
    while (have_ && !atRecord(kEndSec)) {
        if (g_.code != 9) {
            advance();
            continue;
        }
        const int id = name();
        advance();
        if (id == kAngDir) {
            // A missing or non-integer $ANGDIR value is an error, because it decides how every
            // arc's angles are read.
            if (!have_ || g_.kind != ValueKind::Integer) {
                fail(Reason::AngDirValue);
                return;
            }
            d_.clockwiseAngles = g_.integer != 0;
        } else if (id == kAcadVer && have_ && g_.kind == ValueKind::Text) {
            // The strings are compared by character, so "AC1024" gives true and "AC1018" gives
            // false.
            d_.utf8Texts = g_.text >= "AC1021";
        }
    }
}

void Parser::tables() {
    while (have_ && !atRecord(kEndSec)) {
        if (atRecord(kTable)) table();
        else advance();
    }
}

// Group 70 of a table announces its entries, but drawing programs write more than they
// announce: every entry is read, and the announced count only sizes the array at first.
void Parser::table() {
    // The table's own groups run up to its first code 0 record. Code 2 names the table type and 70
    // announces the count.
    int type = 0;
    std::int64_t announced = 0;
    while (advance() && g_.code != 0) {
        if (g_.code == 2) type = name();
        if (g_.code == 70 && g_.kind == ValueKind::Integer) announced = g_.integer;
    }
    // The announced count is clamped to 0 to 4096, so that a wrong or huge value cannot reserve
    // without limit.
    const std::size_t first = std::size_t(std::clamp<std::int64_t>(announced, 0, 4096));
    if (type == kLType) d_.lineTypes.reserve(first);
    if (type == kLayer) d_.layers.reserve(first);
    const bool kept = type == kLType || type == kLayer;
    while (have_ && g_.code == 0 && !atRecord(kEndTab) && !atRecord(kEndSec)) {
        if (kept && name() == type) {
            if (type == kLType) lineType();
            else layer();
        } else {
            // Entries of tables that are not kept, and entries of another type, are skipped up to
            // the next code 0.
            while (advance() && g_.code != 0) {}
        }
    }
    // Moves past ENDTAB. When the table ends at ENDSEC instead, that record is left for tables()
    // to see.
    if (atRecord(kEndTab)) advance();
}

void Parser::lineType() {
    LineType t;
    int dashes = 0;
    while (advance() && g_.code != 0) {
        switch (g_.code) {
        case 2: t.name = name(); break;
        case 73: t.dashCount = int(std::clamp<std::int64_t>(g_.integer, 0, 1 << 20)); break;
        case 40: t.patternLength = g_.real; break;
        // Only the first four dash lengths are kept, while dashCount keeps the announced count,
        // clamped to 0 to 2^20.
        case 49: if (dashes < 4) t.dashes[dashes++] = g_.real; break;
        default: break;
        }
    }
    // The first entry with a name is the one found by lookups, but every entry is still appended
    // to the array.
    lineTypes_.try_emplace(t.name, int(d_.lineTypes.size()));
    d_.lineTypes.push_back(t);
}

void Parser::layer() {
    Layer l;
    while (advance() && g_.code != 0) {
        switch (g_.code) {
        case 2: l.name = name(); break;
        case 62: l.color = int(std::clamp<std::int64_t>(g_.integer, -32768, 32767)); break;
        // Line types are found by name when the layer is read, so a line type defined after the
        // layer gives kLineTypeNotFound.
        case 6: l.lineType = lineTypeIndex(name()); break;
        default: break;
        }
    }
    layers_.try_emplace(l.name, int(d_.layers.size()));
    d_.layers.push_back(l);
}

void Parser::blocks() {
    while (have_ && !atRecord(kEndSec)) {
        if (!atRecord(kBlock)) {
            advance();
            continue;
        }
        Block b;
        // The BLOCK header's own groups run up to its first entity. Code 10/20 is its base point.
        while (advance() && g_.code != 0) {
            switch (g_.code) {
            case 2: b.name = name(); break;
            case 8: b.layer = layerIndex(name()); break;
            case 10: b.base.x = g_.real; break;
            case 20: b.base.y = g_.real; break;
            default: break;
            }
        }
        // Reads the block's entities until ENDBLK, ENDSEC or EOF.
        entities(b.entities);
        if (atRecord(kEndBlk)) advance();
        // Only blocks with entities are kept; the first definition of a name counts.
        if (!b.entities.empty() && blocks_.try_emplace(b.name, int(d_.blocks.size())).second)
            d_.blocks.push_back(std::move(b));
    }
}

void Parser::entities(Segmented<Entity>& list) {
    while (have_) {
        if (g_.code != 0) {
            advance();
            continue;
        }
        const int id = name();
        // The closing record is not consumed, so the caller can check which one ended the list.
        if (id == kEndSec || id == kEndBlk || id == kEof) return;
        entity(list, id);
    }
}

// Groups shared by all entities; false when the group is not one of them.
bool Parser::common(Entity& e) {
    switch (g_.code) {
    case 6: e.lineType = lineTypeIndex(name()); return true;
    case 8: e.layer = layerIndex(name()); return true;
    // The colour is clamped to 16 bits, for example 70000 becomes 32767.
    case 62: e.color = int(std::clamp<std::int64_t>(g_.integer, -32768, 32767)); return true;
    default: return false;
    }
}

void Parser::entity(Segmented<Entity>& list, int id) {
    Entity e;
    switch (id) {
    case kPoint: e.kind = EntityKind::Point; break;
    case kLine: e.kind = EntityKind::Line; break;
    case kCircle: e.kind = EntityKind::Circle; break;
    case kArc: e.kind = EntityKind::Arc; break;
    case kTrace: e.kind = EntityKind::Trace; break;
    case k3DFace: e.kind = EntityKind::Face; break;
    case kSolid: e.kind = EntityKind::Solid; break;
    case kInsert: e.kind = EntityKind::Insert; break;
    case kText: e.kind = EntityKind::Text; break;
    case kPolyline:
    case kLwPolyline: e.kind = EntityKind::Polyline; break;
    case kEllipse: e.kind = EntityKind::Ellipse; break;
    case kSpline: e.kind = EntityKind::Spline; break;
    case kHatch: e.kind = EntityKind::Hatch; break;
    // Entity types that are not read are skipped up to the next code 0.
    default:
        while (advance() && g_.code != 0) {}
        return;
    }
    // The line of the entity's code 0 group.
    e.line = g_.line;
    switch (id) {
    // These kinds read their own groups, because their coordinate codes mean something other than
    // the four corner points below.
    case kPolyline: return polyline(list, e);
    case kLwPolyline: return lwPolyline(list, e);
    case kEllipse: return ellipse(list, e);
    case kSpline: return spline(list, e);
    case kHatch: return hatch(list, e);
    default: break;
    }

    // Defaults used when a group is missing: scales 1, rotation 0, height 1, width factor 1.
    double sx = 1, sy = 1, rotation = 0, height = 1, widthFactor = 1;
    bool fourth = false, hasText = false;
    std::string text;
    while (advance() && g_.code != 0) {
        if (common(e)) continue;
        const int c = g_.code;
        // Codes 10 to 13 and 20 to 23 fill points p[0] to p[3]. For example, code 22 sets p[2].y.
        if (c >= 10 && c <= 13) e.p[c - 10].x = g_.real;
        else if (c >= 20 && c <= 23) e.p[c - 20].y = g_.real;
        if (c == 13 || c == 23) fourth = true;
        switch (c) {
        case 1: text = g_.text; hasText = true; break;
        case 2: e.blockName = name(); break;
        // Code 40 is a circle's or arc's radius and also a text's height, so it is stored both
        // ways.
        case 40: e.radius = g_.real; height = g_.real; break;
        // Code 41 is an insert's x scale and also a text's width factor.
        case 41: sx = widthFactor = g_.real; break;
        case 42: sy = g_.real; break;
        case 50: rotation = e.startAngle = g_.real; break;
        case 51: e.endAngle = g_.real; break;
        default: break;
        }
    }
    switch (e.kind) {
    case EntityKind::Trace:
    case EntityKind::Face:
    case EntityKind::Solid:
        // A shape given with three corners repeats the third as the fourth.
        if (!fourth) e.p[3] = e.p[2];
        break;
    case EntityKind::Arc: finishArc(e); break;
    case EntityKind::Insert: e.placement = Transform::placement(e.p[0], sx, sy, rotation); break;
    case EntityKind::Text:
        if (!hasText || text.empty()) return;  // nothing to write
        // A glyph is taken as 0.75 of its height wide, times the width factor. For example, height
        // 2 and factor 1 give an x scale of 1.5.
        e.placement = Transform::placement(e.p[0], 0.75 * widthFactor * height, height, rotation);
        e.first = std::uint32_t(d_.texts.size());
        // Texts are stored in code page 1252. UTF-8 texts, chosen by $ACADVER, are converted
        // first.
        d_.texts.push_back(d_.utf8Texts ? lqp::utf8ToCp1252(text) : text);
        break;
    default: break;
    }
    list.push_back(e);
}

void Parser::finishArc(Entity& e) {
    // Clockwise angles are swapped, so the arc is drawn counter-clockwise from the start to the
    // end.
    if (d_.clockwiseAngles) std::swap(e.startAngle, e.endAngle);
    e.p[1] = onCircle(e.p[0], e.radius, e.startAngle);
    e.p[2] = onCircle(e.p[0], e.radius, e.endAngle);
}

void Parser::addVertex(Point p) {
    d_.vertices.push_back(p);
    bulges_.push_back(0);
}

// The vertices read since e.first become the entity's, with their bulges when any is not 0.
void Parser::keepVertices(Entity& e) {
    // Vertices are always appended at the end of d_.vertices, so the entity's vertices are the
    // ones from e.first to the end.
    e.count = std::uint32_t(d_.vertices.size() - e.first);
    // When every bulge is 0, nothing is appended and e.bulges keeps its default, so straight
    // polylines take no bulge storage.
    if (std::any_of(bulges_.begin(), bulges_.end(), [](double b) { return b != 0; })) {
        e.bulges = std::uint32_t(d_.bulges.size());
        for (double b : bulges_) d_.bulges.push_back(b);
    }
}

void Parser::polyline(Segmented<Entity>& list, Entity& e) {
    // Reads the POLYLINE header up to its first VERTEX or SEQEND. Only the closed bit and the
    // shared groups are used.
    while (advance() && g_.code != 0) {
        if (g_.code == 70 && g_.kind == ValueKind::Integer) e.closed = (g_.integer & 1) != 0;
        else common(e);
    }
    e.first = std::uint32_t(d_.vertices.size());
    bulges_.clear();
    // Each VERTEX record gives one vertex. A missing coordinate stays 0.
    while (atRecord(kVertex)) {
        Point v;
        double bulge = 0;
        while (advance() && g_.code != 0) {
            if (g_.code == 10) v.x = g_.real;
            if (g_.code == 20) v.y = g_.real;
            if (g_.code == 42) bulge = g_.real;
        }
        addVertex(v);
        bulges_.back() = bulge;
    }
    // Moves past SEQEND. Without it, the record that was found is left for the entity loop.
    if (atRecord(kSeqEnd)) advance();
    keepVertices(e);
    if (e.count > 0) list.push_back(e);  // a polyline without vertices draws nothing
}

// LWPOLYLINE: the vertices in the entity itself, each starting with its group 10 and
// followed by its 20 and its bulge (42).
void Parser::lwPolyline(Segmented<Entity>& list, Entity& e) {
    e.first = std::uint32_t(d_.vertices.size());
    bulges_.clear();
    while (advance() && g_.code != 0) {
        if (common(e)) continue;
        // A 20 or 42 that comes before any 10 has no vertex to go to and is dropped.
        const bool hasVertex = d_.vertices.size() > e.first;
        switch (g_.code) {
        case 70: if (g_.kind == ValueKind::Integer) e.closed = (g_.integer & 1) != 0; break;
        case 10: addVertex({g_.real, 0}); break;
        case 20: if (hasVertex) d_.vertices[d_.vertices.size() - 1].y = g_.real; break;
        case 42: if (hasVertex) bulges_.back() = g_.real; break;
        default: break;
        }
    }
    keepVertices(e);
    if (e.count > 0) list.push_back(e);
}

// ELLIPSE: centre (10, 20), end of the major axis relative to it (11, 21), axis ratio (40),
// start and end parameter (41, 42; a whole ellipse without them).
void Parser::ellipse(Segmented<Entity>& list, Entity& e) {
    // Defaults give a whole ellipse with ratio 1 (a circle), kept in radius. The angles are
    // parameters in radians here.
    e.radius = 1;
    e.startAngle = 0;
    e.endAngle = 2 * M_PI;
    while (advance() && g_.code != 0) {
        if (common(e)) continue;
        switch (g_.code) {
        case 10: e.p[0].x = g_.real; break;
        case 20: e.p[0].y = g_.real; break;
        case 11: e.p[1].x = g_.real; break;
        case 21: e.p[1].y = g_.real; break;
        case 40: e.radius = g_.real; break;
        case 41: e.startAngle = g_.real; break;
        case 42: e.endAngle = g_.real; break;
        default: break;
        }
    }
    list.push_back(e);
}

// SPLINE: degree (71), knots (40), weights (41), control points (10, 20), fit points (11, 21),
// closed flag (70 bit 1), flattened to the points of its curve when read.
void Parser::spline(Segmented<Entity>& list, Entity& e) {
    SplineDef s;
    while (advance() && g_.code != 0) {
        if (common(e) || takeSplineGroup(s, g_, 71, 41)) continue;
        if (g_.code == 70 && g_.kind == ValueKind::Integer) e.closed = (g_.integer & 1) != 0;
    }
    std::vector<Point> points;
    // A curve closes itself when it is meant to; only a polygon standing for it is closed here.
    if (flattenSpline(s, points)) e.closed = false;
    if (points.empty()) return;
    e.first = std::uint32_t(d_.vertices.size());
    for (Point p : points) d_.vertices.push_back(p);
    e.count = std::uint32_t(points.size());
    list.push_back(e);
}

// HATCH: the solid fill flag (70) and, after the loop count (91), the boundary loops.
void Parser::hatch(Segmented<Entity>& list, Entity& e) {
    HatchBoundary boundary;
    // Groups before the loop count (91) are the hatch's own. From there on the boundary takes them
    // until it refuses one, and the rest are After.
    enum { Before, Loops, After } where = Before;
    while (advance() && g_.code != 0) {
        if (where == Loops) {
            // A group the boundary refuses ends the loops and is then tried as a shared group in
            // the same pass.
            if (boundary.take(g_)) continue;
            where = After;
        }
        if (common(e)) continue;
        if (where == Before && g_.code == 70 && g_.kind == ValueKind::Integer) e.filled = (g_.integer & 1) != 0;
        if (where == Before && g_.code == 91) where = Loops;
    }
    boundary.finish(d_, e);
    if (e.count > 0) list.push_back(e);
}

int Parser::lineTypeIndex(int nameId) const {
    // BYBLOCK and BYLAYER are names for special line-type indexes. BYLAYER maps to kLineTypeUnset.
    if (nameId == kByBlock) return kLineTypeByBlock;
    if (nameId == kByLayer) return kLineTypeUnset;
    auto it = lineTypes_.find(nameId);
    return it == lineTypes_.end() ? kLineTypeNotFound : it->second;
}

int Parser::layerIndex(int nameId) const {
    auto it = layers_.find(nameId);
    return it == layers_.end() ? kNoLayer : it->second;
}

}  // namespace

Transform Transform::placement(Point at, double sx, double sy, double degrees) {
    Transform t;
    // An exact 0 rotation skips cos and sin, so the matrix is exactly {sx, 0, 0, sy} with no
    // rounding.
    if (degrees != 0) {
        const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
        t = {sx * c, sx * s, -sy * s, sy * c, at.x, at.y};
    } else {
        t = {sx, 0, 0, sy, at.x, at.y};
    }
    return t;
}

// The Parser lives only for this call, and its result is the first error or an empty DxfError.
DxfError parseSections(Input& in, Drawing& d) { return Parser(in, d).run(); }

}  // namespace lqdxf
