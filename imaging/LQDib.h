// TLQDib: the one raster image of the program. Every picture of the image pool, every picture
// drawn into a layout and every printer tile is one. It holds a packed DIB (RVTDib), loads and
// saves itself by file extension through the image pack, draws itself with a QPainter,
// applies the pack's effects, exchanges pixels with the clipboard, and can park its pixels in
// a file ("dormant") that is read back on first use.
//
// Threads. An image may be used by the user-interface thread and by print and save jobs at
// once. Every operation below takes the image's lock for its own duration (the lock is
// recursive), so no operation ever sees another one half done. What must see the same pixels
// across several calls (a handle from GetDibHandle, Header(), Row(), a loop of printer tiles, a
// save) holds the lock itself with TLQDibLock for that span. The user-interface thread never
// waits for an image a job may hold: it takes it with TLQDibTryLock and, when that fails, uses
// what it already has (the preview it keeps) or refuses the command. Progress and errors of an
// operation on a worker thread never reach the interface's hook or a message box directly
// (imaging/LQProgress.h).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>

#include "imaging/LQProgress.h"
#include "imaging/LQResample.h"
#include "platform/Color.h"
#include "rastervane/RVDib.h"
#include "rastervane/RVImport.h"
#include "rastervane/RVJpeg.h"
#include "rastervane/RVPcd.h"
#include "rastervane/effects/RVEffects.h"

// Depth the owner wants a saved image to have; kept for the owner, the writers always write
// the image's own depth.
enum TSaveResolution { sColorVga, sMonoChrome, sColor16, sColor256, sColorTrue, sJpegGray, sAutoMatic };

// Colour corrections made on a scaled copy (a printer profile's entry chooses them): colour
// factors 1..255 (neutral 10), brightness and contrast -255..255 (neutral 0), sharpness
// -9..9 (neutral 0), gamma 10..50 (neutral 10).
struct TLQCorrection {
    int Red = 10;
    int Green = 10;
    int Blue = 10;
    int Bright = 0;
    int Contrast = 0;
    int Sharpness = 0;
    int Gamma = 10;

    bool operator==(const TLQCorrection&) const = default;
};

class TLQDib : public rv::RVTDib {
public:
    // Progress of a long operation: percent 0..100 and the operation's text; setting
    // CancelProcess asks the operation to stop.
    using TRVMesProgress = TLQProgressHook;
    // An error of the image pack: its code and text.
    using TlibError = std::function<void(TLQDib* Sender, short ErrorCode, const QString& ErrorString)>;

    TLQDib();
    ~TLQDib() override;

    // ---- pixel size, depth and physical size ----
    // From the DIB header while pixels are attached, else the size remembered from the last
    // attached DIB (so a dormant image keeps its size).
    int Width() const;
    int Height() const;
    int Bits() const;
    // Reading always answers 0; writing (with pixels and a value other than 0) sets the
    // resolution: pixels per metre = Round(pixel width / (value × 0.01)).
    float CMWidth() const { return 0; }
    float CMHeight() const { return 0; }
    void SetCMWidth(float cm);
    void SetCMHeight(float cm);
    // Today's date at first; after a successful load, the file's modification time.
    QDateTime DateTime() const;

    // ---- save settings ----
    int JPegSaveQuality() const { return FJPegSaveQuality; }
    // 1..100; any other value stores 25.
    void SetJPegSaveQuality(int quality);
    int JPegSaveSmooth() const { return FJPegSaveSmooth; }
    // Values above 100 store 5.
    void SetJPegSaveSmooth(int smooth);

    bool ImageDither = false;        // kept for the readers' owner; the readers give 24 bits
    bool PNGInterLaced = false;
    QString SaveFileName;            // kept for the owner
    TSaveResolution ImageWriteRes = sAutoMatic;
    int CVPGamma = 10;
    rv::TTiffCompression TifSaveCompress = rv::sNONE;
    short TiffPage = 0;
    bool TiffAppend = false;
    rv::TPCDMode PCDMode = rv::pcd_BASE4;
    lqp::ColorRef RotateBackColor = lqp::rgb(255, 255, 255);
    rv::BWCopyFlags B_W_CopyFlags = rv::C_DEL;
    rv::TSortDither ReduceDither = rv::RV_BAYER;   // kept for the owner's colour reductions
    // The image's own progress handler, called on whatever thread runs the operation. Empty
    // (the default): the progress takes the route of the thread (ReportProgress: the
    // interface's hook on its thread, the job on a job's thread). Set a handler that does
    // nothing to keep an image quiet.
    TRVMesProgress OnProgress;
    TlibError OnRvlibError;
    // A BMP file from which the pixels are read back when they are next needed (read and
    // written under the image's lock).
    QString DormantFile;

    // ---- pixels read from their own file when first needed ----
    // An image that comes with a layout names a picture file; its pixels are read from that
    // file only when something needs them (GetDibHandle), like a dormant image's, and may be
    // dropped again while unchanged (PixelsCanBeReadAgain), so that a job can draw many large
    // photos one after the other. The file is only ever read, never written or deleted.
    // TakeSourceFile takes `fileName` as that file and reads size, depth and date from its
    // header, so the image can be measured before its pixels are read. False, with the pack's
    // last error, when the file is missing or not a picture the pack reads.
    bool TakeSourceFile(const QString& fileName);
    QString SourceFile() const;

    // Rotation in whole degrees (0..359) requested while dormant, applied when woken.
    int PendingAngle() const { return FPendingAngle; }
    // True after MakeGray; copied by Assign.
    bool IsGray() const { return FIsGray; }

    // ---- pixels ----
    // The DIB handle, reading a dormant image back first; null without pixels. The handle
    // stays this image's only while the caller holds the lock (TLQDibLock).
    HLQMEM GetDibHandle();
    // Attaches a locked DIB (see RVTDib::AttachDib) and remembers its size.
    bool AttachDib(std::uint8_t* dib) override;
    // Takes over a DIB handle; a null handle is ignored (answer true).
    bool AttachHandle(HLQMEM dib);
    // A copy of the other image's pixels (waking it if dormant) and its grey flag.
    bool Assign(TLQDib& source);
    // The colour at (x, y), y counted from the top. Answers the palette index for images of
    // 8 bits or fewer, 0 above, and -1 (outputs untouched) outside the image.
    int GetPixelRGB(int x, int y, std::uint8_t& Blue, std::uint8_t& Green, std::uint8_t& Red);
    // Sets (x, y) to the colour (the nearest palette entry for 8 bits or fewer).
    void SetPixelColor(int x, int y, lqp::ColorRef color);

    // ---- change counter ----
    // Counts every change of the pixels: attaching a DIB (loading, effects, pasting) and every
    // pixel or resolution set through this object. Code that writes pixels through Row() or
    // PixelData() calls Changed() afterwards.
    std::uint64_t ChangeCount() const { return FChangeCount.load(); }
    void Changed() { ++FChangeCount; }
    // True while DormantFile holds exactly the pixels in memory: they were read from it and
    // have not changed since (a pending turn applied on waking counts as a change).
    bool DormantFileIsCurrent() const;
    // True while the pixels in memory are exactly those of the file they were read from
    // (DormantFile or SourceFile) and that file is still there: dropping them loses nothing.
    bool PixelsCanBeReadAgain() const;

    // ---- locking ----
    // The number of Lock calls not yet undone, by any thread.
    int LockCount() const { return FLockCount.load(); }
    // Waits until no other thread holds the image, then holds it (again, for the holder).
    void Lock();
    // Locks and answers true only when no lock at all is held on this image, the caller's own
    // included; never waits.
    bool TryLock();
    void Unlock();

    // ---- files ----
    // Loads by extension (content decides for unknown extensions). Raises rv::ERVError "Input
    // filename isn't valid" for a missing file; a failing reader answers false, its reason in
    // the pack's last error.
    bool LoadFromFile(const QString& FileName);
    // Reads only what a preview needs: the picture of a JPEG file at a reduced size (covering
    // what `wanted` asks for the full size) into `preview`, while this image drops its pixels
    // and remembers the full size and date: the file itself then stands in for a dormant file
    // (DormantFile), read in full when the pixels are first needed. False for other formats
    // (nothing changed) or when reading fails (the pack's last error).
    bool LoadPreviewOf(const QString& FileName, const rv::WantedSize& wanted, TLQDib& preview);
    // For a picture whose pixels are not in memory: reads the file it would be woken from, when
    // that is a JPEG, at the smallest reduced size covering `wanted` into `into`, and leaves this
    // image as it is. False (nothing read) when the pixels are here, turns are pending, the file
    // is of another format or reading fails: the caller then wakes the picture whole.
    bool ReadReducedInto(const rv::WantedSize& wanted, TLQDib& into);
    // Saves by extension; an extension without a writer gets ".jpg" appended and is written
    // as JPEG. *WrittenName (when given) receives the name actually written. Raises
    // rv::ERVError "Input image is empty" without pixels.
    bool SaveToFile(const QString& FileName, QString* WrittenName = nullptr);
    // The name SaveToFile writes for `fileName`: itself when a writer knows its extension,
    // else with ".jpg" appended.
    static QString WrittenName(const QString& fileName);
    // The format of a file by its content ("JPEG", "PNG", ...); on failure the error is reported.
    bool DetectFormat(const QString& FileName, QString& TypeName);
    // The type name ("CVP", "QJG", "BMP", "TIF", ...) of an extension that LoadFromFile
    // dispatches without looking at the content; empty for the others.
    static QString ExtensionType(const QString& FileName);
    // Writes the file with the writer of `Type` ("BMP", "JPG", "PNG", "PCX", "TIF", "GIF",
    // "TGA", "QJG"; anything else JPEG) under exactly that name, whatever its extension
    // (SaveToFile is this with the type of the extension).
    bool SaveToFileAs(const QString& FileName, const QString& Type);

    // The raw video frame format .CVP: three planes of 512 × 512 bytes (red, green, blue),
    // made into a 484 × 661 picture of 4.1 × 5.6 cm. Answers the new DIB, or null with the
    // pack's last error (files shorter than the three planes are refused).
    static HLQMEM ReadCVP(std::span<const std::uint8_t> data, int gamma, const rv::RVProgress& progress = {});

    // ---- effects ----
    // Each runs one operation of the pack's effects on this image and keeps the result; a
    // failing operation leaves the image unchanged. Parameters and ranges: rastervane/effects.
    bool AdjustColors(int blue, int green, int red, int contrast, int brightness);
    bool Sharpen(int amount);
    bool GammaCorrect(int value);
    bool Brighten(int value);
    // Degrees, counter-clockwise for positive angles; corners get RotateBackColor. A dormant
    // image is not woken: the turn is remembered (PendingAngle) and done when it wakes.
    bool Rotate(double angle);
    bool Mirror(bool horizontal, bool vertical);
    bool Invert();
    bool MakeGray();
    // A rectangle of another DIB at its own size; a negative left or top becomes 0, and a
    // rectangle past the right or bottom edge is moved back inside (and cut to the image).
    bool CopyRect(HLQMEM source, int left, int top, int width, int height);
    // The whole of another DIB resized.
    bool ScaleTo(HLQMEM source, int newWidth, int newHeight);
    // This image cut to the rectangle (nothing happens without pixels).
    bool CropTo(int left, int top, int width, int height);

    // ---- resampled copies (imaging/LQDibScaled.cpp) ----
    // The whole image resampled to DestWidth × DestHeight with filter 1..7, corrected when a
    // correction is given (colours, brightness and contrast, then sharpness, then gamma, each
    // only when not neutral). A source size other than the image's (0: the image's) widens
    // the destination size in proportion (a negative source extent, or a widened size beyond
    // the range of int, answers none). None without pixels (a dormant image is not woken),
    // for another filter index or another depth than 24 bits. `Mode` Antialias widens the
    // filter when reducing (imaging/LQResample.h); Plain is the printed default.
    std::unique_ptr<TLQDib> MakeScaledCopy(int DestWidth, int DestHeight, int SourceWidth, int SourceHeight,
                                           const TLQCorrection* Correction, int FilterIndex,
                                           TLQResampleMode Mode = TLQResampleMode::Plain);
    // The top-down source rectangle resampled to DestWidth × DestHeight (a printer tile); a
    // width or height of 0 or less means the rest of the image, and the rectangle is kept
    // inside the image as CopyRect keeps it. With filter index 0 (or outside 1..7) or another
    // depth than 24 bits, the rectangle unscaled. None without pixels. Neighbouring tiles read
    // the image around their rectangle, so they join without a seam in either mode.
    std::unique_ptr<TLQDib> MakeScaledPart(int DestWidth, int DestHeight, const QRect& SourceRect,
                                           const TLQCorrection* Correction, int FilterIndex,
                                           TLQResampleMode Mode = TLQResampleMode::Plain);

    // ---- drawing ----
    // The whole image stretched into `dest`.
    bool Draw(QPainter& canvas, const QRect& dest);
    // A part of the image (top-down source rectangle) stretched into `dest`.
    bool DrawRect(QPainter& canvas, const QRect& dest, const QRect& source);
    // As DrawRect, a zero source width or height meaning the whole width or height; when the
    // image cannot be drawn in one piece it is drawn in bands of 256 destination rows.
    bool DrawPart(QPainter& canvas, const QRect& dest, const QRect& source);

    // ---- mask ----
    // An optional mask for drawing the image transparently, stretched over the whole image
    // and read as grey (1-bit or 8-bit): where it is white what lies under the image stays,
    // where it is black the image shows. Without one the image is opaque; nothing in the
    // program sets one yet. Every SetMask counts MaskStamp up, so that bitmaps made through the
    // mask can tell that they are stale. A null image removes the mask. Not copied by Assign.
    QImage Mask() const;
    bool HasMask() const;
    int MaskStamp() const;
    void SetMask(const QImage& mask);

    // ---- clipboard ----
    bool CopyToClipboard();
    virtual bool CutToClipboard();
    virtual bool PasteFromClipboard();

    // ---- events ----
    // Reports the pack's current operation text to OnProgress, or by the thread's route when
    // there is no OnProgress; false when cancelled.
    bool DoProgress(int Percent);
    // Passes the pack's last error to OnRvlibError, or shows it in an error box. Off the
    // user-interface thread, without a handler, nothing is shown.
    void ReportError();

private:
    friend class TLQDibLock;
    rv::RVProgress progress();
    void lockConst() const;
    void unlockConst() const;
    void remember();
    bool attachResult(HLQMEM dib);
    bool runEffect(const char* name, HLQMEM source, const std::function<HLQMEM(HLQMEM)>& operation);
    bool runInPlace(const char* name, const std::function<int(HLQMEM)>& operation);
    bool imageCopy(HLQMEM source, int newWidth, int newHeight, const QRect& rect);
    bool stretch(QPainter& canvas, const QRect& dest, const QRect& source);
    bool drawBands(QPainter& canvas, const QRect& dest, const QRect& source);
    bool drawScaledCopy(QPainter& canvas, const QRect& dest, const QRect& source);

    int FWidth = 0, FHeight = 0, FBits = 0;  // remembered from the last attached DIB
    int FJPegSaveQuality = 100;
    int FJPegSaveSmooth = 0;
    int FPendingAngle = 0;
    bool FIsGray = false;
    QDateTime FDateTime;
    // The lock: a recursive mutex, and the number of holds, changed only by its holder.
    mutable std::recursive_mutex FLock;
    mutable std::atomic<int> FLockCount{0};
    std::atomic<std::uint64_t> FChangeCount{0};
    std::uint64_t FWokenAt = 0;  // ChangeCount right after the pixels were read from DormantFile
    bool FWoken = false;         // the pixels in memory came from DormantFile or FSourceFile
    QString FWokenFrom;          // the file they came from
    QString FSourceFile;
    QImage FMask;
    int FMaskStamp = 0;
};

// Holds an image's lock for a scope (also when an exception leaves it); see the top of this
// file for when to hold it.
class TLQDibLock {
public:
    explicit TLQDibLock(const TLQDib& dib) : FDib(dib) { FDib.lockConst(); }
    ~TLQDibLock() { FDib.unlockConst(); }
    TLQDibLock(const TLQDibLock&) = delete;
    TLQDibLock& operator=(const TLQDibLock&) = delete;

private:
    const TLQDib& FDib;
};

// The user interface's way to take an image: holds its lock only when no one holds it
// (TryLock), never waits. Test it: `if (TLQDibTryLock lock(dib); lock) ...`.
class TLQDibTryLock {
public:
    explicit TLQDibTryLock(TLQDib& dib) : FDib(dib.TryLock() ? &dib : nullptr) {}
    ~TLQDibTryLock() {
        if (FDib) FDib->Unlock();
    }
    TLQDibTryLock(const TLQDibTryLock&) = delete;
    TLQDibTryLock& operator=(const TLQDibTryLock&) = delete;
    explicit operator bool() const { return FDib != nullptr; }

private:
    TLQDib* FDib;
};
