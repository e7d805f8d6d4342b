// The part library of a CAD program (Debian's librecad-data, some 1,300 drawings written by
// real programs): every drawing ezdxf reads is read here too, and the extents agree with
// ezdxf.bbox.extents within 1 % of the larger side. The test prints how many were read,
// how many agree, and every other drawing with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dxflib/DxfDrawing.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Root searched recursively for .dxf files; if it is not a directory, the test is skipped rather
// than failed.
const char* const kLibrary = "/usr/share/librecad";

// What ezdxf made of one drawing (one line of drawing_extents.py).
struct Reference {
    // Taken from the second tab-separated field of the script's output line; only "BOX" fills box,
    // and only "ERROR" moves the third field into detail.
    std::string status;  // BOX, EMPTY or ERROR
    lqdxf::Box box;
    std::string detail;  // the entity types measured, or ezdxf's error
};

// Writes the paths one per line to a list file, feeds it to drawing_extents.py on standard input
// and parses its standard output; each output line is path, status, values and detail separated by
// tabs, and the map is keyed by the path as printed, so a dropped or repeated path shows up as a
// size mismatch in the caller.
std::map<std::string, Reference> ezdxfExtents(const std::vector<std::string>& paths, const lqtest::TempDir& dir) {
    std::string list;
    for (const std::string& p : paths) list += p + "\n";
    lqtest::writeFile(dir.file("list"), list);
    const std::string script = lqtest::sourceDir() + "/tests/dxflib/drawing_extents.py";
    const auto r = lqtest::run("/usr/bin/python3 " + lqtest::shellQuote(script) + " < " +
                               lqtest::shellQuote(dir.file("list")) + " > " + lqtest::shellQuote(dir.file("out")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, Reference> refs;
    std::ifstream in(dir.file("out"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, values;
        Reference ref;
        std::getline(fields, path, '\t');
        std::getline(fields, ref.status, '\t');
        std::getline(fields, values, '\t');
        std::getline(fields, ref.detail);
        // For BOX the values field holds four numbers x0 y0 x1 y1; for ERROR it holds the message,
        // which replaces the detail.
        if (ref.status == "BOX") std::istringstream(values) >> ref.box.x0 >> ref.box.y0 >> ref.box.x1 >> ref.box.y1;
        if (ref.status == "ERROR") ref.detail = values;
        refs[path] = ref;
    }
    return refs;
}

// The largest distance between corresponding sides, as a share of the larger side of `ref`.
double disagreement(const lqdxf::Box& ours, const lqdxf::Box& ref) {
    // The floor of 1e-9 keeps the division finite for a reference box with no extent, such as a
    // single point; any difference then gives a huge share.
    const double side = std::max({ref.width(), ref.height(), 1e-9});
    // Example: reference (0,0)-(100,50) and ours (0,0)-(101,50) give side 100 and d 1, so 0.01,
    // which the caller still counts as agreeing.
    const double d = std::max({std::fabs(ours.x0 - ref.x0), std::fabs(ours.y0 - ref.y0), std::fabs(ours.x1 - ref.x1),
                               std::fabs(ours.y1 - ref.y1)});
    return d / side;
}

// The entity types among ezdxf's list ("ARC,MTEXT,...") that this reader steps over.
std::string notReadHere(const std::string& types) {
    static const std::set<std::string> kRead = {"POINT",  "LINE",     "POLYLINE", "LWPOLYLINE", "CIRCLE", "ARC",
                                                "TRACE",  "SOLID",    "3DFACE",   "INSERT",     "TEXT",   "ELLIPSE",
                                                "SPLINE", "HATCH"};
    std::string out;
    std::istringstream list(types);
    for (std::string t; std::getline(list, t, ',');)
        if (!kRead.count(t)) out += (out.empty() ? "" : ", ") + t;
    // Example: "ARC,MTEXT,DIMENSION" gives "MTEXT, DIMENSION"; a list holding only read types
    // gives "none".
    return out.empty() ? "none" : out;
}

std::string describe(const lqdxf::Box& b) {
    std::ostringstream s;
    s << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
    return s.str();
}

TEST(DxfLibrary, EveryDrawingEzdxfReadsIsReadAndItsExtentsAgree) {
    if (!fs::is_directory(kLibrary)) GTEST_SKIP() << kLibrary << " is missing: install librecad-data (scripts/setup-deps)";
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(kLibrary))
        if (entry.is_regular_file() && entry.path().extension() == ".dxf") paths.push_back(entry.path().string());
    // Sorting fixes the order of the printed report regardless of the order in which the directory
    // is walked.
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 1000u) << "librecad-data ships some 1,300 drawings";

    lqtest::TempDir dir;
    const std::map<std::string, Reference> refs = ezdxfExtents(paths, dir);
    // One reference per drawing; refs.at below relies on every path being present.
    ASSERT_EQ(refs.size(), paths.size());

    std::size_t read = 0, comparable = 0, agree = 0;
    std::ostringstream rest;
    for (const std::string& path : paths) {
        const Reference& ref = refs.at(path);
        lqdxf::Input in(path);
        lqdxf::Drawing d;
        const lqdxf::DxfError e = lqdxf::readDrawing(in, d);
        // Counted for every drawing, including those ezdxf cannot measure.
        const bool ok = e.reason == lqdxf::Reason::None;
        read += ok;
        const std::string name = fs::relative(path, kLibrary).string();
        // Drawings that ezdxf finds empty or fails on are not compared; they go into the report
        // with what this reader made of them.
        if (ref.status != "BOX") {
            rest << "  " << name << ": ezdxf " << (ref.status == "EMPTY" ? "finds nothing to measure" : ref.detail)
                 << "; here " << (ok ? "read" : lqdxf::errorText(lqdxf::lastErrorCode(e))) << "\n";
            continue;
        }
        ++comparable;
        // Any drawing that ezdxf measures must be read here: a failure fails the test and is also
        // listed.
        EXPECT_TRUE(ok) << name << " is read by ezdxf, not here: " << lqdxf::errorText(lqdxf::lastErrorCode(e));
        if (!ok) {
            rest << "  " << name << ": not read: " << lqdxf::errorText(lqdxf::lastErrorCode(e)) << "\n";
            continue;
        }
        // Compared on the drawing's inner box.
        const double off = disagreement(d.inner, ref.box);
        if (off <= 0.01) {
            ++agree;
            continue;
        }
        rest << "  " << name << ": extents " << describe(d.inner) << ", ezdxf " << describe(ref.box) << " ("
             << std::lround(off * 100) << " % of the larger side); types ezdxf measured that are not read here: "
             << notReadHere(ref.detail) << "\n";
    }
    // agree * 1000 / comparable is an integer per mille; dividing by 10.0 gives one decimal, e.g.
    // 1290 of 1300 gives 992, then 99.2. The max with 1 avoids dividing by zero when nothing is
    // comparable.
    std::cout << "librecad-data: " << paths.size() << " drawings, " << read << " read; ezdxf measures " << comparable
              << ", of which " << agree << " agree within 1 % of the larger side (" << agree * 1000 / std::max<std::size_t>(comparable, 1) / 10.0
              << " %)\nThe rest:\n"
              << rest.str();
    // Integer form of agree / comparable >= 0.99; with nothing comparable it passes.
    EXPECT_GE(agree * 100, comparable * 99) << "fewer than 99 % agree";
}

}  // namespace
