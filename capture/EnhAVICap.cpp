/*
 * A Qt widget that drives one frame source and shows its picture. Connect opens a device through
 * Setup, which asks for frames sized to the widget, starts streaming and builds a
 * TLQFrameConverter from the source's descriptor. A QTimer owned by the widget calls tick, and
 * tick, GrabFrame and CopyFrame all read through readFrame, which stores the converted picture for
 * painting and passes a DIB to OnFrame. A failed read goes to lose, which disconnects and reports
 * through OnDeviceLost.
 */
#include "capture/EnhAVICap.h"

#include <QPainter>
#include <QTimer>

#include "capture/VideoControls.h"
#include "imaging/LQDib.h"

namespace {
constexpr int kGrabTimeoutMs = 2000;
}

TEnhAVICap::TEnhAVICap(QWidget* parent, std::unique_ptr<TLQFrameSource> source)
    : QWidget(parent), FSource(source ? std::move(source) : MakeFrameSource()), FTimer(new QTimer(this)) {
    // Only the first ten names are kept, which matches the index range 0..9 of DriverList.
    FDrivers = FSource->Devices().mid(0, 10);
    resize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At the default 15 fps the interval is 1000 / 15 = 66 ms.
    FTimer->setInterval(PreviewRate());
    connect(FTimer, &QTimer::timeout, this, &TEnhAVICap::tick);
}

TEnhAVICap::~TEnhAVICap() { Disconnect(); }

bool TEnhAVICap::SetFps(int fps) {
    if (fps < 1) return false;  // a rate of 0 frames would divide by zero: keep the old one
    FFps = fps;
    FTimer->setInterval(PreviewRate());
    return true;
}

QString TEnhAVICap::Version() const {
    const std::uint32_t v = FSource->ApiVersion();
    // Each part is one byte of the packed version, so 6 << 16 | 1 << 8 | 0 becomes "6.1.0".
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

bool TEnhAVICap::Connect(int index) {
    // An existing connection counts as success whatever `index` is asked for.
    if (FConnected) return true;
    if (!Setup(index)) {
        Disconnect();
        return false;
    }
    return true;
}

bool TEnhAVICap::Setup(int index) {
    FError.clear();
    FTimer->stop();
    FLive = false;
    // The device is reopened only for another index or when the source has closed, so a second
    // Setup on the same open device just asks for a new format.
    if (index != FIndex || !FSource->IsOpen()) {
        FSource->Close();
        FConnected = false;
        if (!FSource->Open(index, FError)) return false;
        FIndex = index;
    }
    FConnected = true;
    TLQFrameFormat format;
    // The widget's size is the wanted frame size; std::max keeps a zero-sized widget from asking
    // for 0 × 0.
    if (!FSource->Negotiate(std::max(width(), 1), std::max(height(), 1), format, FError) || !FSource->Start(FError))
        return false;
    FFrameSize = QSize(format.Width, format.Height);
    FConverter = std::make_unique<TLQFrameConverter>(FSource->ConverterFd());
    if (!FConverter->IsValid()) {
        FError = QStringLiteral("the frame converter cannot be made");
        return false;
    }
    // The old picture is dropped so that CopyFrame waits for a frame in the new format.
    FPicture = QImage();
    SetPreview(ConnectAs != TEACConnectAs::caNone);
    return true;
}

void TEnhAVICap::Disconnect() {
    FTimer->stop();
    FLive = false;
    FSource->Close();
    FConverter.reset();
    FConnected = false;
    FIndex = -1;
    update();
}

void TEnhAVICap::SetPreview(bool on) {
    FLive = on && FConnected;
    if (FLive)
        FTimer->start(PreviewRate());
    else
        FTimer->stop();
}

bool TEnhAVICap::Previewing() const { return FLive; }

void TEnhAVICap::tick() { readFrame(0); }

// Preview ticks pass 0, so the user-interface thread never waits; NotReady just leaves the old
// picture on screen.
bool TEnhAVICap::readFrame(int timeoutMs) {
    if (!FConnected || !FConverter) return false;
    TLQRawFrame raw;
    QString reason;
    switch (FSource->ReadFrame(timeoutMs, raw, reason)) {
    case TLQFrameSource::TRead::NotReady: return false;
    case TLQFrameSource::TRead::Failed: lose(reason); return false;
    case TLQFrameSource::TRead::Frame: break;
    }
    // A damaged frame (a broken MJPEG picture) is skipped; the next one may be whole.
    if (!FConverter->Convert(raw, reason)) return false;
    FPicture = FConverter->Picture();
    if (OnFrame) {
        // The DIB is made only when a handler is set and is destroyed when the handler returns.
        if (std::unique_ptr<TLQDib> frame = FConverter->Dib()) OnFrame(*this, *frame);
    }
    update();
    return true;
}

void TEnhAVICap::lose(const QString& reason) {
    Disconnect();
    FError = reason;
    if (OnDeviceLost) OnDeviceLost(reason);
}

bool TEnhAVICap::GrabFrame() {
    // The timer stops first, so no tick replaces the grabbed frame before the caller uses it.
    SetPreview(false);
    return readFrame(kGrabTimeoutMs);
}

std::unique_ptr<TLQDib> TEnhAVICap::CopyFrame() {
    // A picture already shown is reused; the wait of up to two seconds happens only when there is
    // none yet.
    if (FPicture.isNull() && !readFrame(kGrabTimeoutMs)) return nullptr;
    return FConverter ? FConverter->Dib() : nullptr;
}

QSize TEnhAVICap::FrameSize() const {
    return FConnected && !FFrameSize.isEmpty() ? FFrameSize : size();
}

bool TEnhAVICap::HasDlgVideoSource() { return FConnected && !FSource->Controls().empty(); }
// With a single offered size there is nothing to choose, so the dialog is offered from two sizes
// up.
bool TEnhAVICap::HasDlgVideoFormat() { return FConnected && FSource->FrameSizes().size() > 1; }

void TEnhAVICap::DlgVideoSource() {
    if (!FConnected) return;
    TLQVideoControlsDlg dialog(*FSource, this);
    dialog.exec();
}

void TEnhAVICap::DlgVideoFormat() {
    if (!FConnected) return;
    TLQVideoFormatDlg dialog(FSource->FrameSizes(), FrameSize(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QSize size = dialog.Chosen();
    resize(size);
    // A failed Setup on a device that was working is handled like an unplugged device, and
    // OnDeviceLost fires.
    if (!Setup(FIndex)) lose(FError);
}

void TEnhAVICap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent leaves the background unpainted, so black fills the whole widget until
    // the first frame arrives.
    if (FPicture.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), FPicture);
}
