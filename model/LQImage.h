// TLQImage: one image of the image pool, shared by reference count between the pool,
// template areas, area controls and the print and save threads. Holders keep it in a
// TLQImageRef, which takes and gives back one reference.
//
// The image is split in two: what every holder needs (names, number, reference count, stored
// size) lives here and needs no pixels; the pixel object with its cached screen bitmaps is a
// TLQImagePixelPart attached by the pixel side of the model. Templates, set files and the
// command-line tools therefore work without any image codec.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// What text placeholders quote about an image's pixels.
struct TLQImageFacts {
    int Width = 0;
    int Height = 0;
    int Bits = 0;
    QDateTime DateTime;
    double CMWidth = 0;
    double CMHeight = 0;
};

class QImage;
class TLQDib;
class TLQImage;

// The pixel object of an image and what is cached from it.
class TLQImagePixelPart {
public:
    virtual ~TLQImagePixelPart() = default;
    // The facts, sizes in cm at `resolution` dots per inch.
    virtual TLQImageFacts Facts(const TLQImage& image, int resolution) const = 0;
};

class TLQImage {
public:
    TLQImage() = default;
    explicit TLQImage(const QString& fileName) : FileName(fileName) {}
    // Deletes the temporary file this image made (TakeTemporaryFile); the pixel part removes
    // its own dormant file.
    ~TLQImage();
    TLQImage(const TLQImage&) = delete;
    TLQImage& operator=(const TLQImage&) = delete;

    // The reference count, safe from any thread. Prefer TLQImageRef to calling these by hand.
    TLQImage* AddRef();
    // Answers true when the count dropped below 1: the caller then destroys the image.
    bool Release();
    int RefCount() const { return FRefCount.load(); }

    void SetFileName(const QString& name) { FileName = name; }
    // Makes `path`, a file this image's maker has just written in the temporary image folder
    // (a scan, a pasted picture), the image's file, and the image its owner: the file is
    // deleted with this image. Other images that name the same file (copies of a template
    // area, a job's copies) never delete it. A path outside the temporary folder is only
    // taken as the file name.
    void TakeTemporaryFile(const QString& path);

    // The pixel part is made once and then kept for the image's life, so a holder may use it
    // from any thread.
    bool HasPixelObject() const { return PixelPart() != nullptr; }
    TLQImagePixelPart* PixelPart() const;
    // The pixel part, made by `make` when there is none yet (one thread makes it).
    TLQImagePixelPart& PixelPart(const std::function<std::unique_ptr<TLQImagePixelPart>()>& make);
    // Facts of the pixel object, cm sizes at the output resolution (or the one given); empty
    // without a pixel object.
    std::optional<TLQImageFacts> PixelFacts() const;
    std::optional<TLQImageFacts> PixelFacts(int resolution) const;

    // ---- The pixel side (model/LQImagePixels.cpp) ----
    // The pixel object, made empty on first use. The pointer keeps it alive for its holder
    // even when SetDib replaces it meanwhile; hold its lock (TLQDibLock) across calls that must
    // see the same pixels.
    std::shared_ptr<TLQDib> Dib();
    // Takes `dib` as the pixel object and drops the cached bitmaps. A holder of the old object
    // keeps it; to delete the old object's dormant file this waits until no job holds it, so
    // the interface calls it for images it has just loaded, not for ones a job may be using.
    void SetDib(std::unique_ptr<TLQDib> dib);
    // Pixel width (height) × 2.54 / output resolution (or the resolution given, as a job
    // passes its own) while the pixel object knows a size, else the stored CMWidth (CMHeight).
    // The height uses the horizontal resolution too. A picture made at a known resolution (a
    // scan: PixelDpi) measures by that one instead.
    double GetCMWidth() const;
    double GetCMHeight() const;
    double GetCMWidth(int resolution) const;
    double GetCMHeight(int resolution) const;
    // Stores the size and passes it to the pixel object.
    void SetCMWidth(float cm);
    void SetCMHeight(float cm);
    // The cached bitmaps are answered by value (QImage shares its pixels until written), so a
    // holder's copy stays valid whatever MakeDormant, Rotate or SetDib do later. Each call
    // holds the pixel object's lock while it builds; the user-interface thread calls them only
    // under TLQDibTryLock and otherwise keeps drawing the copy it has.
    // The pool thumbnail, at most ThumbWidth × ThumbHeight; rebuilt only from pixels in memory.
    QImage GetThumbnail();
    // The screen-sized copy the areas draw; rebuilt only from pixels in memory. An image with
    // a mask gets a full-size preview.
    QImage GetPreview();
    // The picture at full pixel size drawn through the pixel object's mask (ARGB32): alpha is
    // 255 − the mask's grey, so pixels under white are transparent (and black) and pixels
    // under black are the picture's own. Kept while its size is the pixel size and the mask's
    // MaskStamp has not changed; none (and the cached one freed) without a mask.
    QImage GetMaskPreview();
    // Loads a picture file into the pixel object (the pack's last error tells why not). A
    // JPEG is decoded only at the size its thumbnail and preview need, which are made at
    // once; its full pixels are read from the file itself when they are first needed (the file
    // stands in for a dormant file and is never deleted). Other formats are read whole.
    // Raises rv::ERVError "Input filename isn't valid" for a missing file.
    bool LoadPicture(const QString& path);
    // Parks the pixels in "LQDImg<n>.bmp" in the temporary image folder (thumbnail and
    // preview are made first) and answers true when the pixels were released. Pixels woken
    // from their file and unchanged since go back to that file without writing it again;
    // changed ones get a new file and the old one is deleted. False (pixels kept) while
    // another operation holds the pixel object, and without pixels in memory.
    bool MakeDormant();

    QString FileName;   // full path; empty for an image without a file yet
    QString MapName;    // group; "LayoutImage" marks an image that came in with a layout
    std::int32_t Number = 0;  // sequence number in the pool
    bool Modified = false;
    float CMWidth = 0;  // physical size kept when there are no pixels to measure
    float CMHeight = 0;
    // The resolution the pixels were made at, when that fixes the physical size (a scan); 0:
    // the output resolution decides.
    std::int32_t PixelDpi = 0;

private:
    std::atomic<std::int32_t> FRefCount{1};
    mutable std::mutex FPixelsMutex;  // guards making FPixels
    std::unique_ptr<TLQImagePixelPart> FPixels;
    QString FTemporaryFile;  // the temporary file this image made and deletes
};

// Drops one reference and destroys the image when it was the last; clears the pointer.
void ReleaseImage(TLQImage*& image);

// An owning reference to a TLQImage: holds one reference count from construction to
// destruction, copies take another, moves pass it on. Every holder of an image (the pool, a
// template area, the view, an undo snapshot, a print or save job) keeps one; the last one to
// go destroys the image. Copies and destruction are safe from any thread.
class TLQImageRef {
public:
    TLQImageRef() = default;
    // Takes a new reference on an image that others hold (null: none).
    explicit TLQImageRef(TLQImage* image) : FImage(image ? image->AddRef() : nullptr) {}
    // Takes over the reference the caller owns (a new TLQImage starts with one).
    static TLQImageRef Adopt(TLQImage* image) {
        TLQImageRef ref;
        ref.FImage = image;
        return ref;
    }
    TLQImageRef(const TLQImageRef& other) : TLQImageRef(other.FImage) {}
    TLQImageRef(TLQImageRef&& other) noexcept : FImage(std::exchange(other.FImage, nullptr)) {}
    TLQImageRef& operator=(TLQImageRef other) noexcept {
        std::swap(FImage, other.FImage);
        return *this;
    }
    ~TLQImageRef() { ReleaseImage(FImage); }

    TLQImage* get() const { return FImage; }
    TLQImage* operator->() const { return FImage; }
    TLQImage& operator*() const { return *FImage; }
    explicit operator bool() const { return FImage != nullptr; }
    bool operator==(const TLQImageRef& other) const { return FImage == other.FImage; }
    // Drops the reference now.
    void reset() { ReleaseImage(FImage); }

private:
    TLQImage* FImage = nullptr;
};

// A new image with that file name, held by the reference answered.
inline TLQImageRef MakeImage(const QString& fileName = {}) { return TLQImageRef::Adopt(new TLQImage(fileName)); }

// The image pool: owns one reference of each of its images.
class TLQImageList {
public:
    TLQImageList() = default;
    ~TLQImageList();
    TLQImageList(const TLQImageList&) = delete;
    TLQImageList& operator=(const TLQImageList&) = delete;

    // Keeps the reference. A file name that another entry already has gets " (2)", then
    // " (3)" ... appended until it is unique; the image is numbered Count + 1. Answers its index.
    int Add(TLQImageRef image);
    // Releases the entry's reference and removes it.
    void Delete(int index);
    int Count() const { return int(FItems.size()); }
    TLQImage* operator[](int index) const { return FItems[std::size_t(index)].get(); }
    // A reference of its own on an entry, for a holder that may outlive the entry.
    TLQImageRef Ref(int index) const { return FItems[std::size_t(index)]; }

    // Stores the filter ("ILF_All", "ILF_Pool", "ILF_NoMap" or a map name), forgets the
    // visible count and sorts.
    void SetFilter(const QString& filter);
    // Sorts, then counts the leading entries that pass the filter; answers that count.
    int ApplyFilter();
    // Turns one image (pixel side). False when its pixel object is locked by another
    // operation; an index out of range or an empty slot answers true without effect.
    bool Rotate(int index, int degrees);
    // Entries that pass the filter first, then by the sort key, then by number. After a sort
    // by key 0 the entries are numbered 1..Count in their new order.
    void Sort();

    QString Filter = QStringLiteral("ILF_All");
    // 0 number, 1 file name, 2 extension and file name, 3 date in whole days, 4 file size,
    // 5 width, 6 height, 7 bits per pixel, 8 width × height × bits per pixel.
    int SortKey = 0;
    std::int32_t VisibleCount = -1;
    std::int32_t FilteredTotal = -1;

private:
    bool Passes(const TLQImage& image) const;

    std::vector<TLQImageRef> FItems;
};

// The folder below the user's cache folder where temporary and dormant images live,
// with a trailing "/".
QString TempImageFolder();

// The screen size previews are measured against: the primary screen's, asked on the
// user-interface thread (other threads get the size it saw last, 1920 × 1080 before that),
// unless a source replaces it.
void SetScreenSizeSource(std::function<QSize()> source);
QSize ScreenSize();
// The size a picture of w × h pixels is shown at under a drawing quality: 0 reduces a picture
// of more pixels than a quarter of the screen so that its longer side is at most half the
// screen's, 1 does the same against the whole screen, 2 (and any other value) keeps it.
QSize ScreenFriendlySize(int w, int h, int mode);
