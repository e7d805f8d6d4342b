// Strips read where they lie: rows taken straight from a file's map or a stream's block, files
// that another process shortens while they are read, and the SIGBUS handler's manners towards
// the rest of the program. Links the codec itself (lqtiff), so each death test that needs a
// process without the handler re-runs the binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/LastError.h"
#include "tests/support/TestSupport.h"
#include "tests/tifflib/DibUtil.h"
#include "tests/tifflib/TiffBuilder.h"
#include "tifflib/TifRows.h"
#include "tifflib/Vellum32.h"

using lqtest::DibCopy;
using lqtest::Rgb;
using B = lqtest::TiffBuilder;

namespace {

struct Read {
    short result = 0;
    std::uint32_t reason = 0;
    std::vector<std::uint8_t> dib;
};

Read readFile(const std::string& path, LqProgressProc progress = nullptr, std::int32_t user = 0) {
    HLQMEM dib = nullptr;
    lqSetLastError(0);
    Read r;
    r.result = readtiffiledib(path.c_str(), 0, 0, 0, &dib, user, progress, 0, nullptr);
    r.reason = lqGetLastError();
    if (dib) {
        r.dib = DibCopy(dib).bytes();
        lqMemFree(dib);
    }
    return r;
}

Read readStream(const std::vector<std::uint8_t>& bytes) {
    lqtest::LockedStream s(bytes);
    HLQMEM dib = nullptr;
    Read r;
    r.result = readtiffiledibstream(s.address(), s.length(), 0, 0, 0, &dib, 0, nullptr, 0, nullptr);
    r.reason = lqGetLastError();
    if (dib) {
        r.dib = DibCopy(dib).bytes();
        lqMemFree(dib);
    }
    return r;
}

// An uncompressed RGB page whose pixel rows are the last bytes of the file and end on a page
// boundary, so that a read past a row's end would leave the file's map.
std::vector<std::uint8_t> rgbAtPageEnd(int w, int h, const std::vector<std::uint8_t>& rgb) {
    auto build = [&](std::uint32_t offset) {
        B t;
        t.page().tag(256, B::Long, {std::uint32_t(w)}).tag(257, B::Long, {std::uint32_t(h)})
            .tag(258, B::Short, {8, 8, 8}).tag(259, B::Short, {1}).tag(262, B::Short, {2})
            .tag(273, B::Long, {offset}).tag(277, B::Short, {3}).tag(278, B::Long, {std::uint32_t(h)});
        return t.bytes();
    };
    const std::size_t head = build(0).size(), page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t total = (head + rgb.size() + page - 1) / page * page;
    std::vector<std::uint8_t> file = build(std::uint32_t(total - rgb.size()));
    file.resize(total - rgb.size(), 0);
    file.insert(file.end(), rgb.begin(), rgb.end());
    return file;
}

// Rows of every width around the converter's vector steps (21 pixels, 5 pixels) come out
// right, from a file's map and from a stream, with nothing read past the data.
TEST(InPlaceRead, RowsAtTheEndOfTheData) {
    lqtest::TempDir dir;
    for (int w : {1, 5, 6, 20, 21, 22, 23, 42, 43, 64, 333}) {
        SCOPED_TRACE(w);
        const int h = 3;
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {std::uint8_t(i), std::uint8_t(i * 7 + 1), std::uint8_t(200 - i)});
        const std::vector<std::uint8_t> file = rgbAtPageEnd(w, h, rgb);
        ASSERT_EQ(file.size() % std::size_t(::sysconf(_SC_PAGESIZE)), 0u);
        lqtest::writeFile(dir.file("t.tif"), file);
        const Read fromFile = readFile(dir.file("t.tif")), fromStream = readStream(file);
        ASSERT_EQ(fromFile.result, 1) << fromFile.reason;
        EXPECT_EQ(fromStream.dib, fromFile.dib);
        const DibCopy d(fromFile.dib);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y * w + x) * 3;
                ASSERT_EQ(d.color(x, y), (Rgb{rgb[i], rgb[i + 1], rgb[i + 2]})) << x << "," << y;
            }
    }
}

// The red-blue swap against its definition, for every length up to a few vector steps, in
// both directions of use (file row into DIB row and back); no byte past the row is written.
TEST(InPlaceRead, RedBlueSwapAtEveryLength) {
    for (std::uint32_t w = 0; w <= 140; ++w) {
        std::vector<std::uint8_t> src(3 * w), dst(3 * w + 64, 0xA5);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 37 + 11);
        vellum::swapRedBlue(src.data(), dst.data(), w);
        for (std::uint32_t x = 0; x < w; ++x) {
            ASSERT_EQ(dst[3 * x], src[3 * x + 2]) << w << " " << x;
            ASSERT_EQ(dst[3 * x + 1], src[3 * x + 1]) << w << " " << x;
            ASSERT_EQ(dst[3 * x + 2], src[3 * x]) << w << " " << x;
        }
        for (std::size_t i = 3 * w; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xA5) << w << " wrote past the row";
    }
}

// A file of each compression, big enough that rows are still to be read after the first
// progress report, made by tiffcp from a Pillow picture.
std::string makeFile(const lqtest::TempDir& dir, const std::string& options, const std::string& name) {
    const std::string src = dir.file(name + ".src.tif"), out = dir.file(name);
    const bool bilevel = options == "-c g4";
    auto made = lqtest::runPython("from PIL import Image\nim = Image.effect_noise((400, 300), 60)\n" +
                                  std::string(bilevel ? "im = im.convert('1')\n" : "im = Image.merge('RGB', (im, im.rotate(90), im))\n") +
                                  "im.save('" + src + "')\n");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(lqtest::run("tiffcp " + options + " " + src + " " + out).exitCode, 0);
    return out;
}

// The file a progress callback shortens to nothing, named by its user value.
std::vector<std::string> gShortened;
short shortenAtFirstReport(std::int32_t, std::int32_t user) {
    std::filesystem::resize_file(gShortened[std::size_t(user)], 0);
    return 1;
}

struct Compression { const char* options; const char* name; };
constexpr Compression kCompressions[] = {
    {"-c none", "none.tif"}, {"-c packbits", "packbits.tif"}, {"-c lzw:2", "lzw.tif"}, {"-c g4", "g4.tif"}};

// Another process shortening the file while its rows are read: the rows past the new end
// cannot be read, and the read fails with reason 2, as a file cut short does, instead of the
// process ending. The library reads the next file as before.
TEST(InPlaceRead, FileShortenedWhileReadFailsCleanly) {
    lqtest::TempDir dir;
    for (const Compression& c : kCompressions) {
        SCOPED_TRACE(c.options);
        const std::string path = makeFile(dir, c.options, c.name);
        const std::vector<std::uint8_t> whole = lqtest::readFile(path);
        ASSERT_EQ(readFile(path).result, 1);
        gShortened = {path};
        const Read r = readFile(path, shortenAtFirstReport, 0);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.reason, vellum::kErrRead);
        EXPECT_TRUE(r.dib.empty());
        lqtest::writeFile(path, whole);
        const Read again = readFile(path);
        ASSERT_EQ(again.result, 1) << again.reason;
        EXPECT_EQ(again.dib, readStream(whole).dib);
    }
}

// Threads reading at once: each failed read ends in its own thread's call, and a thread whose
// file stays whole is not disturbed.
TEST(InPlaceRead, ThreadsShortenedAtOnce) {
    lqtest::TempDir dir;
    const std::string source = makeFile(dir, "-c none", "none.tif");
    const std::vector<std::uint8_t> whole = lqtest::readFile(source);
    const std::vector<std::uint8_t> expected = readStream(whole).dib;
    ASSERT_FALSE(expected.empty());
    constexpr int kThreads = 6;
    gShortened.clear();
    for (int i = 0; i < kThreads; ++i) {
        gShortened.push_back(dir.file("t" + std::to_string(i) + ".tif"));
        lqtest::writeFile(gShortened.back(), whole);
    }
    std::vector<Read> results(kThreads);
    std::vector<std::thread> threads;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < kThreads; ++i) {
            lqtest::writeFile(gShortened[std::size_t(i)], whole);
            // Even threads have their file shortened; odd ones read it whole.
            threads.emplace_back([&, i] {
                results[std::size_t(i)] = readFile(gShortened[std::size_t(i)], i % 2 ? nullptr : shortenAtFirstReport, i);
            });
        }
        for (std::thread& t : threads) t.join();
        threads.clear();
        for (int i = 0; i < kThreads; ++i) {
            if (i % 2) {
                EXPECT_EQ(results[std::size_t(i)].result, 1) << i;
                EXPECT_EQ(results[std::size_t(i)].dib, expected) << i;
            } else {
                EXPECT_EQ(results[std::size_t(i)].result, -1) << i;
                EXPECT_EQ(results[std::size_t(i)].reason, vellum::kErrRead) << i;
            }
        }
    }
}

// A SIGBUS of the program's own: a read of a mapped file that was shortened.
void foreignBusError(const std::string& path) {
    lqtest::writeFile(path, std::vector<std::uint8_t>(2 * std::size_t(::sysconf(_SC_PAGESIZE)), 1));
    const int fd = ::open(path.c_str(), O_RDONLY);
    auto* p = static_cast<volatile std::uint8_t*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
    std::filesystem::resize_file(path, 0);
    std::printf("%d\n", p[4096]);
}

std::atomic<int> gOwnHandlerCalls{0};
void ownHandler(int) { _exit(40 + gOwnHandlerCalls.fetch_add(1)); }

void install(void (*handler)(int)) {
    struct sigaction a {};
    a.sa_handler = handler;
    sigemptyset(&a.sa_mask);
    sigaction(SIGBUS, &a, nullptr);
}

class InPlaceReadDeathTest : public testing::Test {
protected:
    // A process of its own for every statement: the handler is installed once per process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    lqtest::TempDir dir_;
};

// Shortens `tif` while it is read, then makes it whole again: whether that read failed with
// reason 2 and the whole file then reads again.
bool shortenedReadFailsCleanly(const std::string& tif) {
    const std::vector<std::uint8_t> whole = lqtest::readFile(tif);
    gShortened = {tif};
    const Read r = readFile(tif, shortenAtFirstReport, 0);
    lqtest::writeFile(tif, whole);
    return r.result == -1 && r.reason == vellum::kErrRead && readFile(tif).result == 1;
}

// After the library has read a file in place, a SIGBUS that is none of its reads does what it
// did before: a fault of the program's own ends the process as the default does, or reaches
// the handler the program had; a signal sent to the process (raise, kill) ends it by default
// and stays ignored where it was ignored, the library's reads still guarded afterwards.
// (The action is set first: a sanitizer has a handler of its own.)
TEST_F(InPlaceReadDeathTest, OtherBusErrorsGoWhereTheyWent) {
    const std::string tif = makeFile(dir_, "-c none", "none.tif"), other = dir_.file("other");
    const auto afterRead = [&](void (*handler)(int), const std::function<void()>& trouble) {
        install(handler);
        if (readFile(tif).result != 1) _exit(2);
        trouble();
        _exit(shortenedReadFailsCleanly(tif) ? 0 : 3);
    };
    const std::function<void()> fault = [&] { foreignBusError(other); }, sent = [] { raise(SIGBUS); };
    EXPECT_EXIT(afterRead(SIG_DFL, fault), testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(afterRead(ownHandler, fault), testing::ExitedWithCode(40), "");
    EXPECT_EXIT(afterRead(SIG_DFL, sent), testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(afterRead(SIG_IGN, sent), testing::ExitedWithCode(0), "");
}

// A handler the program installs after the library's replaces it for good: files are then read
// with pread, so a file shortened while read still fails cleanly, and the program's handler
// sees only its own faults.
TEST_F(InPlaceReadDeathTest, LaterHandlerTakesOver) {
    const std::string tif = makeFile(dir_, "-c none", "none.tif");
    EXPECT_EXIT(
        {
            if (readFile(tif).result != 1) _exit(2);
            install(ownHandler);
            _exit(shortenedReadFailsCleanly(tif) ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
