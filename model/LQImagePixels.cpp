// The pixel side of TLQImage and the image pool: the pixel object (TLQDib), the thumbnail,
// preview and mask preview cached from it, dormant pixels and rotation.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTransform>

#include <mutex>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "model/LQHelpers.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "platform/MessageSink.h"

namespace {

// Deletes a parking file. Only files in the temporary image folder are the image's own: a
// picture read at preview size wakes from the user's file itself, which is never deleted.
void RemoveDormantFile(const QString& path) {
    if (!path.isEmpty() && path.startsWith(TempImageFolder())) QFile::remove(path);
}

class TLQDibPart final : public TLQImagePixelPart {
public:
    // A dormant file belongs to the image: it goes with it.
    ~TLQDibPart() override { RemoveDormantFile(FDib->DormantFile); }

    TLQImageFacts Facts(const TLQImage& image, int resolution) const override {
        const std::shared_ptr<TLQDib> dib = Dib();
        TLQImageFacts f;
        {
            const TLQDibLock locked(*dib);
            f.Width = dib->Width();
            f.Height = dib->Height();
            f.Bits = dib->Bits();
            f.DateTime = dib->DateTime();
        }
        f.CMWidth = image.GetCMWidth(resolution);
        f.CMHeight = image.GetCMHeight(resolution);
        return f;
    }

    std::shared_ptr<TLQDib> Dib() const {
        std::lock_guard lock(Mutex);
        return FDib;
    }

    // Puts `dib` in place of the pixel object and answers the old one; the bitmaps made from
    // the old one go.
    std::shared_ptr<TLQDib> Replace(std::shared_ptr<TLQDib> dib) {
        std::lock_guard lock(Mutex);
        DropBitmapsLocked();
        return std::exchange(FDib, std::move(dib));
    }

    // The cached bitmaps. Mutex is a leaf lock: nothing else is taken while it is held, so it
    // may be taken under a pixel object's lock.
    mutable std::mutex Mutex;
    QImage Thumbnail;
    QImage Preview;
    QImage MaskPreview;
    int MaskStamp = 0;  // the pixel object's MaskStamp when MaskPreview was made

    // Reads or writes a cached bitmap under the mutex; a bitmap made from a pixel object that
    // has been replaced meanwhile is not kept.
    QImage Get(QImage TLQDibPart::*bitmap) const {
        std::lock_guard lock(Mutex);
        return this->*bitmap;
    }
    void Put(QImage TLQDibPart::*bitmap, const QImage& value, const TLQDib* madeFrom) {
        std::lock_guard lock(Mutex);
        if (FDib.get() == madeFrom) this->*bitmap = value;
    }
    // The mask preview with the mask stamp it was made for.
    QImage MaskPreviewFor(const QSize& size, int stamp) const {
        std::lock_guard lock(Mutex);
        return MaskPreview.size() == size && MaskStamp == stamp ? MaskPreview : QImage();
    }
    void PutMaskPreview(const QImage& value, int stamp, const TLQDib* madeFrom) {
        std::lock_guard lock(Mutex);
        if (FDib.get() != madeFrom) return;
        MaskPreview = value;
        MaskStamp = stamp;
    }

    // Drops every bitmap made from the pixels.
    void DropBitmaps() {
        std::lock_guard lock(Mutex);
        DropBitmapsLocked();
    }

private:
    void DropBitmapsLocked() {
        Thumbnail = QImage();
        Preview = QImage();
        MaskPreview = QImage();
    }

    std::shared_ptr<TLQDib> FDib = std::make_shared<TLQDib>();
};

const TLQDibPart* dibPartOf(const TLQImage& image) { return dynamic_cast<const TLQDibPart*>(image.PixelPart()); }

TLQDibPart& dibPartOf(TLQImage& image) {
    return dynamic_cast<TLQDibPart&>(image.PixelPart([] { return std::make_unique<TLQDibPart>(); }));
}

// An image's pixel part and its pixel object, held under the object's lock while this lives.
struct TLockedPixels {
    TLQDibPart& Part;
    std::shared_ptr<TLQDib> Dib;
    TLQDibLock Locked;
};

TLockedPixels lockedPixels(TLQImage& image) {
    TLQDibPart& part = dibPartOf(image);
    std::shared_ptr<TLQDib> dib = part.Dib();
    TLQDib& object = *dib;
    return {part, std::move(dib), TLQDibLock(object)};
}

std::mutex gScreenMutex;
std::function<QSize()> gScreenSize;
QSize gLastScreen(1920, 1080);  // what the user-interface thread saw last

// The preview size for an image of w × h pixels under the preview mode; a masked image is
// previewed at full size.
QSize previewSize(int w, int h, bool masked) {
    return masked ? QSize(w, h) : ScreenFriendlySize(w, h, ModelSettings().PreviewMode);
}

// `dib` drawn scaled into a new white bitmap of `size`; null when the bitmap can't be made.
QImage drawnInto(TLQDib& dib, const QSize& size) {
    QImage bitmap(size, QImage::Format_RGB32);
    if (bitmap.isNull()) return bitmap;
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    dib.Draw(painter, QRect(QPoint(0, 0), size));
    return bitmap;
}

// The thumbnail of `dib` at `size`: every thumbnail pixel averages the picture's pixels it
// covers. (Drawing samples one pixel of each, which turns the fine detail of a photo 20 to 50
// times larger than its thumbnail into noise.) Null when a bitmap can't be made.
QImage thumbnailInto(TLQDib& dib, const QSize& size) {
    const QImage whole = dib.ToQImage(0, dib.Height());
    if (whole.isNull()) return drawnInto(dib, size);
    return whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// `dib` at `size` drawn through its mask: alpha = 255 − the stretched mask's grey, fully
// transparent pixels black. Null when a bitmap can't be made.
QImage maskedInto(TLQDib& dib, const QSize& size) {
    QImage picture = drawnInto(dib, size);
    if (picture.isNull()) return picture;
    const QImage mask =
        dib.Mask().convertToFormat(QImage::Format_Grayscale8).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull() || picture.isNull()) return {};
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const uchar* grey = mask.constScanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const QRgb alpha = 255u - grey[x];
            line[x] = alpha == 0 ? 0 : (line[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    return picture;
}

// A cached bitmap turned like the pixels (positive angles counter-clockwise), corners white.
QImage turned(const QImage& bitmap, int degrees) {
    if (bitmap.isNull()) return bitmap;
    const QImage rotated = bitmap.transformed(QTransform().rotate(-degrees), Qt::SmoothTransformation);
    if (!rotated.hasAlphaChannel()) return rotated;
    QImage out(rotated.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, rotated);
    return out;
}

// A cached bitmap could not be made: text 1286.
void showNoMemoryForBitmap() { lqp::showMessage(LangString(1286).toStdString(), {}, lqp::MsgIcon::Information); }

// Claims the first free "LQDImg<n>.bmp" in `folder` by creating it; empty when none can be made.
QString claimDormantFile(const QString& folder) {
    for (int n = 1; n < 1000000; ++n) {
        const QString path = folder + QStringLiteral("LQDImg%1.bmp").arg(n);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        if (!f.exists()) return {};  // the folder refuses new files
    }
    return {};
}

}  // namespace

QSize ScreenFriendlySize(int w, int h, int mode) {
    if ((mode != 0 && mode != 1) || w <= 0 || h <= 0) return {w, h};
    const QSize screen = ScreenSize();
    const double share = mode == 0 ? 2 : 1;  // half or all of the screen's width or height
    if (double(w) * h <= double(screen.width()) * screen.height() / (share * share)) return {w, h};
    if (h < w) {
        const int width = Round(std::min(double(w), screen.width() / share));
        return {width, Round(double(h) * width / w)};
    }
    const int height = Round(std::min(double(h), screen.height() / share));
    return {Round(double(w) * height / h), height};
}

// ---- Screen ---------------------------------------------------------------------------------

void SetScreenSizeSource(std::function<QSize()> source) {
    std::lock_guard lock(gScreenMutex);
    gScreenSize = std::move(source);
}

QSize ScreenSize() {
    {
        std::lock_guard lock(gScreenMutex);
        if (gScreenSize) return gScreenSize();
    }
    // Screens belong to the user-interface thread: only it asks them.
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QScreen* screen = app && QThread::currentThread() == app->thread() ? QGuiApplication::primaryScreen() : nullptr;
    std::lock_guard lock(gScreenMutex);
    if (screen) gLastScreen = screen->size();
    return gLastScreen;
}

// ---- TLQImage -------------------------------------------------------------------------------

std::shared_ptr<TLQDib> TLQImage::Dib() { return dibPartOf(*this).Dib(); }

void TLQImage::SetDib(std::unique_ptr<TLQDib> dib) {
    // An image always has a pixel object, if empty.
    std::shared_ptr<TLQDib> next = dib ? std::shared_ptr<TLQDib>(std::move(dib)) : std::make_shared<TLQDib>();
    QString nextFile;
    {
        const TLQDibLock locked(*next);
        nextFile = next->DormantFile;
    }
    const std::shared_ptr<TLQDib> old = dibPartOf(*this).Replace(next);
    // The old object's dormant file goes with it (a holder of the old object that has not
    // woken it yet then finds no pixels).
    const TLQDibLock locked(*old);
    if (old->DormantFile != nextFile) RemoveDormantFile(old->DormantFile);
}

double TLQImage::GetCMWidth() const { return GetCMWidth(OutputResolution()); }
double TLQImage::GetCMHeight() const { return GetCMHeight(OutputResolution()); }

double TLQImage::GetCMWidth(int resolution) const {
    const TLQDibPart* part = dibPartOf(*this);
    const int width = part ? part->Dib()->Width() : 0;
    return width >= 1 ? PixelsToCm(width, PixelDpi > 0 ? PixelDpi : resolution) : CMWidth;
}

double TLQImage::GetCMHeight(int resolution) const {
    const TLQDibPart* part = dibPartOf(*this);
    const int height = part ? part->Dib()->Height() : 0;
    return height >= 1 ? PixelsToCm(height, PixelDpi > 0 ? PixelDpi : resolution) : CMHeight;
}

void TLQImage::SetCMWidth(float cm) {
    CMWidth = cm;
    Dib()->SetCMWidth(cm);
}

void TLQImage::SetCMHeight(float cm) {
    CMHeight = cm;
    Dib()->SetCMHeight(cm);
}

QImage TLQImage::GetThumbnail() {
    const TLockedPixels pixels = lockedPixels(*this);
    TLQDibPart& part = pixels.Part;
    const std::shared_ptr<TLQDib>& dib = pixels.Dib;
    const TLQModelSettings settings = ModelSettings();
    const int tw = settings.ThumbWidth, th = settings.ThumbHeight;
    const QImage have = part.Get(&TLQDibPart::Thumbnail);
    const QSize size = have.size();
    const bool fits = !have.isNull() && (size.width() == tw || size.height() == th || size.width() == th || size.height() == tw);
    if (!dib->HasPixels() || fits) return have;
    const QRect box = FitRect(QRect(0, 0, tw, th), dib->Width(), dib->Height());
    const QImage thumbnail = thumbnailInto(*dib, box.size());
    if (thumbnail.isNull()) return have;
    part.Put(&TLQDibPart::Thumbnail, thumbnail, dib.get());
    return thumbnail;
}

QImage TLQImage::GetPreview() {
    const TLockedPixels pixels = lockedPixels(*this);
    TLQDibPart& part = pixels.Part;
    const std::shared_ptr<TLQDib>& dib = pixels.Dib;
    const QImage have = part.Get(&TLQDibPart::Preview);
    if (!dib->HasPixels()) return have;
    QSize wanted = previewSize(dib->Width(), dib->Height(), dib->HasMask());
    if (!have.isNull() && have.size() == wanted) return have;
    QImage preview = drawnInto(*dib, wanted);
    if (preview.isNull()) {
        wanted = FitRect(QRect(QPoint(0, 0), ScreenSize()), wanted.width(), wanted.height()).size();
        preview = drawnInto(*dib, wanted);
    }
    if (preview.isNull()) {
        showNoMemoryForBitmap();
        return have;
    }
    part.Put(&TLQDibPart::Preview, preview, dib.get());
    return preview;
}

QImage TLQImage::GetMaskPreview() {
    const TLockedPixels pixels = lockedPixels(*this);
    const TLQDib& dib = *pixels.Dib;
    const QSize size(dib.Width(), dib.Height());
    if (!dib.HasMask() || size.isEmpty()) {
        pixels.Part.PutMaskPreview(QImage(), 0, &dib);
        return {};
    }
    const int stamp = dib.MaskStamp();
    if (QImage have = pixels.Part.MaskPreviewFor(size, stamp); !have.isNull()) return have;
    const QImage preview = maskedInto(*pixels.Dib, size);
    if (preview.isNull()) showNoMemoryForBitmap();
    pixels.Part.PutMaskPreview(preview, stamp, &dib);
    return preview;
}

namespace {

// Writes the pixels of `dib` (locked by the caller) to a newly claimed dormant file; empty
// when there is no room or writing fails.
QString parkInNewFile(TLQDib& dib) {
    const QString folder = TempImageFolder();
    const auto needed = std::uint64_t(dib.Width()) * std::uint64_t(dib.Height()) * 3;
    if (!FreeSpaceAbove(folder, needed) || !QDir().mkpath(folder)) return {};
    const QString path = claimDormantFile(folder);
    if (path.isEmpty()) return {};
    bool saved = false;
    try {
        saved = dib.SaveToFile(path);
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved) return path;
    QFile::remove(path);
    return {};
}

}  // namespace

bool TLQImage::MakeDormant() {
    TLQDibPart& part = dibPartOf(*this);
    const std::shared_ptr<TLQDib> dib = part.Dib();
    // Only an image no other operation holds: a print or save may be drawing these pixels.
    const TLQDibTryLock locked(*dib);
    if (!locked || !dib->HasPixels()) return false;
    GetThumbnail();
    GetPreview();
    // Pixels read from their file (a parked picture or the image's own source file) and
    // unchanged since are simply dropped: the file gives them back.
    if (dib->PixelsCanBeReadAgain()) return dib->AttachDib(nullptr);
    // A file that no longer holds these pixels is never read again.
    const QString stale = dib->DormantFile;
    const QString path = parkInNewFile(*dib);
    if (stale != path) RemoveDormantFile(stale);
    dib->DormantFile = path;
    return !path.isEmpty() && dib->AttachDib(nullptr);
}

bool TLQImage::LoadPicture(const QString& path) {
    TLQDibPart& part = dibPartOf(*this);
    const std::shared_ptr<TLQDib> dib = part.Dib();
    const TLQDibLock locked(*dib);
    // A full-size preview (preview modes other than half or whole screen) needs every pixel.
    const int mode = ModelSettings().PreviewMode;
    if (mode == 0 || mode == 1) {
        const TLQModelSettings settings = ModelSettings();
        const auto wanted = [&](int w, int h) {
            const QSize preview = previewSize(w, h, false);
            const QSize thumb = FitRect(QRect(0, 0, settings.ThumbWidth, settings.ThumbHeight), w, h).size();
            return std::pair(std::max(preview.width(), thumb.width()), std::max(preview.height(), thumb.height()));
        };
        TLQDib small;
        small.OnProgress = dib->OnProgress;
        if (dib->LoadPreviewOf(path, wanted, small)) {
            const int w = dib->Width(), h = dib->Height();
            const QImage preview = drawnInto(small, previewSize(w, h, false));
            // The thumbnail averages the preview, which is already several times its size.
            const QSize thumbSize = FitRect(QRect(0, 0, settings.ThumbWidth, settings.ThumbHeight), w, h).size();
            const QImage thumbnail = preview.size().expandedTo(thumbSize) == preview.size()
                                         ? preview.scaled(thumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         : thumbnailInto(small, thumbSize);
            part.DropBitmaps();
            part.Put(&TLQDibPart::Thumbnail, thumbnail, dib.get());
            part.Put(&TLQDibPart::Preview, preview, dib.get());
            return true;
        }
    }
    if (!dib->LoadFromFile(path)) return false;
    part.DropBitmaps();
    return true;
}

// ---- The image pool -------------------------------------------------------------------------

bool TLQImageList::Rotate(int index, int degrees) {
    if (index < 0 || index >= Count() || !FItems[std::size_t(index)]) return true;
    TLQImage& image = *FItems[std::size_t(index)];
    TLQDibPart& part = dibPartOf(image);
    const std::shared_ptr<TLQDib> dib = part.Dib();
    const TLQDibTryLock locked(*dib);
    if (!locked) return false;
    image.CMWidth = image.CMHeight = 0;  // measured afresh from the turned pixels
    if (dib->HasPixels() || dib->DormantFile.isEmpty()) {
        dib->Rotate(degrees);
        part.DropBitmaps();
        return true;
    }
    // Dormant: the pixel object remembers the turn for its wake-up; the cached bitmaps, which
    // stand in for it meanwhile, turn now.
    {
        std::lock_guard lock(part.Mutex);
        part.Thumbnail = turned(part.Thumbnail, degrees);
        part.Preview = turned(part.Preview, degrees);
        part.MaskPreview = QImage();  // full size: made afresh from the woken pixels
    }
    dib->Rotate(degrees);
    return true;
}
