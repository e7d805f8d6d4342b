// The messages between the program and its scan helper (lumquil-scan): one stream socket, each
// message a one-byte kind followed by its fields in the host's byte order (both ends are the
// same build on the same machine). Shared by RVScanProcess.cpp (the program's end) and
// RVScanHelper.cpp (the helper's end).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rastervane/RVScan.h"

namespace rv::wire {

// Requests (program → helper).
constexpr char ListDevices = 'L', Open = 'O', Capabilities = 'K', Apply = 'A', Scan = 'S', Cancel = 'X', Quit = 'Q';
// Answers (helper → program).
constexpr char Devices = 'D', Done = 'R', Progress = 'P', Image = 'I', Caps = 'C';

// Blocking reads and writes of whole fields. A read waits in slices of `tick` milliseconds and
// asks `idle` between them whether to go on waiting; without one it waits as long as it takes.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    std::function<bool()> idle;
    int tick = 100;

    void put(const void* data, std::size_t size) {
        const auto* p = static_cast<const char*>(data);
        while (ok_ && size > 0) {
            const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);  // a helper that died is an error, not SIGPIPE
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok_ = false;
            else p += n, size -= std::size_t(n);
        }
    }
    void get(void* data, std::size_t size) {
        auto* p = static_cast<char*>(data);
        while (ok_ && size > 0) {
            if (idle) {
                pollfd pfd {fd_, POLLIN, 0};
                const int ready = ::poll(&pfd, 1, tick);
                if (ready < 0 && errno == EINTR) continue;
                if (ready == 0) {
                    if (!idle()) ok_ = false;
                    continue;
                }
            }
            const ssize_t n = ::recv(fd_, p, size, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok_ = false;
            else p += n, size -= std::size_t(n);
        }
        if (!ok_) std::memset(p, 0, size);
    }
    // True when a byte waits to be read (no waiting).
    bool pending() {
        pollfd pfd {fd_, POLLIN, 0};
        return ::poll(&pfd, 1, 0) > 0;
    }

    template <typename T> void put(const T& v) { put(&v, sizeof v); }
    void putText(const std::string& s) {
        put(std::uint32_t(s.size()));
        put(s.data(), s.size());
    }
    template <typename T> T get() {
        T v {};
        get(&v, sizeof v);
        return v;
    }
    std::string getText() {
        const auto size = get<std::uint32_t>();
        if (!ok_ || size > (1u << 20)) {
            ok_ = false;
            return {};
        }
        std::string s(size, '\0');
        get(s.data(), size);
        return s;
    }

    void putSettings(const ScanSettings& s) {
        put(std::int32_t(s.resolution));
        putText(s.mode);
        putText(s.source);
        for (double v : {s.left, s.top, s.right, s.bottom}) put(v);
        put(std::uint32_t(s.extra.size()));
        for (const auto& [name, value] : s.extra) putText(name), putText(value);
    }
    ScanSettings getSettings() {
        ScanSettings s;
        s.resolution = get<std::int32_t>();
        s.mode = getText();
        s.source = getText();
        for (double* v : {&s.left, &s.top, &s.right, &s.bottom}) *v = get<double>();
        const auto extras = get<std::uint32_t>();
        for (std::uint32_t i = 0; ok_ && i < extras && i < 1000; ++i) {
            std::string name = getText();
            s.extra.emplace_back(std::move(name), getText());
        }
        return s;
    }
    void putNames(const std::vector<std::string>& names) {
        put(std::uint32_t(names.size()));
        for (const std::string& n : names) putText(n);
    }
    std::vector<std::string> getNames() {
        std::vector<std::string> names;
        const auto count = get<std::uint32_t>();
        for (std::uint32_t i = 0; ok_ && i < count && i < 10000; ++i) names.push_back(getText());
        return names;
    }

private:
    int fd_;
    bool ok_ = true;
};

}  // namespace rv::wire
