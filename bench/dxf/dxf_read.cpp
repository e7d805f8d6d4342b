// Reads a DXF drawing with the Quadrant32 reader (parse, resolve blocks, extents) N times,
// then counts the model's entities by kind.
//   dxf-read-bench FILE.dxf RUNS
#include <string>

#include "bench/dxf/ReadTiming.h"
#include "dxflib/DxfDrawing.h"

namespace {

const char* kindName(lqdxf::EntityKind k) {
    switch (k) {
    case lqdxf::EntityKind::Point: return "POINT";
    case lqdxf::EntityKind::Line: return "LINE";
    case lqdxf::EntityKind::Polyline: return "POLYLINE";
    case lqdxf::EntityKind::Circle: return "CIRCLE";
    case lqdxf::EntityKind::Arc: return "ARC";
    case lqdxf::EntityKind::Trace: return "TRACE";
    case lqdxf::EntityKind::Face: return "3DFACE";
    case lqdxf::EntityKind::Solid: return "SOLID";
    case lqdxf::EntityKind::Insert: return "INSERT";
    case lqdxf::EntityKind::Text: return "TEXT";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    return timeReads(argc, argv, [](const char* path, EntityCounts& counts) {
        lqdxf::Input in{std::string(path)};
        lqdxf::Drawing drawing;
        if (!in.ok() || lqdxf::readDrawing(in, drawing).reason != lqdxf::Reason::None) return false;
        for (const lqdxf::Entity& e : drawing.entities) ++counts[kindName(e.kind)];
        return true;
    });
}
