#include "rastervane/RVScanProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Files.h"
#include "rastervane/RVScanWire.h"

extern char** environ;

namespace rv {

namespace {

using Clock = std::chrono::steady_clock;

// An idle check for requests other than a scan: keep waiting until the deadline.
std::function<bool()> until(Clock::time_point deadline) {
    return [deadline] { return Clock::now() < deadline; };
}

// Whether the user asked a SANE backend for its debugging output.
bool SaneDebugAsked() {
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "SANE_DEBUG_", 11) == 0) return true;
    return false;
}

}  // namespace

// Here, not beside SANE: the program asks it and does not link SANE.
bool IsFeeder(const std::string& source) {
    std::string lower(source);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos;
}

std::string ScanProcess::HelperPath() {
    if (const char* path = std::getenv("LQ_SCAN_HELPER"); path && *path) return path;
    return lqp::programFolder() + "/lumquil-scan";
}

ScanProcess::ScanProcess() = default;

ScanProcess::~ScanProcess() { Stop(false); }

bool ScanProcess::Start() {
    if (io_) return io_->ok();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error_ = "the scan helper could not be started: no socket";
        return false;
    }
    // The helper's end becomes its descriptor 3; dup2 onto itself would keep close-on-exec.
    if (ends[1] == 3) {
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        ::close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    // SANE's backends write their chatter (a network backend's failed broadcast, say) to the
    // error output, where a user who started the program from a terminal takes it for the
    // program's errors; the helper's own failures reach the program over the socket. Someone
    // debugging a backend asks for its output with SANE_DEBUG_<backend> and then gets it.
    if (!SaneDebugAsked()) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string path = HelperPath();
    char* argv[] = {const_cast<char*>("lumquil-scan"), nullptr};
    const int failed = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        pid_ = -1;
        error_ = "the scan helper " + path + " could not be started: " + std::strerror(failed);
        return false;
    }
    fd_ = ends[0];
    io_ = std::make_unique<wire::Channel>(fd_);
    return true;
}

void ScanProcess::Stop(bool kill) {
    if (pid_ > 0) {
        if (!kill && io_ && io_->ok()) {
            io_->put(wire::Quit);
            // The helper cancels and closes the device; a backend that hangs there is not waited for.
            for (int waited = 0; waited < 2000; waited += 10) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    io_.reset();
}

void ScanProcess::Broken() {
    if (error_.empty()) error_ = "the scanner stopped answering (the scan helper was ended)";
    Stop(true);
}

bool ScanProcess::Answered(bool& good) {
    io_->idle = until(Clock::now() + std::chrono::milliseconds(AnswerTimeout));
    const char kind = io_->get<char>();
    good = io_->get<std::uint8_t>() != 0;
    error_ = io_->getText();
    if (!io_->ok() || kind != wire::Done) {
        Broken();
        return false;
    }
    return true;
}

std::vector<ScanDevice> ScanProcess::Devices(std::string* error) {
    ScanProcess helper;
    std::vector<ScanDevice> devices;
    if (helper.Start()) {
        wire::Channel& io = *helper.io_;
        io.idle = until(Clock::now() + std::chrono::milliseconds(helper.AnswerTimeout));
        io.put(wire::ListDevices);
        if (io.get<char>() == wire::Devices) {
            const auto count = io.get<std::uint32_t>();
            for (std::uint32_t i = 0; io.ok() && i < count && i < 1000; ++i) {
                ScanDevice d;
                d.name = io.getText();
                d.description = io.getText();
                devices.push_back(std::move(d));
            }
        } else {
            io.fail();
        }
        if (!io.ok()) {
            devices.clear();
            helper.Broken();
        }
    }
    if (error) *error = helper.error_;
    return devices;
}

bool ScanProcess::Open(const std::string& device) {
    error_.clear();
    if (!Start()) return false;
    io_->put(wire::Open);
    io_->putText(device);
    bool good = false;
    return Answered(good) && good;
}

ScanCapabilities ScanProcess::Capabilities() {
    ScanCapabilities c;
    if (!io_) return c;
    wire::Channel& io = *io_;
    io.idle = until(Clock::now() + std::chrono::milliseconds(AnswerTimeout));
    io.put(wire::Capabilities);
    if (io.get<char>() != wire::Caps) io.fail();
    c.modes = io.getNames();
    c.sources = io.getNames();
    const auto count = io.get<std::uint32_t>();
    for (std::uint32_t i = 0; io.ok() && i < count && i < 10000; ++i) c.resolutions.push_back(io.get<std::int32_t>());
    c.minResolution = io.get<std::int32_t>();
    c.maxResolution = io.get<std::int32_t>();
    c.maxWidth = io.get<double>();
    c.maxHeight = io.get<double>();
    c.current = io.getSettings();
    if (!io.ok()) {
        Broken();
        return {};
    }
    return c;
}

bool ScanProcess::Apply(const ScanSettings& settings) {
    error_.clear();
    if (!io_) {
        error_ = "No scanner is open";
        return false;
    }
    io_->put(wire::Apply);
    io_->putSettings(settings);
    bool good = false;
    return Answered(good) && good;
}

QImage ScanProcess::ScanPage(const Progress& progress) {
    cancelled_ = noDocs_ = false;
    error_.clear();
    if (!io_) {
        error_ = "No scanner is open";
        return {};
    }
    wire::Channel& io = *io_;
    // A scanner may be silent for long (warming up, a feeder): no time limit until it is
    // cancelled, then it has CancelTimeout to end the scan.
    bool cancelSent = false;
    Clock::time_point giveUp {};
    const auto cancel = [&] {
        if (cancelSent) return;
        cancelSent = true;
        cancelled_ = true;
        io.put(wire::Cancel);
        giveUp = Clock::now() + std::chrono::milliseconds(CancelTimeout);
    };
    io.idle = [&] {
        if (!cancelSent && progress && !progress(-1)) cancel();
        return !cancelSent || Clock::now() < giveUp;
    };
    io.put(wire::Scan);
    QImage image;
    for (;;) {
        const char kind = io.get<char>();
        if (!io.ok()) break;
        if (kind == wire::Progress) {
            const int percent = io.get<std::int32_t>();
            if (io.ok() && !cancelSent && progress && !progress(percent)) cancel();
        } else if (kind == wire::Image) {
            const int width = io.get<std::int32_t>(), height = io.get<std::int32_t>();
            const int dpmX = io.get<std::int32_t>(), dpmY = io.get<std::int32_t>();
            if (!io.ok() || width <= 0 || height <= 0 || width > 1000000 || height > 1000000) {
                io.fail();
                break;
            }
            image = QImage(width, height, QImage::Format_RGB32);
            if (image.isNull()) {
                io.fail();
                error_ = "Out of memory";
                break;
            }
            for (int y = 0; io.ok() && y < height; ++y) io.get(image.scanLine(y), std::size_t(width) * 4);
            image.setDotsPerMeterX(dpmX);
            image.setDotsPerMeterY(dpmY);
        } else if (kind == wire::Done) {
            const bool good = io.get<std::uint8_t>() != 0;
            cancelled_ = io.get<std::uint8_t>() != 0 || cancelled_;
            noDocs_ = io.get<std::uint8_t>() != 0;
            error_ = io.getText();
            if (!io.ok()) break;
            if (!good || cancelled_) image = QImage();
            return image;
        } else {
            io.fail();
        }
    }
    // The helper died, sent nonsense, or did not end a cancelled scan in time.
    Broken();
    if (cancelSent) error_.clear();  // a cancel is no error, however it ended
    return {};
}

}  // namespace rv
