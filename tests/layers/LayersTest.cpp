// Dependencies point one way: every #include of the source tree and every link of the build's
// targets is checked against the layers (docs/architecture.md).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/layers/LayerCheck.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// One entry per line, so a failure prints the list readably and two lists compare as a single
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(Layers, TheProgramKeepsItsLayers) {
    const lqlayers::Manifest manifest = lqlayers::ReadManifest(fs::path(lqtest::binaryDir()) / "lq-targets.txt");
    // Guards against a missing or empty manifest: with no targets, files fall back to their top
    // folders and no link is checked, so the test could pass for the wrong reason.
    ASSERT_TRUE(manifest.folderOf.count("lqdib") && manifest.folderOf.count("lqlang")) << "no target manifest";
    const std::vector<std::string> violations = lqlayers::Violations(lqtest::sourceDir(), manifest, lqlayers::ProgramRules());
    EXPECT_TRUE(violations.empty()) << joined(violations);
}

// A small tree with one file of each kind of fault, and the legal uses beside them.
TEST(Layers, EveryKindOfWrongDirectionIsFound) {
    lqtest::TempDir tree;
    const auto file = [&](const std::string& path, const std::string& text) {
        fs::create_directories((tree.path() / path).parent_path());
        lqtest::writeFile(tree.file(path), text);
    };
    // The legal includes stand beside the faulty ones, so a false report would break the expected
    // list as surely as a missed one.
    file("platform/Dib.h", "#pragma once\n");
    file("lang/LQLang.h", "#include \"platform/Dib.h\"\n");
    file("model/LQValues.h", "#include \"lang/LQLang.h\"\n");
    file("model/LQValues.cpp", "#include \"model/LQValues.h\"\n");
    // The angle-bracket include is not matched by the include pattern and so is never judged.
    file("model/LQImage.h", "#include \"imaging/LQDib.h\"\n#include <QString>\n");
    file("model/LQImage.cpp", "#include \"model/LQImage.h\"\n#include \"printing/LQPrinters.h\"\n");
    file("imaging/LQDib.h", "#include \"model/LQValues.h\"\n  #  include \"model/LQImage.h\"\n");
    // imaging has no rule for tifflib at all, so even a listed interface header is refused.
    file("imaging/LQDib.cpp", "#include \"tifflib/Vellum32.h\"\n");
    file("rastervane/RVImport.cpp", "#include \"tifflib/Vellum32.h\"\n#include \"tifflib/TifReader.h\"\n");
    file("tifflib/Vellum32.h", "#include \"tifflib/Color.h\"\n");
    file("tifflib/TifReader.h", "#pragma once\n");
    // Color.h maps to color through color.cpp in the manifest, so it is judged as color, and
    // tifflib and rastervane may include it.
    file("tifflib/Color.h", "#include \"platform/Dib.h\"\n");
    file("tifflib/color.cpp", "#include \"tifflib/Color.h\"\n");
    // tifflib may not use rastervane, although rastervane's own header RVDib.h may use color.
    file("tifflib/TifReader.cpp", "#include \"rastervane/RVDib.h\"\n");
    file("rastervane/RVDib.h", "#include \"tifflib/Color.h\"\n");
    file("view/Vorlage.cpp", "#include \"model/LQImage.h\"\n#include \"printing/LQPrinters.h\"\n");
    // printing and view are siblings: this header's include of view is reported, and view's
    // include of printing is reported too.
    file("printing/LQPrinters.h", "#include \"model/LQValues.h\"\n#include \"view/Vorlage.h\"\n");
    file("view/Vorlage.h", "#pragma once\n");
    // capture may use model but neither view nor shell.
    file("capture/VfWGrab.cpp", "#include \"model/LQImage.h\"\n#include \"view/Vorlage.h\"\n#include \"shell/Main.h\"\n");
    // tests has no rule, so this file is never read.
    file("tests/imaging/LQDibTest.cpp", "#include \"shell/Main.h\"\n");
    file("shell/Main.h", "#include \"view/Vorlage.h\"\n#include \"printing/LQPrinters.h\"\n");
    // A folder starting with "build" is skipped, so this include, which would break the rules
    // elsewhere, is not reported.
    file("build-x/model/Stale.cpp", "#include \"shell/Main.h\"\n");
    // lqvalues sits in model/ but counts as values, so lqdib may link it while its link to lqmodel
    // is refused. The wrapped lqcolor link is allowed because tifflib may use color. The lqtiff
    // link from rastervane is refused. Qt6::Gui names no target, and lqtest lives under tests,
    // which has no rule.
    const lqlayers::Manifest manifest = lqlayers::ParseManifest(
        "target lqvalues model\nsource lqvalues model/LQValues.cpp\n"
        "target lqmodel model\nsource lqmodel model/LQImage.cpp\n"
        "target lqdib imaging\nsource lqdib imaging/LQDib.cpp\nlink lqdib lqvalues\nlink lqdib lqmodel\n"
        "target lqcolor tifflib\nsource lqcolor tifflib/color.cpp\n"
        "target lqtiff tifflib\nsource lqtiff tifflib/TifReader.cpp\nlink lqtiff $<LINK_LIBRARY:WHOLE_ARCHIVE,lqcolor>\n"
        "target rastervane rastervane\nsource rastervane rastervane/RVImport.cpp\nlink rastervane lqtiff\n"
        "link rastervane Qt6::Gui\n"
        "target lqtest tests/imaging\nsource lqtest tests/imaging/LQDibTest.cpp\nlink lqtest lqdib\n");

    // Kept in sorted order, as Violations returns it; the "target" lines sort between the
    // rastervane and tifflib lines.
    const std::vector<std::string> expected = {
        "capture/VfWGrab.cpp:2 includes view/Vorlage.h: capture may not use view",
        "capture/VfWGrab.cpp:3 includes shell/Main.h: capture may not use shell",
        "imaging/LQDib.cpp:1 includes tifflib/Vellum32.h: imaging may not use tifflib",
        "imaging/LQDib.h:2 includes model/LQImage.h: imaging may not use model",
        "model/LQImage.cpp:2 includes printing/LQPrinters.h: model may not use printing",
        "printing/LQPrinters.h:2 includes view/Vorlage.h: printing may not use view",
        "rastervane/RVImport.cpp:2 includes tifflib/TifReader.h: rastervane may use only the interface headers of tifflib",
        "target lqdib links lqmodel: imaging may not use model",
        "target rastervane links lqtiff: rastervane may not link tifflib (it is loaded at run time)",
        "tifflib/TifReader.cpp:1 includes rastervane/RVDib.h: tifflib may not use rastervane",
        "view/Vorlage.cpp:2 includes printing/LQPrinters.h: view may not use printing",
    };
    EXPECT_EQ(joined(expected), joined(lqlayers::Violations(tree.path(), manifest, lqlayers::ProgramRules())));
}

// The program and its libraries look for the project's shared libraries beside them and nowhere
// else: an empty run-path entry means the current folder, from which a planted library would load.
TEST(Layers, TheProgramsLibrariesAreFoundBesideItNeverInTheCurrentFolder) {
    const std::string build = lqtest::binaryDir();
    // Each file is dumped with readelf -d; a file with no run path at all is passed over.
    for (const char* file : {"bin/lumquil", "bin/lumquil-scan", "lib/liblqplatform.so", "lib/libVellum32.so", "lib/libQuadrant32.so"}) {
        SCOPED_TRACE(file);
        const auto dynamic = lqtest::run("readelf -d " + lqtest::shellQuote(build + "/" + file));
        ASSERT_EQ(dynamic.exitCode, 0) << dynamic.output;
        std::smatch m;
        // Matches an RPATH line or a RUNPATH line and takes the bracketed list in group 3. Only
        // the first match is examined.
        if (!std::regex_search(dynamic.output, m, std::regex(R"(R(UN)?PATH\)\s+Library r(un)?path: \[([^\]]*)\])"))) continue;
        const std::string path = m[3];
        std::stringstream entries(path);
        std::string entry;
        int count = 0;
        // Splitting on ':' turns an empty entry between two colons into an empty string, which
        // then fails the prefix test. A trailing colon yields no final entry, which is why it is
        // checked separately below.
        while (std::getline(entries, entry, ':')) {
            ++count;
            // rfind starting at position 0 only matches a prefix, so 0 means the entry begins with
            // $ORIGIN.
            EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << "run path " << path;
        }
        // An empty list or a trailing colon would also add the current folder.
        EXPECT_FALSE(path.empty() || path.back() == ':') << "run path " << path;
        EXPECT_GE(count, 1);
    }
}

}  // namespace
