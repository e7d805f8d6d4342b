// Where the capture control gets its pictures from: a V4L2 device (V4L2Source) or, for tests
// and demonstrations, generated frames (TestFrameSource). The control talks only to this
// interface, so the frame path and the digitizer dialog run the same code for both.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// One device picture format: the V4L2 pixel format code (a fourcc: YUYV, MJPG, RGB3, …) and
// the geometry of a frame in it.
struct TLQFrameFormat {
    std::uint32_t PixelFormat = 0;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;      // 0 for compressed formats
    std::uint32_t SizeImage = 0;
};

// One frame as the device delivered it; the bytes stay valid until the next ReadFrame.
struct TLQRawFrame {
    TLQFrameFormat Format;
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// A setting of the device (brightness, contrast, …), as V4L2 describes its controls.
struct TLQVideoControl {
    enum Kind { Integer, Boolean, Menu, Button };
    std::uint32_t Id = 0;
    QString Name;
    Kind Type = Integer;
    int Minimum = 0, Maximum = 0, Step = 1, Default = 0, Value = 0;
    QStringList MenuItems;     // Menu: the item of each value Minimum..Maximum (empty: none)
};

class TLQFrameSource {
public:
    enum class TRead { Frame, NotReady, Failed };

    virtual ~TLQFrameSource() = default;

    // "card driver version" of every capture device, at most 10.
    virtual QStringList Devices() = 0;
    // The V4L2 version the system offers, coded as the kernel codes versions (a << 16 | b << 8 | c).
    virtual std::uint32_t ApiVersion() = 0;

    // Opens device `index` of Devices(); false with a reason.
    virtual bool Open(int index, QString& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Asks the device for frames of about width × height that convert to 24-bit pixels; the
    // format the device agreed to comes back in `format`.
    virtual bool Negotiate(int width, int height, TLQFrameFormat& format, QString& error) = 0;
    // The frame sizes the device offers for its current pixel format (empty when unknown).
    virtual std::vector<std::pair<int, int>> FrameSizes() = 0;
    virtual bool Start(QString& error) = 0;
    virtual void Stop() = 0;
    // Waits at most `timeoutMs` for the next frame. Failed (with a reason) means the device is
    // no longer usable: unplugged, or the driver gave up.
    virtual TRead ReadFrame(int timeoutMs, TLQRawFrame& frame, QString& error) = 0;

    virtual std::vector<TLQVideoControl> Controls() = 0;
    virtual bool SetControl(std::uint32_t id, int value) = 0;

    // The open device's file descriptor for the frame converter (-1: no device behind it).
    virtual int ConverterFd() const { return -1; }
};

// The source the program uses: V4L2, or generated frames when LUMQUIL_VIDEO_SOURCE is "test"
// (YUYV frames) or "test-rgb" (RGB frames).
std::unique_ptr<TLQFrameSource> MakeFrameSource();
