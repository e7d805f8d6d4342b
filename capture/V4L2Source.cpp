/*
 * Talks to V4L2 capture nodes directly through ioctl. scan lists the video nodes of a folder once
 * and keeps up to ten that capture video; Open indexes into that list and makes a libv4lconvert
 * handle that Negotiate uses to choose the device format. Start maps driver buffers and turns
 * streaming on, or uses plain read() when the node cannot stream; ReadFrame waits with poll,
 * copies one frame into FFrame and gives the buffer back to the driver. Stop and releaseBuffers
 * undo the streaming, and Close undoes everything, running from the destructor and before every
 * Open.
 */
#include "capture/V4L2Source.h"

#include <fcntl.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kMaxDevices = 10;
// The driver may grant a different number; Start maps as many as it granted.
constexpr unsigned kBufferCount = 4;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString versionText(std::uint32_t v) {
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

// The capabilities of the node itself (a device with several nodes reports them per node).
std::uint32_t nodeCaps(const v4l2_capability& cap) {
    // With DEVICE_CAPS set, capabilities describes the whole device, and device_caps describes
    // this node alone.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

bool capturesVideo(const v4l2_capability& cap) {
    const std::uint32_t caps = nodeCaps(cap);
    // A node must both capture and offer a way out for its frames: streaming or read().
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE));
}

QString cString(const __u8* text, std::size_t size) {
    // The kernel's text fields need not end in a zero byte; strnlen stops at the field's size.
    return QString::fromUtf8(reinterpret_cast<const char*>(text), int(strnlen(reinterpret_cast<const char*>(text), size)));
}

}  // namespace

TLQV4L2Source::TLQV4L2Source(QString folder) : FFolder(std::move(folder)) {}

TLQV4L2Source::~TLQV4L2Source() { Close(); }

int TLQV4L2Source::ioctlRetry(unsigned long request, void* arg) const {
    int r;
    // A call cut short by a signal is repeated, so EINTR never reaches callers as a failure.
    do r = ::ioctl(FFd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

void TLQV4L2Source::scan() {
    // The list is built only once per source object.
    if (FScanned) return;
    FScanned = true;
    // video0, video1, … in number order (video10 after video9).
    QStringList nodes = QDir(FFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        // Sorted by the number after the five letters "video"; as plain strings, video10 would
        // sort before video2.
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString& node : nodes) {
        if (FNames.size() >= kMaxDevices) break;
        const QString path = FFolder + QLatin1Char('/') + node;
        // A node that cannot be opened (busy, no permission) is skipped and gets no index.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        // Only capture nodes are listed, so an index into FNames also indexes FPaths.
        if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && capturesVideo(cap)) {
            FNames << QStringLiteral("%1 %2 %3")
                          .arg(cString(cap.card, sizeof cap.card), cString(cap.driver, sizeof cap.driver),
                               versionText(cap.version));
            FPaths << path;
        }
        ::close(fd);
    }
}

QStringList TLQV4L2Source::Devices() {
    scan();
    return FNames;
}

std::uint32_t TLQV4L2Source::ApiVersion() {
    // V4L2 is part of the kernel: an open device reports the version it speaks, otherwise the
    // running kernel's release names it.
    if (FDeviceVersion) return FDeviceVersion;
    utsname u{};
    if (::uname(&u) != 0) return 0;
    // A release such as "6.1.0-13-generic" is cut at the first '-' and split into 6, 1 and 0.
    const QStringList parts = QString::fromLatin1(u.release).section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    std::uint32_t v = 0;
    // Each part is cut to one byte and a missing part counts as 0, so "6.5" gives 6.5.0.
    for (int i = 0; i < 3; ++i) v = (v << 8) | std::uint32_t(i < parts.size() ? parts[i].toUInt() & 0xff : 0);
    return v;
}

bool TLQV4L2Source::Open(int index, QString& error) {
    scan();
    // Any device already open is closed first, so one source holds at most one descriptor.
    Close();
    if (index < 0 || index >= FPaths.size()) {
        error = QStringLiteral("no such device");
        return false;
    }
    FFd = ::open(QFile::encodeName(FPaths[index]).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0) {
        error = FPaths[index] + QStringLiteral(": ") + errnoText();
        return false;
    }
    v4l2_capability cap{};
    if (ioctlRetry(VIDIOC_QUERYCAP, &cap) != 0 || !capturesVideo(cap)) {
        error = FPaths[index] + QStringLiteral(": not a video capture device");
        Close();
        return false;
    }
    FDeviceVersion = cap.version;
    // capturesVideo has ensured streaming or read(), so a node without streaming uses read().
    FUseRead = !(nodeCaps(cap) & V4L2_CAP_STREAMING);
    // This handle belongs to FFd and only serves Negotiate; Close destroys it.
    FNegotiator = v4lconvert_create(FFd);
    if (!FNegotiator) {
        error = FPaths[index] + QStringLiteral(": the frame converter cannot use this device");
        Close();
        return false;
    }
    return true;
}

void TLQV4L2Source::Close() {
    Stop();
    if (FNegotiator) v4lconvert_destroy(FNegotiator);
    FNegotiator = nullptr;
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FDeviceVersion = 0;
}

bool TLQV4L2Source::Negotiate(int width, int height, TLQFrameFormat& format, QString& error) {
    if (FFd < 0) return false;
    // The format cannot change while streaming, so streaming stops and the buffers go before
    // VIDIOC_S_FMT.
    Stop();
    // libv4lconvert picks the device format that converts best into 24-bit pixels of the
    // wanted size; the device then gets that format.
    v4l2_format want{}, device{};
    want.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    want.fmt.pix.width = std::uint32_t(width);
    want.fmt.pix.height = std::uint32_t(height);
    // Asking for BGR24 lets libv4lconvert pick the native format it converts best into BGR24, and
    // that native format is what goes to the device.
    want.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    want.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may adjust the size again in VIDIOC_S_FMT; whatever it writes back into `device`
    // is kept.
    if (v4lconvert_try_format(FNegotiator, &want, &device) != 0 || ioctlRetry(VIDIOC_S_FMT, &device) != 0) {
        error = errnoText();
        return false;
    }
    FFormat.PixelFormat = device.fmt.pix.pixelformat;
    FFormat.Width = int(device.fmt.pix.width);
    FFormat.Height = int(device.fmt.pix.height);
    FFormat.BytesPerLine = int(device.fmt.pix.bytesperline);
    FFormat.SizeImage = device.fmt.pix.sizeimage;
    format = FFormat;
    return true;
}

std::vector<std::pair<int, int>> TLQV4L2Source::FrameSizes() {
    std::vector<std::pair<int, int>> sizes;
    if (FFd < 0) return sizes;
    v4l2_frmsizeenum e{};
    e.pixel_format = FFormat.PixelFormat;
    for (e.index = 0; ioctlRetry(VIDIOC_ENUM_FRAMESIZES, &e) == 0; ++e.index) {
        if (e.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;  // stepwise: any size, no list to offer
        sizes.emplace_back(int(e.discrete.width), int(e.discrete.height));
    }
    return sizes;
}

bool TLQV4L2Source::Start(QString& error) {
    if (FFd < 0) return false;
    if (FStreaming) return true;
    if (FUseRead) {
        FStreaming = true;
        return true;
    }
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may lower the count; a count of zero is a failure.
    if (ioctlRetry(VIDIOC_REQBUFS, &req) != 0 || req.count < 1) {
        error = errnoText();
        return false;
    }
    for (unsigned i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        // Any failure ends the loop early, so FBuffers.size() differs from req.count and the check
        // below undoes all the work.
        if (ioctlRetry(VIDIOC_QUERYBUF, &b) != 0) break;
        void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, b.m.offset);
        if (p == MAP_FAILED) break;
        FBuffers.push_back({p, b.length});
        if (ioctlRetry(VIDIOC_QBUF, &b) != 0) break;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (FBuffers.size() != req.count || ioctlRetry(VIDIOC_STREAMON, &type) != 0) {
        error = errnoText();
        releaseBuffers();
        return false;
    }
    FStreaming = true;
    return true;
}

void TLQV4L2Source::releaseBuffers() {
    for (const TBuffer& b : FBuffers) ::munmap(b.Start, b.Length);
    FBuffers.clear();
    // A request with count 0 frees the driver's buffers, sent after munmap so that no mapping is
    // left on them.
    if (FFd >= 0 && !FUseRead) {
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        ioctlRetry(VIDIOC_REQBUFS, &req);
    }
}

void TLQV4L2Source::Stop() {
    if (!FStreaming) return;
    // Cleared first, so a second Stop returns at once.
    FStreaming = false;
    if (!FUseRead) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ioctlRetry(VIDIOC_STREAMOFF, &type);
        releaseBuffers();
    }
}

TLQFrameSource::TRead TLQV4L2Source::ReadFrame(int timeoutMs, TLQRawFrame& frame, QString& error) {
    if (FFd < 0 || !FStreaming) {
        error = QStringLiteral("not streaming");
        return TRead::Failed;
    }
    pollfd p{FFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    // A timeout or a signal gives NotReady, and the next tick tries again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return TRead::NotReady;
    // An error or hang-up on the descriptor means the device has gone.
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        error = ready < 0 ? errnoText() : QStringLiteral("the device is gone");
        return TRead::Failed;
    }
    if (FUseRead) {
        // Sized to SizeImage, or width × height × 3 when the driver gives none: 640 × 480 gives
        // 921600 bytes.
        FFrame.resize(FFormat.SizeImage ? FFormat.SizeImage : std::size_t(FFormat.Width) * FFormat.Height * 3);
        const ssize_t n = ::read(FFd, FFrame.data(), FFrame.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) return TRead::NotReady;
            error = errnoText();
            return TRead::Failed;
        }
        // Shrunk to what read() returned, so frame.Size counts only the delivered bytes.
        FFrame.resize(std::size_t(n));
    } else {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (ioctlRetry(VIDIOC_DQBUF, &b) != 0) {
            if (errno == EAGAIN) return TRead::NotReady;
            error = errnoText();  // ENODEV when unplugged
            return TRead::Failed;
        }
        if (b.index >= FBuffers.size()) {
            error = QStringLiteral("the driver returned an unknown buffer");
            return TRead::Failed;
        }
        // bytesused is capped at the mapped length, so the copy never reads past the mapping.
        const std::size_t used = std::min<std::size_t>(b.bytesused, FBuffers[b.index].Length);
        const auto* start = static_cast<const std::uint8_t*>(FBuffers[b.index].Start);
        // The frame is copied out before the buffer is queued again, so the driver can refill it
        // while FFrame stays valid until the next ReadFrame.
        FFrame.assign(start, start + used);
        if (ioctlRetry(VIDIOC_QBUF, &b) != 0) {
            error = errnoText();
            return TRead::Failed;
        }
    }
    frame.Format = FFormat;
    frame.Data = FFrame.data();
    frame.Size = FFrame.size();
    return TRead::Frame;
}

std::vector<TLQVideoControl> TLQV4L2Source::Controls() {
    std::vector<TLQVideoControl> controls;
    if (FFd < 0) return controls;
    v4l2_queryctrl q{};
    // NEXT_CTRL with id 0 asks for the first control, and each answer's id with the flag asks for
    // the one after it.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (ioctlRetry(VIDIOC_QUERYCTRL, &q) == 0) {
        const std::uint32_t id = q.id;
        // The next id is set before any continue below, so skipped controls still move the loop
        // on.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        if (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) continue;
        TLQVideoControl c;
        switch (q.type) {
        case V4L2_CTRL_TYPE_INTEGER: c.Type = TLQVideoControl::Integer; break;
        case V4L2_CTRL_TYPE_BOOLEAN: c.Type = TLQVideoControl::Boolean; break;
        case V4L2_CTRL_TYPE_MENU: c.Type = TLQVideoControl::Menu; break;
        case V4L2_CTRL_TYPE_BUTTON: c.Type = TLQVideoControl::Button; break;
        default: continue;  // classes, strings, 64-bit values: nothing a person sets here
        }
        c.Id = id;
        c.Name = cString(q.name, sizeof q.name);
        c.Minimum = q.minimum;
        c.Maximum = q.maximum;
        // A step of 0 becomes 1.
        c.Step = q.step > 0 ? q.step : 1;
        c.Default = q.default_value;
        if (c.Type == TLQVideoControl::Menu) {
            // One entry per value from Minimum to Maximum, empty where the driver has no item, so
            // MenuItems[value - Minimum] names value; Minimum 0 and Maximum 3 give four entries.
            for (int i = c.Minimum; i <= c.Maximum; ++i) {
                v4l2_querymenu m{};
                m.id = id;
                m.index = std::uint32_t(i);
                c.MenuItems << (ioctlRetry(VIDIOC_QUERYMENU, &m) == 0 ? cString(m.name, sizeof m.name) : QString());
            }
        }
        v4l2_control value{id, 0};
        // Buttons have no value to read, and a failed read falls back to the default.
        c.Value = c.Type != TLQVideoControl::Button && ioctlRetry(VIDIOC_G_CTRL, &value) == 0 ? value.value : c.Default;
        controls.push_back(c);
    }
    return controls;
}

bool TLQV4L2Source::SetControl(std::uint32_t id, int value) {
    if (FFd < 0) return false;
    v4l2_control c{id, value};
    // The driver judges the value; a refusal gives false.
    return ioctlRetry(VIDIOC_S_CTRL, &c) == 0;
}
