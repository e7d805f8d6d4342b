// lumquil --export and --print run as a user runs them, without a display: every output type by
// its extension, checked by Pillow and poppler; every failure one line and a code other than 0.
// (Printing through CUPS: tests/printing/CupsTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// The program is run from the build tree's bin folder, so these tests check the binary just built.
std::string program() { return lqtest::binaryDir() + "/bin/lumquil"; }
// Every path that goes into a shell command passes through here, so one with spaces, such as the
// shipped template's, stays one word.
std::string sh(const std::string& s) { return lqtest::shellQuote(s); }

// Runs the program without a display; standard output and standard error apart.
struct Outcome {
    // Stays -1 only if no exit code is filled in; lumquil always sets it from the run's result.
    int code = -1;
    std::string out, err;
};
// Runs in a subshell with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed and
// LUMQUIL_LANG=en, so no display can be reached and messages come in English. Standard output and
// standard error go to two fixed files in dir that are read back afterwards. Each call overwrites
// the same two files, so an Outcome holds only the latest run.
Outcome lumquil(const std::string& args, const lqtest::TempDir& dir) {
    const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    const auto r = lqtest::run("(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LUMQUIL_LANG=en " + program() + " " +
                               args + " >" + sh(out) + " 2>" + sh(err) + ")");
    // Turns the file's bytes into a string as they are, with no decoding, so a test can search the
    // raw message text.
    const auto text = [](const std::string& path) {
        const std::vector<std::uint8_t> bytes = lqtest::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    return {r.exitCode, text(out), text(err)};
}

// Counts newline characters. A one-line message that ends in "\n" gives 1, and two messages give
// 2.
int lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// A layout made from a shipped template, its image areas filled with pictures made now.
class CommandLine : public testing::Test {
protected:
    // Makes three 900 × 600 pictures with ImageMagick, each seeded by its own number so they
    // differ. lqtemplate then fills the image areas of the shipped post card template with them
    // and writes the result to layout. An ASSERT in SetUp stops the test if either tool fails, and
    // shows that tool's output.
    void SetUp() override {
        for (int i = 1; i <= 3; ++i) {
            const std::string photo = dir.file("photo" + std::to_string(i) + ".jpg");
            const auto made = lqtest::run("/usr/bin/convert -size 900x600 -seed " + std::to_string(i) +
                                          " plasma:fractal -blur 0x4 " + sh(photo));
            ASSERT_EQ(made.exitCode, 0) << made.output;
            // The quoted paths pile up, each after a space, in the order lqtemplate receives them.
            photos += " " + sh(photo);
        }
        const auto filled = lqtest::run(lqtest::binaryDir() + "/bin/lqtemplate fill " +
                                        sh(lqtest::sourceDir() + "/data/Vorlagen/Postkarten/Postkarte mit vier Bildern.qts") +
                                        " " + sh(layout) + photos);
        ASSERT_EQ(filled.exitCode, 0) << filled.output;
    }
    // dir must be declared before layout: members are initialized in declaration order, and
    // layout's initializer calls dir.file.
    lqtest::TempDir dir;
    std::string layout = dir.file("karte.qlt");
    std::string photos;
};

TEST_F(CommandLine, ExportsEveryTypeByItsExtension) {
    // The post card is 15 × 10 cm: at 50 dpi 295 × 197 pixels.
    struct Case {
        const char* file;
        const char* format;
    } cases[] = {{"k.png", "PNG"}, {"k.bmp", "BMP"}, {"k.jpg", "JPEG"}, {"k.JPEG", "JPEG"}, {"k.tif", "TIFF"}, {"k.tiff", "TIFF"}};
    // Only the extension picks the type, and its case does not matter: k.JPEG gives JPEG just as
    // k.jpg does. The size shows rounding to the nearest pixel: 15 / 2.54 × 50 = 295.3 gives 295,
    // and 10 / 2.54 × 50 = 196.9 gives 197.
    for (const Case& c : cases) {
        const std::string out = dir.file(c.file);
        const Outcome r = lumquil("--export " + sh(layout) + " " + sh(out) + " --dpi 50", dir);
        EXPECT_EQ(r.code, 0) << c.file << ": " << r.err;
        // A successful export writes nothing to either stream.
        EXPECT_EQ(r.out + r.err, "") << c.file;
        const auto seen = lqtest::runPython("from PIL import Image\nim = Image.open(" + sh(out) +
                                            ")\nprint(im.format, im.size[0], im.size[1])\n");
        EXPECT_EQ(seen.output, std::string(c.format) + " 295 197\n") << c.file;
    }
}

TEST_F(CommandLine, APdfExportHasThePageSizeAndShowsWhatThePictureShows) {
    const std::string pdf = dir.file("k.pdf"), png = dir.file("k.png");
    ASSERT_EQ(lumquil("--export " + sh(layout) + " " + sh(pdf) + " --dpi 100", dir).code, 0);
    ASSERT_EQ(lumquil("--export " + sh(layout) + " " + sh(png) + " --dpi 100", dir).code, 0);
    // In PDF points, 15 / 2.54 × 72 = 425.2 gives 425, and 10 / 2.54 × 72 = 283.5 gives 283.
    const auto info = lqtest::run("pdfinfo " + sh(pdf));
    // 15 × 10 cm in the whole points a PDF page has.
    EXPECT_NE(info.output.find("Page size:       425 x 283 pts"), std::string::npos) << info.output;
    // The PDF drawn by poppler at the same resolution is the picture, but for the lossy
    // compression of the photos in the PDF.
    const auto raster = lqtest::run("pdftoppm -r 100 -x 0 -y 0 -W 591 -H 394 -png -singlefile " + sh(pdf) + " " +
                                    sh(dir.file("raster")));
    // At 100 dpi the PNG is 591 × 394 (590.6 and 393.7 rounded), so the -W and -H crop makes
    // poppler's page the same size for a pixel-by-pixel comparison.
    ASSERT_EQ(raster.exitCode, 0) << raster.output;
    // This is the peak signal-to-noise ratio over every colour channel of every pixel. max(1, …)
    // avoids dividing by zero when the two images are the same, giving 10·log10(255²·n) instead of
    // infinity. The limit of 35 dB allows a mean squared difference of about 65025 / 10^3.5 ≈ 20.6
    // per channel value.
    const auto psnr = lqtest::runPython(
        "from PIL import Image\nimport math\n"
        "a = Image.open(" + sh(png) + ").convert('RGB')\nb = Image.open(" + sh(dir.file("raster.png")) + ").convert('RGB')\n"
        "assert a.size == b.size, (a.size, b.size)\n"
        "d = [(p - q) ** 2 for x, y in zip(a.getdata(), b.getdata()) for p, q in zip(x, y)]\n"
        "print(10 * math.log10(255 ** 2 * len(d) / max(1, sum(d))))\n");
    ASSERT_EQ(psnr.exitCode, 0) << psnr.output;
    EXPECT_GE(std::stod(psnr.output), 35.0) << psnr.output;
}

// Each export is made at 40 dpi with the given options, and the files are compared byte for byte.
// --filter 4 must give exactly the default's file, while --filter 1, --antialias and --max-dpi 20
// (below the 40 asked for) must each change it.
TEST_F(CommandLine, ResamplingOptionsChangeThePicture) {
    const auto exported = [&](const std::string& name, const std::string& options) {
        const std::string out = dir.file(name);
        EXPECT_EQ(lumquil("--export " + sh(layout) + " " + sh(out) + " --dpi 40 " + options, dir).code, 0) << options;
        return lqtest::readFile(out);
    };
    const auto plain = exported("plain.bmp", "");
    EXPECT_EQ(plain, exported("bell.bmp", "--filter 4"));
    EXPECT_NE(plain, exported("box.bmp", "--filter 1"));
    EXPECT_NE(plain, exported("aa.bmp", "--antialias"));
    EXPECT_NE(plain, exported("limited.bmp", "--max-dpi 20"));
}

// The cases show the split of exit codes: 2 for a command line that is wrong, and 1 for a file or
// printer that cannot be used.
TEST_F(CommandLine, EveryFailureIsOneLineAndACodeOtherThanZero) {
    // A file with the .qlt extension but text content, so reading the layout fails and the message
    // must name the file.
    lqtest::writeFile(dir.file("notes.qlt"), std::string("not a layout"));
    const std::string out = sh(dir.file("out.png"));
    struct Case {
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"--export " + sh(dir.file("none.qlt")) + " " + out, 1, "No such file or directory"},
        {"--export " + sh(dir.file("notes.qlt")) + " " + out, 1, "notes.qlt"},
        {"--export " + sh(layout) + " " + sh(dir.file("out.xyz")), 2, "unknown output type"},
        {"--export " + sh(layout) + " /nonexistent/folder/out.png", 1, "/nonexistent/folder/out.png"},
        {"--export " + sh(layout) + " /nonexistent/folder/out.pdf", 1, "/nonexistent/folder/out.pdf"},
        {"--export " + sh(layout), 2, "--export needs LAYOUT.qlt OUT"},
        {"--export " + sh(layout) + " " + out + " --dpi 0", 2, "--dpi"},
        {"--export " + sh(layout) + " " + out + " --filter 8", 2, "--filter"},
        {"--export " + sh(layout) + " " + out + " --copies 2", 2, "belong to --print"},
        {"--export " + sh(layout) + " " + out + " --frobnicate", 2, "unknown option --frobnicate"},
        {"--print " + sh(layout) + " --fit sideways", 2, "--fit needs turn or asis"},
        {"--print " + sh(layout) + " --printer 'No Such Printer'", 1, "unknown printer No Such Printer"},
        {"--print " + sh(layout) + " --export " + sh(layout) + " " + out, 2, "either --export or --print"},
    };
    // Each failure must give the exact code, exactly one newline on standard error, the expected
    // words in that line, and nothing on standard output.
    const auto failsSaying = [&](const std::string& args, int code, const std::string& says) {
        const Outcome r = lumquil(args, dir);
        EXPECT_EQ(r.code, code) << args << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    };
    for (const Case& c : cases) failsSaying(c.args, c.code, c.says);
    // A photo of the layout is gone.
    std::filesystem::remove(dir.file("photo1.jpg"));
    failsSaying("--export " + sh(layout) + " " + out, 1, dir.file("photo1.jpg") + ": Can't open file");
    // No cases before this succeeded, so out.png was never written; the failed export must not
    // leave a partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
}

// A plain test rather than the fixture, since --help needs no layout. It must exit with 0 and list
// each option's spelling on standard output.
TEST(CommandLineHelp, TellsTheJobs) {
    const lqtest::TempDir dir;
    const Outcome r = lumquil("--help", dir);
    EXPECT_EQ(r.code, 0);
    for (const char* option : {"--export LAYOUT.qlt OUT", "--print LAYOUT.qlt", "--printer NAME", "--copies N", "--fit turn|asis",
                               "--filter 0..7", "--max-dpi N", "--dpi N", "--antialias"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
