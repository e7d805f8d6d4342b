// Reads a DXF drawing with the Quadrant32 reader (parse, resolve blocks, extents) N times;
// prints the best processor seconds of one read, then the model's entities counted by kind,
// one "KIND count" per line, for bench/dxf/bench.py to compare with the peers.
//   dxf-read-bench FILE.dxf RUNS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "dxflib/DxfDrawing.h"

namespace {

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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
    if (argc != 3) return 2;
    double best = 1e30;
    std::map<std::string, long> counts;
    for (int run = 0; run < std::max(1, std::atoi(argv[2])); ++run) {
        const double start = processorSeconds();
        lqdxf::Input in{std::string(argv[1])};
        lqdxf::Drawing drawing;
        if (!in.ok() || lqdxf::readDrawing(in, drawing).reason != lqdxf::Reason::None) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        best = std::min(best, processorSeconds() - start);
        counts.clear();
        for (const lqdxf::Entity& e : drawing.entities) ++counts[kindName(e.kind)];
    }
    std::printf("%.4f\n", best);
    for (const auto& [kind, n] : counts) std::printf("%s %ld\n", kind.c_str(), n);
    return 0;
}
