// Capture devices of the system through V4L2: /dev/video* nodes that capture video, read by
// memory-mapped streaming (or read() where a driver offers only that), with the formats agreed
// through libv4lconvert so that every frame converts to 24-bit pixels.
#pragma once

#include <array>
#include <vector>

#include "capture/FrameSource.h"

struct v4lconvert_data;

class TLQV4L2Source : public TLQFrameSource {
public:
    // `folder` holds the device nodes ("/dev" on a running system; tests may point elsewhere).
    explicit TLQV4L2Source(QString folder = QStringLiteral("/dev"));
    ~TLQV4L2Source() override;

    QStringList Devices() override;
    std::uint32_t ApiVersion() override;
    bool Open(int index, QString& error) override;
    void Close() override;
    bool IsOpen() const override { return FFd >= 0; }
    bool Negotiate(int width, int height, TLQFrameFormat& format, QString& error) override;
    std::vector<std::pair<int, int>> FrameSizes() override;
    bool Start(QString& error) override;
    void Stop() override;
    TRead ReadFrame(int timeoutMs, TLQRawFrame& frame, QString& error) override;
    std::vector<TLQVideoControl> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;
    int ConverterFd() const override { return FFd; }

private:
    struct TBuffer {
        void* Start = nullptr;
        std::size_t Length = 0;
    };
    void scan();
    int ioctlRetry(unsigned long request, void* arg) const;
    void releaseBuffers();

    QString FFolder;
    bool FScanned = false;
    QStringList FNames, FPaths;
    std::uint32_t FDeviceVersion = 0;
    int FFd = -1;
    v4lconvert_data* FNegotiator = nullptr;
    bool FStreaming = false, FUseRead = false;
    TLQFrameFormat FFormat;
    std::vector<TBuffer> FBuffers;
    std::vector<std::uint8_t> FFrame;  // the last frame, copied out of the driver's buffer
};
