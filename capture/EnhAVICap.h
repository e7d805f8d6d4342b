// TEnhAVICap: the capture control. It shows the live picture of a capture device and hands
// out its frames as 24-bit images. The device sits behind a TLQFrameSource (V4L2 in the
// program); every frame, whatever the device delivers, is converted by libv4lconvert.
//
// Linux has no overlay (a picture the graphics card draws straight from the device), so
// "overlay" is shown as a preview. The preview reads a frame every 1000 div Fps ms on the
// user-interface thread without waiting for the device: a frame that is not ready yet is
// simply taken at the next tick.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "capture/FrameConverter.h"
#include "capture/FrameSource.h"

class QTimer;
class TLQDib;

enum class TEACVideoBits { vd8bits, vd16bits, vd24bits };
enum class TEACConnectAs { caNone, caPreview, caOverlay };

class TEnhAVICap : public QWidget {
    Q_OBJECT
public:
    // The control takes `source` (null: the program's source, MakeFrameSource()) and lists its
    // devices now.
    explicit TEnhAVICap(QWidget* parent = nullptr, std::unique_ptr<TLQFrameSource> source = {});
    ~TEnhAVICap() override;

    // ---- properties
    bool OkToCapture = true;     // kept for the settings of callers; grabbing stills needs no permission
    bool CaptureAudio = true;    // no sound is recorded with still pictures
    // The device always delivers what converts to 24 bits; the DIBs handed out are 24-bit.
    TEACVideoBits Depth = TEACVideoBits::vd24bits;
    TEACConnectAs ConnectAs = TEACConnectAs::caPreview;
    int Fps() const { return FFps; }
    // Frames per second of the preview, 1 or more. 0 or less is refused (false) and the rate
    // stays as it was; when connected the preview runs at the new rate at once.
    bool SetFps(int fps);
    int PreviewRate() const { return 1000 / FFps; }  // ms between two preview frames

    // Each frame of the preview and each grabbed frame, valid only during the call.
    std::function<void(TEnhAVICap& sender, TLQDib& frame)> OnFrame;
    // The device failed while connected (unplugged): the control has disconnected itself and
    // reports the reason.
    std::function<void(const QString& reason)> OnDeviceLost;

    // ---- devices
    // "card driver version" of each device, index 0 .. at most 9, listed when the control was made.
    const QStringList& DriverList() const { return FDrivers; }
    // The V4L2 version as "a.b.c".
    QString Version() const;

    // Connects device `index` and sets it up; disconnects again when that fails (false).
    bool Connect(int index);
    // Sets the connected device up for the control's size (false with ErrorText on failure).
    bool Setup(int index);
    void Disconnect();
    bool Connected() const { return FConnected; }
    int DriverIndex() const { return FIndex; }
    QString ErrorText() const { return FError; }

    void SetPreview(bool on);
    void SetOverlay(bool on) { SetPreview(on); }
    bool Previewing() const;
    bool HasOverlay() const { return false; }

    // Stops the live picture and takes one frame (waits up to two seconds for it).
    bool GrabFrame();
    // The current frame as a new 24-bit image for the caller to keep; null when there is none.
    // The frame is handed over directly: the system clipboard is never used.
    std::unique_ptr<TLQDib> CopyFrame();
    // The current frame's size (the device's frame size once connected).
    QSize FrameSize() const;
    QImage CurrentPicture() const { return FPicture; }

    // The device's own dialogs: its settings (brightness, contrast, … as the device offers
    // them) and its frame size. Linux drivers have no display dialog.
    bool HasDlgVideoSource();
    bool HasDlgVideoFormat();
    bool HasDlgVideoDisplay() const { return false; }
    void DlgVideoSource();
    void DlgVideoFormat();
    void DlgVideoDisplay() {}

    TLQFrameSource& Source() { return *FSource; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    bool readFrame(int timeoutMs);
    void lose(const QString& reason);

    std::unique_ptr<TLQFrameSource> FSource;
    std::unique_ptr<TLQFrameConverter> FConverter;
    QStringList FDrivers;
    QTimer* FTimer = nullptr;
    int FFps = 15;
    int FIndex = -1;
    bool FConnected = false;
    bool FLive = false;  // preview switched on
    QString FError;
    QSize FFrameSize;  // what the device agreed to deliver
    QImage FPicture;
};
