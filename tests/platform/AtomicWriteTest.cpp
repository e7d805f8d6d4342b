// The program writes new versions of files in one way below Qt (lqp::replaceFile, which the
// TIFF library, the image pack's writers and the tools use) and through QSaveFile above it
// (the program's own files). Both keep the same promises, checked here on each writer.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "model/LQValues.h"
#include "platform/Files.h"
#include "rastervane/RVCodec.h"
#include "tests/support/TestSupport.h"

std::atomic<int> gUmaskCalls{0};

// Counts the calls and passes them on (exported, so that it stands in front of the C
// library's for the platform library too).
extern "C" __attribute__((visibility("default"))) mode_t umask(mode_t mask) {
    using Umask = mode_t (*)(mode_t);
    static const auto real = reinterpret_cast<Umask>(::dlsym(RTLD_NEXT, "umask"));
    ++gUmaskCalls;
    return real(mask);
}

namespace {

// Writes "text" to `path` as a new version; `fail` makes the writer give up half way (only
// where the writer has a way to give up).
struct Writer {
    const char* name;
    std::function<bool(const std::string& path, const std::string& text, bool fail)> write;
    bool canGiveUp = true;
};

const Writer kWriters[] = {
    {"lqp::replaceFile",
     [](const std::string& path, const std::string& text, bool fail) {
         return lqp::replaceFile(path, [&](const std::string& temp) {
                    std::ofstream(temp, std::ios::binary) << text;
                    return !fail;
                }) == lqp::ReplaceResult::Replaced;
     }},
    {"rv::WriteFileThrough",
     [](const std::string& path, const std::string& text, bool fail) {
         return rv::WriteFileThrough(path, [&](std::FILE* f) {
             std::fputs(text.c_str(), f);
             return !fail;
         });
     }},
    {"WriteFileAtomically (QSaveFile)",
     [](const std::string& path, const std::string& text, bool) {
         QString error;
         return WriteFileAtomically(QString::fromStdString(path), QByteArray::fromStdString(text), error);
     },
     false},
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = lqtest::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

int entries(const std::filesystem::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

class AtomicWrite : public testing::TestWithParam<Writer> {
protected:
    void SetUp() override { previousMask = ::umask(022); }
    void TearDown() override { ::umask(previousMask); }
    lqtest::TempDir dir;
    mode_t previousMask = 022;
};

TEST_P(AtomicWrite, NewFilesFollowTheUmaskAndOldFilesKeepTheirMode) {
    const Writer& w = GetParam();
    ASSERT_TRUE(w.write(dir.file("new644"), "a", false));
    EXPECT_EQ(modeOf(dir.file("new644")), 0644u);
    ::umask(077);
    ASSERT_TRUE(w.write(dir.file("new600"), "a", false));
    EXPECT_EQ(modeOf(dir.file("new600")), 0600u);
    for (const mode_t mode : {0640u, 0604u, 0660u}) {
        const std::string path = dir.file("old" + std::to_string(mode));
        lqtest::writeFile(path, std::string("old"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(w.write(path, "new", false));
        EXPECT_EQ(text(path), "new");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
    }
}

TEST_P(AtomicWrite, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    const Writer& w = GetParam();
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/a.bin"), link = dir.file("link.bin"), chain = dir.file("chain.bin");
    lqtest::writeFile(target, std::string("old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/a.bin", link.c_str()), 0);  // relative to the link's folder
    ASSERT_EQ(::symlink(link.c_str(), chain.c_str()), 0);
    ASSERT_TRUE(w.write(chain, "new", false));
    EXPECT_EQ(text(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    for (const std::string& l : {link, chain}) EXPECT_TRUE(std::filesystem::is_symlink(l)) << l;

    const std::string dangling = dir.file("dangling.bin");
    ASSERT_EQ(::symlink("real/made.bin", dangling.c_str()), 0);
    ASSERT_TRUE(w.write(dangling, "made", false));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(text(dir.file("real/made.bin")), "made");
}

TEST_P(AtomicWrite, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const Writer& w = GetParam();
    const std::string path = dir.file("a.bin");
    lqtest::writeFile(path, std::string("old"));
    if (w.canGiveUp) {
        EXPECT_FALSE(w.write(path, "new", true));
        EXPECT_EQ(text(path), "old");
    }
    EXPECT_FALSE(w.write(dir.file("missing/x.bin"), "new", false));
    EXPECT_EQ(text(path), "old");
    EXPECT_EQ(entries(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWrite, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return std::to_string(info.index); });

// The umask belongs to the whole process: replacing a file never changes it, not even for a
// moment, or another thread making a file meanwhile would get a world-writable one. This
// program's own umask() stands in front of the C library's and counts the calls.
TEST(AtomicWriteUmask, ReplacingFilesNeverChangesTheUmask) {
    lqtest::TempDir dir;
    const int before = gUmaskCalls.load();
    for (const char* name : {"new.bin", "new.bin"}) {  // a new file, then an existing one
        EXPECT_EQ(lqp::replaceFile(dir.file(name), [](const std::string&) { return true; }), lqp::ReplaceResult::Replaced);
        EXPECT_TRUE(rv::WriteWholeFile(dir.file(std::string("rv-") + name), {}));
    }
    EXPECT_EQ(gUmaskCalls.load(), before);
}

}  // namespace
