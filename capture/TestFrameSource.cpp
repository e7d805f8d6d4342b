/*
 * A frame source that needs no hardware. Negotiate picks one of two fixed sizes, and render fills
 * FFrame with the bar pattern in YUYV or RGB24; every ReadFrame then hands out that same buffer
 * without waiting. Brightness is the only control, and changing it renders the frame again. The
 * counters and the FailAfter and RefuseOpen switches let tests see how often the device was opened
 * and how a busy or vanished device is handled. Open must come before Negotiate, and Negotiate
 * before Start.
 */
#include "capture/TestFrameSource.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>

namespace {

// Largest first: Negotiate takes the first size that fits.
constexpr std::pair<int, int> kSizes[] = {{640, 480}, {320, 240}};

// Rounded, then clamped: -3.2 becomes 0 and 280.6 becomes 255.
std::uint8_t clampByte(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

TLQTestFrameSource::TLQTestFrameSource(TEncoding encoding, int deviceCount)
    : FEncoding(encoding), FDeviceCount(deviceCount) {}

QColor TLQTestFrameSource::PatternColor(int x, int y, int width, int height) {
    static const QColor bars[8] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    // x * 8 / width splits the width into eight equal bars; at 640 each is 80 columns, so x = 200
    // falls in bar 2 (cyan).
    const int bar = std::clamp(x * 8 / std::max(width, 1), 0, 7);
    if (y < height / 2) return bars[bar];
    // bar * 255 / 7 runs from 0 for bar 0 to 255 for bar 7; bar 3 gives 765 / 7 = 109.
    const int grey = bar * 255 / 7;
    return QColor(grey, grey, grey);
}

QStringList TLQTestFrameSource::Devices() {
    QStringList names;
    for (int i = 0; i < std::min(FDeviceCount, 10); ++i)
        names << QStringLiteral("Testbild %1 lumquil-test 6.1.0").arg(i + 1);
    return names;
}

bool TLQTestFrameSource::Open(int index, QString& error) {
    // RefuseOpen makes a listed device fail the way a busy one does.
    if (FRefuseOpen || index < 0 || index >= FDeviceCount) {
        error = QStringLiteral("Device or resource busy");
        return false;
    }
    FOpen = true;
    ++FOpenCount;
    // The format is cleared, so Start fails until Negotiate has run again.
    FFormat = {};
    return true;
}

void TLQTestFrameSource::Close() {
    FOpen = false;
    FStreaming = false;
}

std::vector<std::pair<int, int>> TLQTestFrameSource::FrameSizes() { return {std::begin(kSizes), std::end(kSizes)}; }

bool TLQTestFrameSource::Negotiate(int width, int height, TLQFrameFormat& format, QString& error) {
    if (!FOpen) {
        error = QStringLiteral("not open");
        return false;
    }
    // Like a webcam: the largest offered size that fits, else the smallest.
    std::pair<int, int> size = kSizes[std::size(kSizes) - 1];
    // Asked for 400 × 300, 640 × 480 does not fit and 320 × 240 is taken; for 160 × 120 nothing
    // fits and the smallest, 320 × 240, stays.
    for (const auto& s : kSizes)
        if (s.first <= width && s.second <= height) {
            size = s;
            break;
        }
    FFormat.Width = size.first;
    FFormat.Height = size.second;
    FFormat.PixelFormat = FEncoding == TEncoding::YUYV ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_RGB24;
    // YUYV keeps two pixels in four bytes, so a 640-wide row has 1280 bytes; RGB24 has 1920.
    FFormat.BytesPerLine = FFormat.Width * (FEncoding == TEncoding::YUYV ? 2 : 3);
    FFormat.SizeImage = std::uint32_t(FFormat.BytesPerLine * FFormat.Height);
    // Rendered once here; each ReadFrame returns these same bytes.
    render();
    format = FFormat;
    return true;
}

bool TLQTestFrameSource::Start(QString& error) {
    if (!FOpen || FFormat.Width == 0) {
        error = QStringLiteral("no format");
        return false;
    }
    FStreaming = true;
    return true;
}

TLQFrameSource::TRead TLQTestFrameSource::ReadFrame(int, TLQRawFrame& frame, QString& error) {
    if (!FOpen || !FStreaming) {
        error = QStringLiteral("not streaming");
        return TRead::Failed;
    }
    // FailAfter 0 fails at once; -1 never reaches 0 because only positive counts go down.
    if (FFailAfter == 0) {
        error = QStringLiteral("No such device");
        return TRead::Failed;
    }
    // FailAfter(2) delivers two more frames, and the third read fails.
    if (FFailAfter > 0) --FFailAfter;
    ++FDelivered;
    frame.Format = FFormat;
    frame.Data = FFrame.data();
    frame.Size = FFrame.size();
    return TRead::Frame;
}

std::vector<TLQVideoControl> TLQTestFrameSource::Controls() {
    TLQVideoControl brightness;
    brightness.Id = kBrightnessId;
    brightness.Name = QStringLiteral("Brightness");
    brightness.Minimum = -64;
    brightness.Maximum = 64;
    brightness.Value = FBrightness;
    return {brightness};
}

bool TLQTestFrameSource::SetControl(std::uint32_t id, int value) {
    if (id != kBrightnessId || value < -64 || value > 64) return false;
    FBrightness = value;
    // Rendered again only once a format exists; before Negotiate there is no size to render.
    if (FFormat.Width) render();
    return true;
}

// The pattern in the device's encoding; YUYV with the full-range BT.601 matrix, one colour
// pair per two pixels (the bars are even-aligned, so no pair straddles two colours).
void TLQTestFrameSource::render() {
    const int w = FFormat.Width, h = FFormat.Height;
    FFrame.assign(FFormat.SizeImage, 0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = FFrame.data() + std::size_t(y) * FFormat.BytesPerLine;
        for (int x = 0; x < w; ++x) {
            const QColor c = PatternColor(x, y, w, h);
            // Brightness is added to each channel and clamped: yellow (255, 255, 0) at +64 becomes
            // (255, 255, 64).
            const double r = std::clamp(c.red() + FBrightness, 0, 255), g = std::clamp(c.green() + FBrightness, 0, 255),
                         b = std::clamp(c.blue() + FBrightness, 0, 255);
            if (FEncoding == TEncoding::RGB24) {
                row[3 * x] = std::uint8_t(r);
                row[3 * x + 1] = std::uint8_t(g);
                row[3 * x + 2] = std::uint8_t(b);
                continue;
            }
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            row[2 * x] = clampByte(luma);
            // The even pixel of a pair writes U at byte 2x+1 and V at 2x+3, and the odd pixel
            // writes only its Y, so the pair's colour comes from the even pixel.
            if (x % 2 == 0) {
                // For blue (0, 0, 255) luma is 29.07 and U = 128 + 0.564 × 225.93 = 255.4, clamped
                // to 255.
                row[2 * x + 1] = clampByte(128 + 0.564 * (b - luma));  // U
                row[2 * x + 3] = clampByte(128 + 0.713 * (r - luma));  // V
            }
        }
    }
}
