// Generated frames for tests and demonstrations: a device that delivers a fixed test pattern
// in YUYV (as most webcams do) or packed RGB. The top half shows eight colour bars (white,
// yellow, cyan, green, magenta, red, blue, black), the bottom half eight grey steps from black
// to white, so a mirrored, upside-down or colour-swapped conversion is visible at once.
#pragma once

#include <QColor>

#include "capture/FrameSource.h"

class TLQTestFrameSource : public TLQFrameSource {
public:
    enum class TEncoding { YUYV, RGB24 };
    static constexpr std::uint32_t kBrightnessId = 0x00980900;  // V4L2_CID_BRIGHTNESS

    explicit TLQTestFrameSource(TEncoding encoding = TEncoding::YUYV, int deviceCount = 1);

    // The colour the pattern means at (x, y) of a width × height frame (brightness 0).
    static QColor PatternColor(int x, int y, int width, int height);

    // After `frames` more frames every read fails as if the camera had been unplugged
    // (-1: never).
    void FailAfter(int frames) { FFailAfter = frames; }
    // Open fails (a device that is listed but busy).
    void RefuseOpen(bool refuse) { FRefuseOpen = refuse; }
    int FramesDelivered() const { return FDelivered; }
    int OpenCount() const { return FOpenCount; }

    QStringList Devices() override;
    std::uint32_t ApiVersion() override { return (6u << 16) | (1u << 8) | 0u; }
    bool Open(int index, QString& error) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    bool Negotiate(int width, int height, TLQFrameFormat& format, QString& error) override;
    std::vector<std::pair<int, int>> FrameSizes() override;
    bool Start(QString& error) override;
    void Stop() override { FStreaming = false; }
    TRead ReadFrame(int timeoutMs, TLQRawFrame& frame, QString& error) override;
    std::vector<TLQVideoControl> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;

private:
    void render();

    TEncoding FEncoding;
    int FDeviceCount;
    bool FOpen = false, FStreaming = false, FRefuseOpen = false;
    int FFailAfter = -1;
    int FDelivered = 0, FOpenCount = 0;
    int FBrightness = 0;
    TLQFrameFormat FFormat;
    std::vector<std::uint8_t> FFrame;
};
