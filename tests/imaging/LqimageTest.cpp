/*
 * Runs the built lqimage program as a child process on files in a temporary directory and checks
 * its exit status and captured text output. Input pictures come from the rvtest pattern and PPM
 * writer, or from Pillow through rvtest::python, and results are decoded again with Pillow and
 * compared pixel for pixel. The tests cover the info line, round trips through each writable
 * format, GIF output of images with few colours, one-line failure messages and usage, formats
 * known by extension only, and how the message language catalog is chosen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/rastervane/RVTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Every test builds its command line by appending a command and arguments to this path.
std::string lqimage() { return lqtest::binaryDir() + "/bin/lqimage"; }

TEST(Lqimage, InfoAndConvert) {
    lqtest::TempDir dir;
    const std::string src = dir.file("src.ppm");
    const rvtest::Rgb image = rvtest::pattern(600, 300);
    rvtest::writePpm(src, image);
    // Pillow turns the PPM into the PNG, so the tool reads a file from an encoder other than its
    // own.
    rvtest::python("Image.open('" + src + "').save('" + dir.file("a.png") + "')");

    auto r = lqtest::run(lqimage() + " info " + dir.file("a.png"));
    EXPECT_EQ(r.exitCode, 0);
    // The sizes match 300 pixels per inch: 600 / 300 = 2 in = 5.08 cm, and 300 / 300 = 1 in = 2.54
    // cm.
    EXPECT_EQ(r.output, dir.file("a.png") + ": PNG 600x300 24 bits 5.08x2.54 cm\n");

    // Every writable format from a PNG, then back to PNG.
    for (const char* ext : {".bmp", ".pcx", ".tga", ".png"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir.file(std::string("b") + ext);
        r = lqtest::run(lqimage() + " convert " + dir.file("a.png") + " " + out);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // A successful convert prints nothing.
        EXPECT_EQ(r.output, "");
        const std::string back = dir.file(std::string("back") + ext + ".png");
        ASSERT_EQ(lqtest::run(lqimage() + " convert " + out + " " + back).exitCode, 0);
        // Each format must be lossless here: the file converted back to PNG equals the original
        // pattern exactly.
        EXPECT_EQ(rvtest::pillowDecode(back), image);
    }
    r = lqtest::run(lqimage() + " convert " + dir.file("a.png") + " " + dir.file("c.tiff"));
    EXPECT_EQ(r.exitCode, 0);
    // A .tiff target still exits 0, but the file goes to the name with ".jpg" appended and the
    // tool prints that name.
    EXPECT_EQ(r.output, dir.file("c.tiff") + ".jpg\n");  // the name actually written
}

// Images of 2, 16 and 256 colours (palette PNGs, which the image object holds at 24 bits, and
// a true-colour PNG of 16 colours) become GIF files of exactly their colours.
TEST(Lqimage, ConvertToGifKeepsImagesOfAFewColoursExact) {
    lqtest::TempDir dir;
    // The fixed seed 13 gives the same colours on every run. The assert makes the script fail
    // unless every chosen colour appears in the picture, so each file holds exactly its distinct
    // colours. Files are saved as mode plus count, e.g. P16.png, the names the loop below expects.
    rvtest::python("import random\n"
                   "rng = random.Random(13)\n"
                   "for n, mode in [(2, 'P'), (16, 'P'), (256, 'P'), (16, 'RGB')]:\n"
                   "    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(n)]\n"
                   "    indices = [(x * 7 + y * 61) % n for y in range(37) for x in range(61)]\n"
                   "    im = Image.new(mode, (61, 37))\n"
                   "    if mode == 'P':\n"
                   "        im.putpalette([c for rgb in colours for c in rgb])\n"
                   "        im.putdata(indices)\n"
                   "    else:\n"
                   "        im.putdata([colours[i] for i in indices])\n"
                   "    assert len(im.convert('RGB').getcolors(1 << 24)) == len(set(colours))\n"
                   "    im.save('" + dir.file("") + "%s%d.png' % (mode, n))\n");
    std::vector<std::string> sources, gifs;
    for (const char* name : {"P2", "P16", "P256", "RGB16"}) {
        sources.push_back(dir.file(std::string(name) + ".png"));
        gifs.push_back(dir.file(std::string(name) + ".gif"));
        const auto r = lqtest::run(lqimage() + " convert " + sources.back() + " " + gifs.back());
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    const std::vector<rvtest::Rgb> png = rvtest::pillowDecodeAll(sources), gif = rvtest::pillowDecodeAll(gifs);
    for (std::size_t i = 0; i < gifs.size(); ++i) {
        // An empty decode would make the equality below pass trivially.
        ASSERT_GT(png[i].width, 0) << sources[i];
        // Exact equality: a GIF made from at most 256 colours must keep them all, with no
        // reduction or dithering.
        EXPECT_EQ(gif[i], png[i]) << gifs[i];
    }
}

TEST(Lqimage, FailuresExitNonZeroWithOneLine) {
    lqtest::TempDir dir;
    lqtest::writeFile(dir.file("bad.bmp"), std::string("BM not really"));
    struct Case { std::string args; int status; std::string output; };
    const Case cases[] = {
        {"info " + dir.file("missing.png"), 1, "lqimage: " + dir.file("missing.png") + ": Can't open file "},
        {"convert " + dir.file("missing.png") + " " + dir.file("x.bmp"), 1, "lqimage: " + dir.file("missing.png") + ": Input filename isn't valid\n"},
        {"convert " + dir.file("bad.bmp") + " " + dir.file("x.png"), 1, "lqimage: " + dir.file("bad.bmp") + ": BMP: file ends inside its header\n"},
        {"convert onlyone", 2, "lqimage: usage: lqimage convert IN OUT\n"},
        {"info", 2, "lqimage: usage: lqimage info FILE...\n"},
        {"frobnicate", 2, "lqimage: unknown command frobnicate (commands: info, convert, effect, resize, resize-part; lqimage --help)\n"},
        {"--lang", 2, "lqimage: --lang needs a language code or a catalog file\n"},
        {"--lang en", 2, "lqimage: a command must follow --lang en (lqimage --help)\n"},
        {"--lang " + dir.file("none.lang") + " info x", 2, "lqimage: no language catalog for " + dir.file("none.lang") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = lqtest::run(lqimage() + " " + c.args);
        EXPECT_EQ(r.exitCode, c.status);
        // rfind(text, 0) == 0 is a prefix test. The first case ends in "Can't open file " so any
        // system reason may follow it.
        EXPECT_EQ(r.output.rfind(c.output, 0), 0u) << r.output;
        // Each failure prints exactly one line, whatever follows the expected prefix.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    // The whole usage only when asked for it, or when there is nothing else to say.
    auto r = lqtest::run("(" + lqimage() + " --help 2>/dev/null)");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.rfind("usage: lqimage [--lang CODE|FILE] COMMAND ...\n  lqimage info FILE...\n", 0), 0u) << r.output;
    // "2>&1 >/dev/null" sends stderr to the capture and stdout to nowhere, so the usage printed
    // for a bare call must come on stderr, with status 2.
    r = lqtest::run("(" + lqimage() + " 2>&1 >/dev/null)");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output.rfind("usage: lqimage [--lang CODE|FILE] COMMAND ...\n", 0), 0u) << r.output;
}

// The formats the image object reads by extension alone, which file information by content
// does not know: info reports them as convert reads them.
TEST(Lqimage, InfoOnOwnAndRawVideoFormats) {
    lqtest::TempDir dir;
    rvtest::writePpm(dir.file("src.ppm"), rvtest::pattern(600, 300));
    rvtest::python("Image.open('" + dir.file("src.ppm") + "').save('" + dir.file("a.png") + "')");
    // Converting to .qjg gives info a file in the program's own format to report.
    ASSERT_EQ(lqtest::run(lqimage() + " convert " + dir.file("a.png") + " " + dir.file("a.qjg")).exitCode, 0);
    // 3 * 512 * 512 bytes fill exactly the three 512 x 512 planes the short-file message names.
    // The 1000-byte file below is far shorter.
    lqtest::writeFile(dir.file("frame.cvp"), std::string(3 * 512 * 512, '\x40'));
    lqtest::writeFile(dir.file("short.cvp"), std::string(1000, '\x40'));

    auto r = lqtest::run(lqimage() + " info " + dir.file("a.qjg") + " " + dir.file("frame.cvp"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, dir.file("a.qjg") + ": QJG 600x300 24 bits 5.08x2.54 cm\n" +
                        dir.file("frame.cvp") + ": CVP 484x661 24 bits 4.10x5.60 cm\n");
    r = lqtest::run(lqimage() + " info " + dir.file("short.cvp"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "lqimage: " + dir.file("short.cvp") + ": CVP: the file is shorter than its three 512 x 512 planes\n");
}

// Messages built from language texts come from the catalog chosen as the program chooses it
// (--lang, else $LUMQUIL_LANG, else German); without any catalog the tool still works and
// still names a reason.
TEST(Lqimage, MessagesComeFromTheLanguageCatalog) {
    lqtest::TempDir dir;
    rvtest::writePpm(dir.file("src.ppm"), rvtest::pattern(20, 10));
    rvtest::python("Image.open('" + dir.file("src.ppm") + "').save('" + dir.file("a.png") + "')");
    ASSERT_EQ(lqtest::run(lqimage() + " convert " + dir.file("a.png") + " " + dir.file("good.qjg")).exitCode, 0);
    // The bytes of a valid .qjg written by the tool itself, searched next for the stored password
    // hash.
    std::vector<std::uint8_t> bytes = lqtest::readFile(dir.file("good.qjg"));
    const std::string hash = "/xMQZcLxfSbOA";   // the hash of the program's own password
    const auto at = std::search(bytes.begin(), bytes.end(), hash.begin(), hash.end());
    ASSERT_NE(at, bytes.end());
    // The hash has 13 characters. The first two (the crypt salt) are kept and the other 11 are
    // overwritten, so the file carries a well-formed hash of some other password.
    std::fill(at + 2, at + 13, std::uint8_t('A'));
    const std::string wrong = dir.file("wrong-hash.qjg"), empty = dir.file("empty.qjg");
    lqtest::writeFile(wrong, bytes);
    lqtest::writeFile(empty, std::string());

    // "env -u" removes LUMQUIL_LANG, so only --lang or the German default can choose the catalog.
    const std::string plain = "env -u LUMQUIL_LANG " + lqimage();
    // The variable names a catalog file that does not exist, so no catalog loads at all.
    const std::string noCatalog = "env LUMQUIL_LANG=" + dir.file("none.lang") + " " + lqimage();
    struct Case { std::string command; int status; std::string output; };
    // In order: --lang en, the variable set to en, the German default, then an empty file in both
    // languages, and with no catalog a generic reason. The last case shows info still works: 20 /
    // 300 in = 0.17 cm, 10 / 300 in = 0.08 cm.
    const Case cases[] = {
        {plain + " --lang en convert " + wrong + " x.png", 1, "lqimage: " + wrong + ": is protected by a password\n"},
        {"LUMQUIL_LANG=en " + lqimage() + " info " + wrong, 1, "lqimage: " + wrong + ": is protected by a password\n"},
        {plain + " convert " + wrong + " x.png", 1, "lqimage: " + wrong + ": ist durch ein Kennwort geschützt\n"},
        {plain + " --lang en info " + empty, 1, "lqimage: " + empty + ": The file " + empty + " is empty.\n"},
        {plain + " convert " + empty + " x.png", 1, "lqimage: " + empty + ": Die Datei " + empty + " ist leer.\n"},
        {noCatalog + " convert " + wrong + " x.png", 1, "lqimage: " + wrong + ": cannot be read\n"},
        {noCatalog + " info " + dir.file("good.qjg"), 0, dir.file("good.qjg") + ": QJG 20x10 24 bits 0.17x0.08 cm\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = lqtest::run(c.command);
        EXPECT_EQ(r.exitCode, c.status);
        // Unlike the failure test above, the whole output must match exactly.
        EXPECT_EQ(r.output, c.output);
    }
}

}  // namespace
