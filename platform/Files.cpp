#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace lqp {

namespace {

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* v = std::getenv(variable);
    std::string base;
    if (v && *v == '/') {
        base = v;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/" + fallbackBelowHome;
    }
    return base + "/lumquil";
}

// The file `path` names once every symbolic link is followed (at most 40, as the kernel
// follows them); the path itself when it is no link. A link to a file that does not exist yet
// names where that file will be.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || std::size_t(n) == sizeof buf) break;
        const std::string link(buf, std::size_t(n));
        path = link.front() == '/' ? link : parentOf(path) + "/" + link;
    }
    return path;
}

// Makes a file of a fresh name ("<target>.<random>") beside `target` with mode 0666, which the
// kernel reduces by the umask. Answers its descriptor, or -1 with errno set.
int createBeside(const std::string& target, std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        name = target + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Flushes the folder entry of a renamed file, so that the new name survives a crash too.
void syncFolderOf(const std::string& file) {
    const int folder = ::open(parentOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

}  // namespace

std::optional<std::uint64_t> freeSpace(const std::string& path) {
    std::string p = path.empty() ? "." : path;
    for (int depth = 0; depth < 256; ++depth) {
        struct statvfs s {};
        if (::statvfs(p.c_str(), &s) == 0) return std::uint64_t(s.f_bavail) * std::uint64_t(s.f_frsize);
        const std::string parent = parentOf(p);
        if (parent == p) break;
        p = parent;
    }
    return std::nullopt;
}

std::optional<std::int64_t> modificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string programFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    return parentOf(std::string(buf.data(), std::size_t(n)));
}

std::string userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

ReplaceResult replaceFile(const std::string& path, const std::function<bool(const std::string&)>& write) {
    const std::string target = followLinks(path);
    std::string temp;
    const int fd = createBeside(target, temp);
    if (fd < 0) return ReplaceResult::CannotCreate;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);  // may fail where there are no modes
    ::close(fd);

    ReplaceResult result = ReplaceResult::WriteFailed;
    if (write(temp)) {
        const int written = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
        const bool flushed = written >= 0 && ::fsync(written) == 0;
        if (written >= 0) ::close(written);
        if (flushed) result = ::rename(temp.c_str(), target.c_str()) == 0 ? ReplaceResult::Replaced : ReplaceResult::CannotReplace;
    }
    if (result == ReplaceResult::Replaced) {
        syncFolderOf(target);
        return result;
    }
    const int why = errno;
    ::unlink(temp.c_str());
    errno = why;
    return result;
}

}  // namespace lqp
