// Starts the built program as a user would.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "tests/support/TestSupport.h"

namespace {

// The program in folders of its own: it reads its configuration and seeds its data folder at
// start, and must never touch the user's.
std::string program() {
    static lqtest::TempDir home;
    const std::string h = lqtest::shellQuote(home.path().string());
    return "XDG_CONFIG_HOME=" + h + "/config XDG_DATA_HOME=" + h + "/data XDG_CACHE_HOME=" + h + "/cache " +
           lqtest::binaryDir() + "/bin/lumquil";
}

TEST(Program, VersionAndHelpAnswerWithoutADisplay) {
    const auto version = lqtest::run("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + program() + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.output.find("lumquil "), std::string::npos);
    EXPECT_NE(version.output.find("Lumenquiltworks 98"), std::string::npos);
    const auto help = lqtest::run("env -u DISPLAY " + program() + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--lang"), std::string::npos);
}

TEST(Program, StartsShowsItsWindowAndQuits) {
    for (const char* lang : {"de", "en"}) {
        const auto r = lqtest::run("QT_QPA_PLATFORM=offscreen " + program() + " --lang " + lang + " --quit-after 200");
        EXPECT_EQ(r.exitCode, 0) << lang << ": " << r.output;
    }
}

// Layouts named on the command line (the first ".qlt" in any case is taken) do not keep the
// program from starting, nor do other files.
TEST(Program, StartsWithFilesOnTheCommandLine) {
    const auto r = lqtest::run("QT_QPA_PLATFORM=offscreen " + program() +
                               " /tmp/erstes.qlt /tmp/ZWEITES.QLT foto.jpg --quit-after 200");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(Program, WithoutCatalogItReportsAndEndsWithFailure) {
    const auto r = lqtest::run("LUMQUIL_NONINTERACTIVE=1 QT_QPA_PLATFORM=offscreen " + program() +
                               " --lang /nonexistent/none.lang --quit-after 0");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("Could not find the required program file LQLANG.DLL in the program directory.\n"
                            "Try to reinstall or contact your local software dealer."),
              std::string::npos)
        << r.output;
}

// A first start (fresh folders: the data folder is seeded, no configuration) reads no image
// file: the window shows without touching pixels on disk. strace lists every file the program
// and its helpers open; the shipped templates among them show that the list is complete.
TEST(Program, AFirstStartOpensNoImageFile) {
    lqtest::TempDir home;
    const std::string h = lqtest::shellQuote(home.path().string());
    const std::string log = (home.path() / "opened.log").string();
    // LeakSanitizer cannot stop a process that strace already traces.
    const auto r = lqtest::run("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" QT_QPA_PLATFORM=offscreen HOME=" + h +
                               " XDG_CONFIG_HOME=" + h + "/config XDG_DATA_HOME=" + h + "/data XDG_CACHE_HOME=" + h +
                               "/cache strace -f -qq -e trace=open,openat,openat2 -o " + lqtest::shellQuote(log) + " " +
                               lqtest::binaryDir() + "/bin/lumquil --quit-after 300");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(log);
    const std::regex opened(R"re(open(?:at2?)?\((?:[^,]+, )?"([^"]*)".*\) = \d+)re");
    const std::regex image(R"(\.(jpe?g|png|tiff?|bmp|gif|webp|svgz?|ico|xpm|pnm|ppm|pgm|dxf)$)", std::regex::icase);
    std::set<std::string> images;
    int templates = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, opened)) continue;
        const std::string path = m[1];
        if (std::regex_search(path, image)) images.insert(path);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".qts") == 0) ++templates;
    }
    EXPECT_GT(templates, 0) << "strace saw no template opened: the list of opened files is not complete";
    std::string list;
    for (const std::string& path : images) list += "\n  " + path;
    EXPECT_TRUE(images.empty()) << "image files opened at start:" << list;
}

}  // namespace
