// The vellum tool writes the files it saves itself (a --stream result written back, a new
// file) through a temporary file renamed over the target: a write that fails leaves the old
// file as it was and nothing beside it; a write that succeeds keeps the file's mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

struct ToolRun {
    int status = -1;  // exit status, or minus the signal that ended the tool
    std::string errors;
};

// Runs vellum in a child with SIGXFSZ at its default action, umask 022 and, when `limit` is
// not 0, that many bytes as its file-size limit.
ToolRun vellum(const lqtest::TempDir& dir, const std::vector<std::string>& args, rlim_t limit = 0) {
    const std::string tool = lqtest::binaryDir() + "/bin/vellum", errors = dir.file("errors.txt");
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        std::signal(SIGXFSZ, SIG_DFL);
        ::umask(022);
        const rlimit small{limit, limit};
        if (limit && ::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(126);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    ToolRun r;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
    const auto bytes = lqtest::readFile(errors);
    r.errors.assign(bytes.begin(), bytes.end());
    std::filesystem::remove(errors);
    return r;
}

std::vector<std::string> folder(const lqtest::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

TEST(VellumTool, StreamResultsReplaceTheFileOnlyWhenWrittenWhole) {
    lqtest::TempDir dir;
    const std::string bmp = dir.file("g.bmp"), tif = dir.file("big.tif");
    ASSERT_EQ(lqtest::runPython("from PIL import Image\n"
                                "Image.radial_gradient('L').resize((300, 200)).convert('RGB').save('" + bmp + "')\n").exitCode, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(vellum(dir, {"convert", bmp, tif, "--append"}).status, 0);
    ASSERT_EQ(vellum(dir, {"pages", tif, "delete", "0"}).status, 0);
    ::chmod(tif.c_str(), 0640);
    const auto before = lqtest::readFile(tif);
    ASSERT_GT(before.size(), 500000u);  // three uncompressed pages of 180,000 bytes

    // The packed stream (two pages) is larger than the file-size limit: the write fails, is
    // reported, and the file keeps its bytes.
    const ToolRun failed = vellum(dir, {"pages", tif, "pack", "--stream"}, 100000);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.errors, "vellum: cannot write " + tif + "\n");
    EXPECT_EQ(lqtest::readFile(tif), before);
    EXPECT_EQ(folder(dir), (std::vector<std::string>{"big.tif", "g.bmp"}));

    const ToolRun packed = vellum(dir, {"pages", tif, "pack", "--stream"});
    ASSERT_EQ(packed.status, 0) << packed.errors;
    EXPECT_LT(lqtest::readFile(tif).size(), before.size());
    EXPECT_EQ(lqtest::run("{ tiffinfo -D " + tif + " >/dev/null; }").output, "");
    EXPECT_EQ(lqtest::run("tiffinfo " + tif + " | grep -c 'Image Width: 300'").output, "2\n");
    EXPECT_EQ(modeOf(tif), 0640u);
    EXPECT_EQ(folder(dir), (std::vector<std::string>{"big.tif", "g.bmp"}));

    // A new file gets the usual mode, not the temporary file's 0600.
    const std::string fresh = dir.file("new.tif");
    ASSERT_EQ(vellum(dir, {"convert", bmp, fresh, "--compress", "lzw", "--stream"}).status, 0);
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(lqtest::run("{ tiffinfo -D " + fresh + " >/dev/null; }").output, "");
}

}  // namespace
