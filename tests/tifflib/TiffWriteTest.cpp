// Writing TIFF files and streams, page and tag operations, through the Vellum32 exports;
// libtiff's tools and Pillow judge what was written.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/LastError.h"
#include "tests/support/TestSupport.h"
#include "tests/tifflib/DibUtil.h"
#include "tifflib/Vellum32.h"

using lqtest::DibCopy;
using lqtest::LockedStream;
using lqtest::makeDib;
using lqtest::Rgb;

namespace {

// TIFF's PackBits compression code 32773 does not fit a signed short, so the constant carries the
// same 16-bit pattern as a negative value (32773 - 65536 = -32763), which the exports take in
// their short compression parameter.
constexpr short kPackBits = short(32773 - 65536);

// Holds every handle a test makes and frees them all when the object is destroyed; calling it
// returns its argument unchanged, so a call can be wrapped inline, and a null handle is passed
// through without being recorded.
struct Blocks {
    std::vector<HLQMEM> all;
    HLQMEM operator()(HLQMEM h) { if (h) all.push_back(h); return h; }
    ~Blocks() { for (HLQMEM h : all) lqMemFree(h); }
};

// A test image of the given depth: stripes, a diagonal and a block, so that every encoder
// meets runs and changes.
HLQMEM sample(int bits, int width = 157, int height = 61) {
    // The palette follows the depth: two entries at 1 bit, 16 at 4, 256 at 8, and none at 24 bits,
    // where the pixel function below returns the colour itself rather than an index.
    std::vector<std::uint32_t> table;
    if (bits == 1) table = {0x000000, 0xFFFFFF};
    for (int i = 0; bits == 4 && i < 16; ++i) table.push_back(std::uint32_t(i * 0x110000 + (15 - i) * 0x0011 + 0x4400));
    for (int i = 0; bits == 8 && i < 256; ++i) table.push_back(std::uint32_t(i << 16 | (255 - i) << 8 | (i * 7 & 255)));
    return makeDib(width, height, bits, table, [bits](int x, int y) -> std::uint32_t {
        // A pixel is "on" in diagonal bands of 9-by-5 cells, on the line x == y, and inside the
        // block 101..129 by 21..49; for example (0, 0) is on, while (10, 3) is off because 1 + 0
        // is not a multiple of 3.
        const bool on = (x / 9 + y / 5) % 3 == 0 || x == y || (x > 100 && x < 130 && y > 20 && y < 50);
        // Index 0 is black in the 1-bit palette, so "on" pixels come out black.
        if (bits == 1) return on ? 0 : 1;
        if (bits == 4) return std::uint32_t((x / 10 + y) % 16);
        if (bits == 8) return std::uint32_t((x * 3 + y * 5) % 256);
        // At 24 bits an "off" pixel's green is four times its row, so (10, 3) gives red 20, green
        // 12 and blue 13.
        return std::uint32_t((x * 2) << 16 | (on ? 255 : y * 4) << 8 | ((x + y) & 255));
    });
}

// Reads one page through the library's own reader and copies it, so the handle the reader returns
// can be freed at once; EXPECT rather than ASSERT reports a failed read with its path and page and
// lets the caller go on.
DibCopy readBack(const std::string& path, int page = 0) {
    HLQMEM dib = nullptr;
    EXPECT_EQ(readtiffiledib(path.c_str(), 0, 0, short(page), &dib, 0, nullptr, 0, nullptr), 1) << path << " page " << page;
    DibCopy copy(dib);
    lqMemFree(dib);
    return copy;
}

// Returns -1 when the sizes differ and otherwise the number of pixels whose colours differ, so 0
// means the two images match exactly.
int differences(const DibCopy& a, const DibCopy& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += !(a.color(x, y) == b.color(x, y));
    return n;
}

// tiffinfo -D reads every strip; libtiff's warnings and errors come out on standard error,
// which is all that is kept (lqtest::run sends the group's standard error to its pipe).
std::string libtiffComplaints(const std::string& path) {
    // Standard output is discarded inside the group, so an empty result means libtiff read every
    // strip without a warning or error.
    const auto r = lqtest::run("{ tiffinfo -D " + lqtest::shellQuote(path) + " >/dev/null; }");
    return r.output;
}

// Each test gets its own temporary folder, and keep_ frees every handle the test registered once
// the test ends.
class TiffWrite : public testing::Test {
protected:
    std::string file(const std::string& name) { return dir_.file(name); }
    lqtest::TempDir dir_;
    Blocks keep_;
};

TEST_F(TiffWrite, EveryDepthAndCompressionReadsRightEverywhere) {
    struct Case { int bits; short compression; const char* name; };
    std::vector<Case> cases;
    // Four depths times three general compressions give 12 cases; the three CCITT codes (2, 3 and
    // 4) apply only to 1-bit images, making 15 in all.
    for (int bits : {1, 4, 8, 24})
        for (auto [code, name] : {std::pair<short, const char*>{1, "none"}, {5, "lzw"}, {kPackBits, "packbits"}})
            cases.push_back({bits, code, name});
    for (auto [code, name] : {std::pair<short, const char*>{2, "mh"}, {3, "g3"}, {4, "g4"}}) cases.push_back({1, code, name});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + c.name);
        HLQMEM src = keep_(sample(c.bits));
        // The DIB's bytes are copied before writing so the check below can prove the writer did
        // not alter its input.
        const std::vector<std::uint8_t> before = DibCopy(src).bytes();
        const std::string path = file(std::to_string(c.bits) + c.name + ".tif");
        ASSERT_EQ(writetiffiledib(path.c_str(), c.compression, short(c.bits), 0, src, 0, nullptr, 0, nullptr), 1);
        EXPECT_EQ(DibCopy(src).bytes(), before);  // the caller's DIB is left alone
        // Each file is judged three ways: libtiff must read it silently, Pillow must decode the
        // same pixels, and the library's own reader must return the same depth and pixels.
        EXPECT_EQ(libtiffComplaints(path), "");
        const DibCopy source(src);
        const auto pillow = lqtest::pillowPages(path);
        ASSERT_EQ(pillow.size(), 1u);
        EXPECT_EQ(lqtest::countDifferences(source, pillow[0]), 0);
        const DibCopy back = readBack(path);
        EXPECT_EQ(back.bits(), c.bits);
        EXPECT_EQ(differences(back, source), 0);
        // The stream form writes the same bytes.
        LockedStream s;
        ASSERT_EQ(writetiffiledibstream(s.addressRef(), s.lengthRef(), c.compression, short(c.bits), 0, src, 0, nullptr, 0, nullptr), 1);
        EXPECT_EQ(s.bytes(), lqtest::readFile(path));
    }
}

TEST_F(TiffWrite, WideAndLargeGeometry) {
    // A 1-bit row of alternating pixels is the worst case of every CCITT code; 70,000 pixels
    // need a LONG ImageWidth.
    HLQMEM wide = keep_(makeDib(70000, 3, 1, {0, 0xFFFFFF}, [](int x, int y) { return std::uint32_t((x + y) & 1); }));
    // Each CCITT code, LZW and PackBits is tried on the same 70,000-pixel checkerboard.
    for (short code : {short(2), short(3), short(4), short(5), kPackBits}) {
        const std::string path = file("wide" + std::to_string(code) + ".tif");
        ASSERT_EQ(writetiffiledib(path.c_str(), code, 1, 0, wide, 0, nullptr, 0, nullptr), 1) << code;
        EXPECT_EQ(libtiffComplaints(path), "") << code;
        EXPECT_NE(lqtest::run("tiffinfo " + path).output.find("Image Width: 70000"), std::string::npos);
        EXPECT_EQ(differences(readBack(path), DibCopy(wide)), 0) << code;
    }
    // 300 x 300 at 8 bits: 12 strips of 25 rows; one row: one strip, offsets inline.
    const std::string grid = file("grid.tif");
    ASSERT_EQ(writetiffiledib(grid.c_str(), 1, 8, 0, keep_(sample(8, 300, 300)), 0, nullptr, 0, nullptr), 1);
    short count = 0;
    std::int32_t value = 0;
    void* data = nullptr;
    // Tag 278 is RowsPerStrip; 300 rows at 25 rows a strip make 12 strips, which tiffinfo's strip
    // list must confirm.
    ASSERT_EQ(readtag(grid.c_str(), 0, 278, &count, &value, &data), 1);
    EXPECT_EQ(value, 25);
    const auto info = lqtest::run("tiffinfo -s " + grid).output;
    EXPECT_NE(info.find("12 Strips:"), std::string::npos) << info;
    const std::string line = file("line.tif");
    ASSERT_EQ(writetiffiledib(line.c_str(), 1, 24, 0, keep_(sample(24, 40, 1)), 0, nullptr, 0, nullptr), 1);
    // Tag 273 is StripOffsets; a count of 1 shows the single-row image was written as one strip.
    ASSERT_EQ(readtag(line.c_str(), 0, 273, &count, &value, &data), 1);
    EXPECT_EQ(count, 1);
}

TEST_F(TiffWrite, LzwOnRandomBytesFillsTheTableAndReadsInLibtiff) {
    // A fixed seed makes the noise the same on every run; 1024 x 400 random bytes give LZW few
    // repeats, so its code table fills and must be reset many times within the strip data.
    std::mt19937 rng(7);
    HLQMEM noise = keep_(makeDib(1024, 400, 8, std::vector<std::uint32_t>(256, 0), [&](int, int) { return rng() & 255; }));
    {
        // The palette was passed as all zeros; writing grey i into entry i (entries begin after
        // the 40-byte header, four bytes each) gives every index its own colour, so a wrongly
        // decoded index shows up as a pixel difference.
        lqp::MemLock lock(noise);
        for (int i = 0; i < 256; ++i) lock.data()[40 + 4 * i] = lock.data()[41 + 4 * i] = lock.data()[42 + 4 * i] = std::uint8_t(i);
    }
    const std::string path = file("noise.tif");
    ASSERT_EQ(writetiffiledib(path.c_str(), 5, 8, 0, noise, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(libtiffComplaints(path), "");
    const auto pillow = lqtest::pillowPages(path);
    ASSERT_EQ(pillow.size(), 1u);
    EXPECT_EQ(lqtest::countDifferences(DibCopy(noise), pillow[0]), 0);
    EXPECT_EQ(differences(readBack(path), DibCopy(noise)), 0);
}

TEST_F(TiffWrite, AppendToABigEndianFileFromTiffcp) {
    const std::string src = file("src.tif"), be = file("be.tif");
    // Pillow makes the first page, then tiffcp -B rewrites it big-endian with LZW, giving a file
    // in a byte order and layout the library did not write itself.
    ASSERT_EQ(lqtest::runPython("from PIL import Image\nImage.radial_gradient('L').resize((64, 48)).convert('RGB').save('" + src + "')\n").exitCode, 0);
    ASSERT_EQ(lqtest::run("tiffcp -B -c lzw " + src + " " + be).exitCode, 0);
    // Append flag 1 adds each page after the existing ones; the 1-bit page uses G4 (4) and the
    // others LZW (5).
    for (int bits : {24, 1, 8})
        ASSERT_EQ(writetiffiledib(be.c_str(), bits == 1 ? 4 : 5, short(bits), 1, keep_(sample(bits)), 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(libtiffComplaints(be), "");
    // The first byte 'M' shows the file is still big-endian after the appends.
    EXPECT_EQ(lqtest::readFile(be)[0], 'M');
    const auto pillow = lqtest::pillowPages(be);
    // Pillow's page 0 is the original gradient, so the appended pages are checked at indexes 1 to
    // 3.
    ASSERT_EQ(pillow.size(), 4u);
    EXPECT_EQ(lqtest::countDifferences(DibCopy(keep_(sample(24))), pillow[1]), 0);
    EXPECT_EQ(lqtest::countDifferences(DibCopy(keep_(sample(1))), pillow[2]), 0);
    EXPECT_EQ(lqtest::countDifferences(DibCopy(keep_(sample(8))), pillow[3]), 0);
    // A file that is no TIFF is not appended to.
    lqtest::writeFile(file("text.tif"), std::string("plain text, not an image"));
    EXPECT_EQ(writetiffiledib(file("text.tif").c_str(), 1, 8, 1, keep_(sample(8)), 0, nullptr, 0, nullptr), -1);
    // 24 is the length of the text written, so a refused append leaves the file as it was.
    EXPECT_EQ(lqtest::readFile(file("text.tif")).size(), 24u);
}

// Three pages A, B, C in distinct colours.
HLQMEM flat(std::uint32_t rgb) { return makeDib(20, 10, 24, {}, [rgb](int, int) { return rgb; }); }
// kD is used only for pages inserted later, so it cannot be mistaken for any of the three original
// pages.
const std::uint32_t kA = 0xFF0000, kB = 0x00FF00, kC = 0x0000FF, kD = 0x808080;

// Takes the first pixel's three bytes of each page Pillow decodes and packs them as 0xRRGGBB,
// which is enough because every flat page has a single colour.
std::vector<std::uint32_t> pageColours(const std::string& path) {
    std::vector<std::uint32_t> out;
    for (const auto& page : lqtest::pillowPages(path)) out.push_back(std::uint32_t(page[0] << 16 | page[1] << 8 | page[2]));
    return out;
}

class TiffPages : public TiffWrite {
protected:
    // Files in the folder other than Pillow's page dumps.
    int tiffFiles() const {
        int n = 0;
        // Pillow's page dumps end in .rgb, so only other files count; a count of 1 after a pack or
        // a failed write means no temporary file was left beside the TIFF.
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) n += e.path().extension() != ".rgb";
        return n;
    }
    std::string threePages() {
        const std::string path = file("abc.tif");
        // The file is removed first because the writes below append; the first append into a
        // missing file creates it.
        std::filesystem::remove(path);
        for (std::uint32_t c : {kA, kB, kC})
            EXPECT_EQ(writetiffiledib(path.c_str(), 5, 24, 1, keep_(flat(c)), 0, nullptr, 0, nullptr), 1);
        return path;
    }
};

TEST_F(TiffPages, MoveSwapDelete) {
    using V = std::vector<std::uint32_t>;
    std::string p = threePages();
    ASSERT_EQ(pageColours(p), (V{kA, kB, kC}));
    // Traced from the results: movepage puts the page at the third argument in front of the page
    // at the second, so moving page 2 before page 0 turns A, B, C into C, A, B.
    ASSERT_EQ(movepage(p.c_str(), 0, 2), 1);
    EXPECT_EQ(pageColours(p), (V{kC, kA, kB}));
    p = threePages();
    ASSERT_EQ(movepage(p.c_str(), 1, 0), 1);  // A already stands in front of B
    EXPECT_EQ(pageColours(p), (V{kA, kB, kC}));
    ASSERT_EQ(swappages(p.c_str(), 0, 1), 1);  // adjacent
    EXPECT_EQ(pageColours(p), (V{kB, kA, kC}));
    ASSERT_EQ(swappages(p.c_str(), 2, 0), 1);
    EXPECT_EQ(pageColours(p), (V{kC, kA, kB}));
    // Deleting page 1 of C, A, B leaves C, B, and getinfo then counts 2 pages, so deleted pages
    // drop out of the numbering.
    ASSERT_EQ(deletepage(p.c_str(), 1), 1);
    EXPECT_EQ(pageColours(p), (V{kC, kB}));
    std::int32_t w, h, reserved;
    short comp, pages = 0, bpp;
    ASSERT_EQ(getinfo(p.c_str(), 0, &w, &h, &comp, &reserved, &pages, &bpp), 1);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(libtiffComplaints(p), "");
    // Refusals leave the file as it was.
    const auto bytes = lqtest::readFile(p);
    // Each call is invalid: a page swapped with itself, a target of 5 beyond the pages, and page 2
    // when only pages 0 and 1 remain.
    EXPECT_EQ(swappages(p.c_str(), 1, 1), -1);
    EXPECT_EQ(movepage(p.c_str(), 0, 5), -1);
    EXPECT_EQ(deletepage(p.c_str(), 2), -1);
    EXPECT_EQ(lqtest::readFile(p), bytes);
    // Files whose IFDs do not begin with NewSubfileType (Pillow writes none) are not rearranged.
    const std::string foreign = file("foreign.tif");
    ASSERT_EQ(lqtest::runPython("from PIL import Image\nImage.new('RGB', (8, 8), 'red').save('" + foreign +
                                "', save_all=True, append_images=[Image.new('RGB', (8, 8), 'blue')])\n").exitCode, 0);
    const auto foreignBytes = lqtest::readFile(foreign);
    // The error is cleared first so the code checked afterwards can only come from this call.
    lqSetLastError(0);
    EXPECT_EQ(swappages(foreign.c_str(), 0, 1), -1);
    EXPECT_EQ(lqGetLastError(), vellum::kErrNotOwnLayout);
    EXPECT_EQ(lqtest::readFile(foreign), foreignBytes);
}

TEST_F(TiffPages, PackRewritesWithoutDeletedPages) {
    using V = std::vector<std::uint32_t>;
    const std::string p = threePages();
    // Nothing is deleted yet, so the size taken after this call is that of the full three-page
    // file.
    ASSERT_EQ(packtiff(p.c_str(), 0, nullptr), 1);  // nothing deleted: untouched
    const auto whole = lqtest::readFile(p);
    ASSERT_EQ(deletepage(p.c_str(), 1), 1);
    ASSERT_EQ(writetagstring(p.c_str(), 0, 305, "packed along"), 1);
    // After page 1 is deleted the pack rewrites the file without it, so the result must be shorter
    // and hold A and C only.
    ASSERT_EQ(packtiff(p.c_str(), 0, nullptr), 1);
    EXPECT_LT(lqtest::readFile(p).size(), whole.size());
    EXPECT_EQ(pageColours(p), (V{kA, kC}));
    EXPECT_EQ(libtiffComplaints(p), "");
    const auto packed = lqtest::readFile(p);
    // A second pack has nothing to remove, so the bytes must stay identical.
    ASSERT_EQ(packtiff(p.c_str(), 0, nullptr), 1);
    EXPECT_EQ(lqtest::readFile(p), packed);
    EXPECT_EQ(tiffFiles(), 1);  // no temporary file left
}

// A file whose every page is deleted has nothing a TIFF could be packed into: the pack is
// refused, file and stream alike, and the file stays as it was.
TEST_F(TiffPages, PackWithEveryPageDeletedIsRefused) {
    const std::string p = threePages();
    // Pages are deleted from the highest index down because deleted pages leave the numbering:
    // deleting page 0 first would leave no page 2 to delete.
    for (int page : {2, 1, 0}) ASSERT_EQ(deletepage(p.c_str(), short(page)), 1);
    const auto bytes = lqtest::readFile(p);
    lqSetLastError(0);
    EXPECT_EQ(packtiff(p.c_str(), 0, nullptr), -1);
    EXPECT_EQ(lqGetLastError(), vellum::kErrNoPage);
    EXPECT_EQ(lqtest::readFile(p), bytes);
    EXPECT_EQ(tiffFiles(), 1);
    // The stream starts as a copy of the same bytes; a refused pack must neither move the block
    // nor change its contents.
    LockedStream s(bytes);
    void* address = s.address();
    lqSetLastError(0);
    EXPECT_EQ(packtiffstream(s.addressRef(), s.lengthRef(), 0, nullptr), -1);
    EXPECT_EQ(lqGetLastError(), vellum::kErrNoPage);
    EXPECT_EQ(s.address(), address);
    EXPECT_EQ(s.bytes(), bytes);
}

// Pillow writes a page with Exif, GPS and Interoperability directories, a SubIFDs pointer and
// a private tag of type IFD, in either byte order; a page of ours is appended and deleted so
// that the pack rewrites the file. The directories come along with their entries (libtiff
// reads them, Pillow reads the same values back); the other pointers, whose targets a pack
// does not copy, are left out.
TEST_F(TiffPages, PackCopiesExifDirectoriesAndDropsOtherPointers) {
    // The script prints the page count, tag 271, whether tags 330 and 50000 exist, then the Exif,
    // GPS and Interoperability entries, so the text before and after the pack can be compared
    // whole.
    const std::string show =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "x = im.getexif()\n"
        "print(im.n_frames, im.tag_v2.get(271), 330 in im.tag_v2, 50000 in im.tag_v2)\n"
        "print(sorted((k, v) for k, v in x.get_ifd(0x8769).items() if k != 40965))\n"  // 40965's value is an offset
        "print(sorted(x.get_ifd(0x8825).items()), sorted(x.get_ifd(0xA005).items()))\n";
    for (const char* mode : {"RGB", "I;16B"}) {  // Pillow writes I;16B pages big-endian
        SCOPED_TRACE(mode);
        const std::string p = file("exif.tif");
        // Tag 254 makes the page begin with NewSubfileType, which rearranging requires; 330 is
        // SubIFDs and 50000 is given type 13 (IFD), the two pointers the pack must drop.
        const auto made = lqtest::runPython(
            "from PIL import Image, TiffImagePlugin\n"
            "R = TiffImagePlugin.IFDRational\n"
            "ifd = TiffImagePlugin.ImageFileDirectory_v2()\n"
            "ifd[254] = 0\n"
            "ifd[271] = 'CameraMaker'\n"
            "ifd[330] = 8\n"
            "ifd[50000] = 8\n"
            "ifd.tagtype[50000] = 13\n"
            "ifd[34665] = {36867: '2024:01:02 03:04:05', 33434: R(1, 250), 34855: 400, 37386: R(35, 1), 40965: {1: 'R98'}}\n"
            "ifd[34853] = {0: b'\\2\\2\\0\\0', 1: 'N', 2: (R(52), R(30), R(0)), 6: R(12, 1)}\n"
            "Image.new('" + std::string(mode) + "', (20, 10), 65535 if '" + mode + "' != 'RGB' else 'white').save('" + p +
            "', tiffinfo=ifd)\n");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        lqtest::writeFile(file("show.py"), show);
        const std::string showCommand = "/usr/bin/python3 " + lqtest::shellQuote(file("show.py")) + " ";
        const auto before = lqtest::run(showCommand + p);
        ASSERT_EQ(before.exitCode, 0) << before.output;
        // R(1, 250) prints as 0.004, so this confirms Pillow wrote one page carrying the maker,
        // both pointers and the Exif entries.
        ASSERT_NE(before.output.find("1 CameraMaker True True\n[(33434, 0.004), (34855, 400)"), std::string::npos) << before.output;
        // A page is appended and then deleted so the pack has something to remove and must rewrite
        // the file rather than leave it untouched.
        ASSERT_EQ(writetiffiledib(p.c_str(), 5, 24, 1, keep_(flat(kA)), 0, nullptr, 0, nullptr), 1);
        ASSERT_EQ(deletepage(p.c_str(), 1), 1);
        ASSERT_EQ(packtiff(p.c_str(), 0, nullptr), 1);
        // libtiff names the Interoperability pointer inside Exif, which it does not know (in the
        // source as well), and nothing else.
        EXPECT_EQ(libtiffComplaints(p), "TIFFReadCustomDirectory: Warning, Unknown field with tag 40965 (0xa005) encountered.\n");
        const auto after = lqtest::run(showCommand + p);
        EXPECT_EQ(after.exitCode, 0);
        std::string expected = before.output;
        // "True True" is 9 characters; only tags 330 and 50000 may go, so every other line,
        // including the page count of 1, must match what Pillow printed before.
        expected.replace(expected.find("True True"), 9, "False False");
        EXPECT_EQ(after.output, expected);
        EXPECT_EQ(tiffFiles(), 2);  // the file and show.py
        // Removing the script lets the next mode's check again count only the TIFF and a fresh
        // show.py.
        std::filesystem::remove(file("show.py"));
    }
}

TEST_F(TiffPages, InterruptedPackLeavesTheFileUnchanged) {
    std::string p = file("big.tif");
    // Three 300 x 200 pages without compression hold 180,000 pixel bytes each.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(writetiffiledib(p.c_str(), 1, 24, 1, keep_(sample(24, 300, 200)), 0, nullptr, 0, nullptr), 1);
    ASSERT_EQ(deletepage(p.c_str(), 0), 1);
    const auto before = lqtest::readFile(p);
    // The file-size limit makes the temporary file's writes fail half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Two of the three pages remain after the deletion, so the copy needs about two thirds of the
    // file's size and a limit of one third makes it fail part way.
    small.rlim_cur = before.size() / 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    lqSetLastError(0);
    const short r = packtiff(p.c_str(), 0, nullptr);
    const std::uint32_t reason = lqGetLastError();
    // The limit is restored at once, before any check, so the reads below and later tests run
    // without it.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(reason, vellum::kErrWrite);
    EXPECT_EQ(lqtest::readFile(p), before);
    EXPECT_EQ(tiffFiles(), 1);
}

TEST_F(TiffPages, InsertAndReplace) {
    using V = std::vector<std::uint32_t>;
    const std::string p = threePages();
    // The fourth argument is the page index: inserting at 1 puts D between A and B.
    ASSERT_EQ(writetiffiledibpage(p.c_str(), 5, 24, 1, keep_(flat(kD)), 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(pageColours(p), (V{kA, kD, kB, kC}));
    // Replacing page 2 (B) with A, here without compression (1), keeps the page count at 4.
    ASSERT_EQ(writetiffiledibpagereplace(p.c_str(), 1, 24, 2, keep_(flat(kA)), 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(pageColours(p), (V{kA, kD, kA, kC}));
    // Inserting at the page count (4) appends.
    ASSERT_EQ(writetiffiledibpage(p.c_str(), 5, 24, 4, keep_(flat(kB)), 0, nullptr, 0, nullptr), 1);  // at the end
    EXPECT_EQ(pageColours(p), (V{kA, kD, kA, kC, kB}));
    const auto bytes = lqtest::readFile(p);
    // With five pages, insert positions run from 0 to 5 and replace positions from 0 to 4, so 6,
    // -1 and 5 are each out of range.
    EXPECT_EQ(writetiffiledibpage(p.c_str(), 5, 24, 6, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(writetiffiledibpage(p.c_str(), 5, 24, -1, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(writetiffiledibpagereplace(p.c_str(), 5, 24, 5, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(lqtest::readFile(p), bytes);  // refused before anything was written
    // Into a file that does not exist: a refusal makes no file, insert at 0 makes the file.
    const std::string missing = file("missing.tif");
    // A file that does not exist has no pages, so only insert at 0 is in range.
    EXPECT_EQ(writetiffiledibpage(missing.c_str(), 5, 24, 1, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(writetiffiledibpage(missing.c_str(), 5, 24, -1, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(writetiffiledibpagereplace(missing.c_str(), 5, 24, 0, keep_(flat(kB)), 0, nullptr, 0, nullptr), -1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    ASSERT_EQ(writetiffiledibpage(missing.c_str(), 5, 24, 0, keep_(flat(kB)), 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(pageColours(missing), (V{kB}));
}

TEST_F(TiffPages, StreamPagesAndWrites) {
    using V = std::vector<std::uint32_t>;
    LockedStream s;
    // Calls that may grow the stream take address and length by reference so they can hand back a
    // new block and length; move and delete below take them by value.
    for (std::uint32_t c : {kA, kB, kC})
        ASSERT_EQ(writetiffiledibstream(s.addressRef(), s.lengthRef(), 5, 24, 1, keep_(flat(c)), 0, nullptr, 0, nullptr), 1);
    // The block behind the stream is sized in whole multiples of 0x40000 bytes.
    EXPECT_EQ(lqMemSize(lqMemHandleOf(s.address())) % 0x40000, 0u);
    // Moving page 2 before page 0 gives C, A, B; deleting page 2 leaves C, A, which the pack then
    // makes final.
    ASSERT_EQ(movepagestream(s.address(), s.length(), 0, 2), 1);
    ASSERT_EQ(deletepagestream(s.address(), s.length(), 2), 1);
    ASSERT_EQ(packtiffstream(s.addressRef(), s.lengthRef(), 0, nullptr), 1);
    lqtest::writeFile(file("s.tif"), s.bytes());
    EXPECT_EQ(pageColours(file("s.tif")), (V{kC, kA}));
    // Append flag 0 writes from the start again and reports the new, shorter length.
    const std::uint32_t longer = s.length();
    // Append flag 0 writes one 16 x 4 1-bit page without compression from the start of the block.
    ASSERT_EQ(writetiffiledibstream(s.addressRef(), s.lengthRef(), 1, 1, 0, keep_(sample(1, 16, 4)), 0, nullptr, 0, nullptr), 1);
    EXPECT_LT(s.length(), longer);
    lqtest::writeFile(file("one.tif"), s.bytes());
    EXPECT_EQ(lqtest::pillowPages(file("one.tif")).size(), 1u);
    // A failed write leaves address, length and content as they were.
    void* address = s.address();
    const std::uint32_t length = s.length();
    const auto content = s.bytes();
    HLQMEM broken = keep_(lqMemAlloc(10));
    // A 10-byte block is no valid DIB, and page 9 is out of range for the one-page stream, so both
    // calls fail.
    EXPECT_EQ(writetiffiledibstream(s.addressRef(), s.lengthRef(), 5, 8, 1, broken, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(writetiffiledibpagestream(s.addressRef(), s.lengthRef(), 5, 8, 9, keep_(sample(8)), 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(s.address(), address);
    EXPECT_EQ(s.length(), length);
    EXPECT_EQ(s.bytes(), content);
}

// Returning 0 from this callback makes a write stop; the tests below see that as -1 with
// kErrCancelled.
short cancelNow(std::int32_t, std::int32_t) { return 0; }

TEST_F(TiffPages, CancelledWriteFails) {
    const std::string p = file("cancel.tif");
    lqSetLastError(0);
    EXPECT_EQ(writetiffiledib(p.c_str(), 5, 24, 0, keep_(sample(24, 300, 300)), 0, cancelNow, 0, nullptr), -1);
    EXPECT_EQ(lqGetLastError(), vellum::kErrCancelled);
    EXPECT_FALSE(std::filesystem::exists(p));  // the file the call began is removed
    // A write that replaces a file keeps the old one until the new one is whole.
    ASSERT_EQ(writetiffiledib(p.c_str(), 1, 8, 0, keep_(sample(8)), 0, nullptr, 0, nullptr), 1);
    const auto before = lqtest::readFile(p);
    EXPECT_EQ(writetiffiledib(p.c_str(), 5, 24, 0, keep_(sample(24, 300, 300)), 0, cancelNow, 0, nullptr), -1);
    EXPECT_EQ(lqtest::readFile(p), before);
    // Any file named after the target plus a dot counts as a temporary file left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("cancel.tif.")) << "left behind: " << e.path();
}

TEST_F(TiffPages, TagRoundTrips) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string p = file("tags.tif");
        // The file from the previous iteration is removed so the write starts afresh.
        std::filesystem::remove(p);
        ASSERT_EQ(writetiffiledib(p.c_str(), 5, 24, 0, keep_(sample(24)), 0, nullptr, 0, nullptr), 1);
        if (big) {
            // tiffcp -B makes a big-endian copy, so every tag call below is checked in both byte
            // orders.
            ASSERT_EQ(lqtest::run("tiffcp -B " + p + " " + file("be.tif")).exitCode, 0);
            p = file("be.tif");
        }
        // Tag 296 is ResolutionUnit and 282 XResolution; tiffinfo must then show 118 beside the
        // YResolution of 300 the writer set, in pixels per centimetre.
        ASSERT_EQ(writetag(p.c_str(), 0, 296, 3), 1);   // centimetres
        ASSERT_EQ(writetag(p.c_str(), 0, 282, 118), 1);
        ASSERT_EQ(writetagstring(p.c_str(), 0, 305, "Short"), 1);
        const auto info = lqtest::run("tiffinfo " + p).output;
        EXPECT_NE(info.find("Resolution: 118, 300 pixels/cm"), std::string::npos) << info;
        EXPECT_NE(info.find("Software: Short"), std::string::npos) << info;
        short count = 0;
        std::int32_t value = 0;
        void* text = nullptr;
        ASSERT_EQ(readtag(p.c_str(), 0, 305, &count, &value, &text), 1);
        // The Software entry holds 17 bytes, so "Short" is followed by NULs up to byte 16.
        EXPECT_EQ(count, 17);
        EXPECT_STREQ(static_cast<const char*>(text), "Short");
        EXPECT_EQ(static_cast<const char*>(text)[16], 0);
        // The text comes back in a locked library block, which the caller unlocks and frees
        // through its handle.
        HLQMEM h = lqMemHandleOf(text);
        lqMemUnlock(h);
        lqMemFree(h);
        ASSERT_EQ(readtag(p.c_str(), 0, 257, &count, &value, &text), 1);
        // Tag 257 is ImageLength, and 61 is sample's default height.
        EXPECT_EQ(value, 61);
        // Tag 999 is absent: reading it fails and sets count to -1, and writetag does not add it.
        EXPECT_EQ(readtag(p.c_str(), 0, 999, &count, &value, &text), -1);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(writetag(p.c_str(), 0, 999, 1), -1);
        // A text longer than the entry is cut and still ends in NUL.
        ASSERT_EQ(writetagstring(p.c_str(), 0, 305, "A text much longer than seventeen"), 1);
        // 16 characters fit before the closing NUL in the 17-byte entry, so the text ends at
        // "long".
        EXPECT_NE(lqtest::run("tiffinfo " + p).output.find("Software: A text much long\n"), std::string::npos);
    }
}

// Entries whose data would lie past the end are refused; nothing grows or changes.
TEST_F(TiffPages, TagDataOutsideTheFileIsRefused) {
    const std::string p = file("outside.tif");
    ASSERT_EQ(writetiffiledib(p.c_str(), 1, 8, 0, keep_(sample(8, 16, 4)), 0, nullptr, 0, nullptr), 1);
    auto bytes = lqtest::readFile(p);
    const std::uint8_t software[] = {0x31, 0x01, 0x02, 0x00, 0x11, 0x00, 0x00, 0x00};
    const std::uint8_t xres[] = {0x1A, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00};
    // std::search takes the first match of each pattern; the ASSERT stops the test if a pattern is
    // missing, before any byte is patched.
    for (const auto& entry : {std::vector<std::uint8_t>(software, software + 8), std::vector<std::uint8_t>(xres, xres + 8)}) {
        const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
        ASSERT_NE(at, bytes.end());
        at[8] = 0xF0;  // the offset now points far past the end
        at[11] = 0x7F;
    }
    lqtest::writeFile(p, bytes);
    // File and stream calls alike must refuse, leaving every byte as patched.
    EXPECT_EQ(writetagstring(p.c_str(), 0, 305, "grown"), -1);
    EXPECT_EQ(writetag(p.c_str(), 0, 282, 10), -1);
    EXPECT_EQ(lqtest::readFile(p), bytes);
    LockedStream s(bytes);
    EXPECT_EQ(writetagstringstream(s.address(), s.length(), 0, 305, "grown"), -1);
    EXPECT_EQ(writetagstream(s.address(), s.length(), 0, 282, 10), -1);
    EXPECT_EQ(s.bytes(), bytes);
}

std::vector<std::string> gTags;
// Each reported entry becomes "tag:count:text" when data is given, read as a NUL-terminated
// string, and "tag:count:value" otherwise; user must come back as the 42 passed in.
void collect(std::int32_t tag, std::int32_t count, std::int32_t value, const void* data, std::int32_t user) {
    EXPECT_EQ(user, 42);
    gTags.push_back(std::to_string(tag) + ":" + std::to_string(count) + ":" +
                    (data ? std::string(static_cast<const char*>(data)) : std::to_string(value)));
}

TEST_F(TiffPages, ReturnTagsListsEntries) {
    const std::string p = file("list.tif");
    ASSERT_EQ(writetiffiledib(p.c_str(), 4, 1, 0, keep_(sample(1)), 0, nullptr, 0, nullptr), 1);
    gTags.clear();
    ASSERT_EQ(returntags(p.c_str(), 0, 42, collect), 1);
    // Entries are expected in ascending tag order; 259:1:4 is G4, and 278:1:61 puts all 61 rows in
    // one strip, matching the single offset of 273.
    const std::vector<std::string> want = {"254:1:0", "256:1:157", "257:1:61", "258:1:1", "259:1:4", "262:1:0",
                                           "273:1:8", "277:1:1", "278:1:61", "279:1:" , "282:1:", "283:1:",
                                           "296:1:2", "305:17:Lumquil Vellum32"};
    ASSERT_EQ(gTags.size(), want.size());
    // rfind at position 0 is a prefix test, so entries such as "279:1:" accept any value after the
    // colon.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gTags[i].rfind(want[i], 0), 0u) << gTags[i];
    const auto bytes = lqtest::readFile(p);
    LockedStream s(bytes);
    gTags.clear();
    ASSERT_EQ(returntagsstream(s.address(), s.length(), 0, 42, collect), 1);
    EXPECT_EQ(gTags.size(), want.size());
    // The file has only page 0, so asking for page 1 fails.
    EXPECT_EQ(returntags(p.c_str(), 1, 42, collect), -1);
}

}  // namespace
