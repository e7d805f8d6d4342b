// The frame path: generated device frames through libv4lconvert into packed 24-bit DIBs, the
// capture control's rate, frame event and device loss, and the V4L2 source on a machine
// without capture devices.
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <linux/videodev2.h>

#include "capture/EnhAVICap.h"
#include "capture/FrameConverter.h"
#include "capture/V4L2Source.h"
#include "tests/capture/CaptureFixture.h"

using namespace capturetest;
using TEncoding = TLQTestFrameSource::TEncoding;

namespace {

class Capture : public testing::Test {
protected:
    void SetUp() override { application(); }
};

// A frame of the test source at 640 × 480.
TLQRawFrame firstFrame(TLQTestFrameSource& source) {
    QString error;
    TLQFrameFormat format;
    EXPECT_TRUE(source.Open(0, error));
    EXPECT_TRUE(source.Negotiate(640, 480, format, error));
    EXPECT_TRUE(source.Start(error));
    TLQRawFrame raw;
    EXPECT_EQ(source.ReadFrame(0, raw, error), TLQFrameSource::TRead::Frame);
    return raw;
}

}  // namespace

// YUYV (two bytes a pixel, one colour pair per two pixels) and packed RGB arrive as 640 × 480
// DIBs whose every pixel is the pattern's: the saturated bars and the grey steps survive the
// full-range BT.601 round trip within 2 levels; RGB is exact.
TEST_F(Capture, YuyvAndRgbFramesBecomeThePatternIn24BitDibs) {
    struct Case {
        TEncoding Encoding;
        std::uint32_t Fourcc;
        int Tolerance;
    };
    for (const Case& c : {Case{TEncoding::YUYV, V4L2_PIX_FMT_YUYV, 2}, Case{TEncoding::RGB24, V4L2_PIX_FMT_RGB24, 0}}) {
        SCOPED_TRACE(c.Fourcc == V4L2_PIX_FMT_YUYV ? "YUYV" : "RGB24");
        TLQTestFrameSource source(c.Encoding);
        const TLQRawFrame raw = firstFrame(source);
        EXPECT_EQ(raw.Format.PixelFormat, c.Fourcc);
        EXPECT_EQ(raw.Size, std::size_t(640 * 480 * (c.Encoding == TEncoding::YUYV ? 2 : 3)));

        TLQFrameConverter converter;
        QString error;
        ASSERT_TRUE(converter.Convert(raw, error)) << error.toStdString();
        std::unique_ptr<TLQDib> dib = converter.Dib();
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->Width(), 640);
        EXPECT_EQ(dib->Height(), 480);
        EXPECT_EQ(dib->Bits(), 24);
        EXPECT_EQ(patternMismatches(*dib, c.Tolerance), 0);
        // The screen picture is the same frame.
        const QImage picture = converter.Picture();
        EXPECT_EQ(picture.pixelColor(40, 10), QColor(Qt::white));
        EXPECT_EQ(picture.pixelColor(600, 470), QColor(Qt::white));
        EXPECT_EQ(picture.pixelColor(600, 10), QColor(Qt::black));
    }
}

// A camera sending MJPEG: the converter decodes it; a damaged frame is refused with a reason
// and the last good frame stays.
TEST_F(Capture, MjpegFramesAreDecodedAndADamagedOneIsRefused) {
    QImage pattern(640, 480, QImage::Format_RGB888);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pattern.setPixelColor(x, y, TLQTestFrameSource::PatternColor(x, y, 640, 480));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(pattern.save(&buffer, "JPG", 95));

    TLQRawFrame raw;
    raw.Format = {V4L2_PIX_FMT_MJPEG, 640, 480, 0, std::uint32_t(jpeg.size())};
    raw.Data = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
    raw.Size = std::size_t(jpeg.size());
    TLQFrameConverter converter;
    QString error;
    ASSERT_TRUE(converter.Convert(raw, error)) << error.toStdString();
    std::unique_ptr<TLQDib> dib = converter.Dib();
    ASSERT_TRUE(dib);
    const QImage got = dibPixels(*dib);
    for (int bar = 0; bar < 8; ++bar)
        for (int y : {120, 360}) {
            const int x = bar * 80 + 40;  // the middle of each bar, away from JPEG's ringing
            const QColor want = TLQTestFrameSource::PatternColor(x, y, 640, 480), have = got.pixelColor(x, y);
            EXPECT_NEAR(have.red(), want.red(), 12) << x << "," << y;
            EXPECT_NEAR(have.green(), want.green(), 12) << x << "," << y;
            EXPECT_NEAR(have.blue(), want.blue(), 12) << x << "," << y;
        }

    QByteArray damaged = jpeg.left(600);
    raw.Data = reinterpret_cast<const std::uint8_t*>(damaged.constData());
    raw.Size = std::size_t(damaged.size());
    raw.Format.SizeImage = std::uint32_t(damaged.size());
    error.clear();
    EXPECT_FALSE(converter.Convert(raw, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(converter.Width(), 640);  // the good frame is kept
}

// Frames per second: 15 gives 66 ms, 25 gives 40 ms; 0 would divide by zero and is refused,
// the rate staying as it was, also while connected.
TEST_F(Capture, FpsSetsThePreviewRateAndZeroIsRefused) {
    TEnhAVICap cap(nullptr, std::make_unique<TLQTestFrameSource>());
    EXPECT_EQ(cap.Fps(), 15);
    EXPECT_EQ(cap.PreviewRate(), 66);
    EXPECT_TRUE(cap.SetFps(25));
    EXPECT_EQ(cap.PreviewRate(), 40);
    EXPECT_FALSE(cap.SetFps(0));
    EXPECT_FALSE(cap.SetFps(-3));
    EXPECT_EQ(cap.Fps(), 25);
    EXPECT_EQ(cap.PreviewRate(), 40);
    ASSERT_TRUE(cap.Connect(0));
    EXPECT_FALSE(cap.SetFps(0));
    EXPECT_EQ(cap.PreviewRate(), 40);
    EXPECT_TRUE(cap.Previewing());
}

// The control lists at most ten devices as "card driver version" and tells the version a.b.c.
TEST_F(Capture, DeviceListAndVersion) {
    TEnhAVICap many(nullptr, std::make_unique<TLQTestFrameSource>(TEncoding::YUYV, 12));
    ASSERT_EQ(many.DriverList().size(), 10);
    EXPECT_EQ(many.DriverList().first(), "Testbild 1 lumquil-test 6.1.0");
    EXPECT_EQ(many.Version(), "6.1.0");
    TEnhAVICap none(nullptr, std::make_unique<TLQTestFrameSource>(TEncoding::YUYV, 0));
    EXPECT_TRUE(none.DriverList().isEmpty());
    EXPECT_FALSE(none.Connect(0));
    EXPECT_FALSE(none.Connected());
}

// Connected with a preview, every frame comes through OnFrame as a 24-bit DIB of the
// device's size (not the control's 736 × 552); CopyFrame hands a frame over and leaves the
// clipboard as the user left it.
TEST_F(Capture, PreviewDeliversFramesAndCopyFrameLeavesTheClipboardAlone) {
    QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied"));
    TEnhAVICap cap(nullptr, std::make_unique<TLQTestFrameSource>(TEncoding::RGB24));
    cap.resize(736, 552);
    int frames = 0;
    QSize size;
    int bits = 0;
    cap.OnFrame = [&](TEnhAVICap&, TLQDib& frame) {
        ++frames;
        size = QSize(frame.Width(), frame.Height());
        bits = frame.Bits();
    };
    ASSERT_TRUE(cap.Connect(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 5000));
    EXPECT_EQ(size, QSize(640, 480));
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(cap.FrameSize(), QSize(640, 480));

    std::unique_ptr<TLQDib> copy = cap.CopyFrame();
    ASSERT_TRUE(copy);
    EXPECT_EQ(patternMismatches(*copy, 0), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "what the user copied");

    EXPECT_TRUE(cap.GrabFrame());
    EXPECT_FALSE(cap.Previewing());
    cap.Disconnect();
    EXPECT_FALSE(cap.CopyFrame());
}

// A camera unplugged while connected: the control disconnects itself, reports why, and can
// connect again.
TEST_F(Capture, ADeviceThatDisappearsDisconnectsAndReports) {
    auto owned = std::make_unique<TLQTestFrameSource>();
    TLQTestFrameSource& source = *owned;
    TEnhAVICap cap(nullptr, std::move(owned));
    QStringList reasons;
    cap.OnDeviceLost = [&](const QString& reason) { reasons << reason; };
    source.FailAfter(3);
    ASSERT_TRUE(cap.Connect(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cap.Connected(); }, 5000));
    EXPECT_EQ(reasons, QStringList{"No such device"});
    EXPECT_EQ(source.FramesDelivered(), 3);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_FALSE(cap.Previewing());

    source.FailAfter(-1);
    ASSERT_TRUE(cap.Connect(0));
    EXPECT_TRUE(cap.GrabFrame());
}

// The V4L2 source on this kind of machine: no /dev/video* at all, or a folder of nodes that
// are no capture devices, lists nothing and cannot be opened; the version comes from the
// running kernel.
TEST_F(Capture, V4l2SourceWithoutDevicesListsNone) {
    TLQV4L2Source system;
    const bool machineHasNodes = !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty();
    if (!machineHasNodes) EXPECT_TRUE(system.Devices().isEmpty());
    EXPECT_NE(system.ApiVersion(), 0u);

    QTemporaryDir folder;
    QFile fake(folder.filePath(QStringLiteral("video0")));  // a plain file: not a device
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(folder.filePath(QStringLiteral("video1"))).constData()), 0);
    TLQV4L2Source source(folder.path());
    EXPECT_TRUE(source.Devices().isEmpty());
    QString error;
    EXPECT_FALSE(source.Open(0, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(source.IsOpen());
    TLQRawFrame raw;
    EXPECT_EQ(source.ReadFrame(0, raw, error), TLQFrameSource::TRead::Failed);
    EXPECT_TRUE(source.Controls().empty());

    TEnhAVICap cap(nullptr, std::make_unique<TLQV4L2Source>(folder.path()));
    EXPECT_TRUE(cap.DriverList().isEmpty());
    EXPECT_FALSE(cap.Connect(0));
}
