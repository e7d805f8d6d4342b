/*
 * Reference counting, the lazily attached pixel part and temporary-file ownership of a pool image,
 * plus the pool list with filtering and sorting. Sort gathers a TSortRecord per image first, so
 * file-system and pixel facts are read once, then orders them with StableSortBy. ApplyFilter
 * relies on Sort having put the passing entries first when it counts them.
 */
#include "model/LQImage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "model/LQMeasures.h"
#include "model/LQHelpers.h"
#include "platform/Files.h"

TLQImage::~TLQImage() {
    // Only a file recorded by TakeTemporaryFile is deleted; other images naming the same file
    // leave it alone.
    if (!FTemporaryFile.isEmpty()) QFile::remove(FTemporaryFile);
}

void TLQImage::TakeTemporaryFile(const QString& path) {
    FileName = path;
    if (path.startsWith(TempImageFolder())) FTemporaryFile = path;
}

TLQImage* TLQImage::AddRef() {
    FRefCount.fetch_add(1);
    return this;
}

// fetch_sub answers the previous count. The count starts at 1, so one Release on a fresh image
// gives 1 − 1 = 0 and answers true.
bool TLQImage::Release() { return FRefCount.fetch_sub(1) - 1 < 1; }

TLQImagePixelPart* TLQImage::PixelPart() const {
    std::lock_guard lock(FPixelsMutex);
    return FPixels.get();
}

TLQImagePixelPart& TLQImage::PixelPart(const std::function<std::unique_ptr<TLQImagePixelPart>()>& make) {
    std::lock_guard lock(FPixelsMutex);
    // The mutex makes a second caller wait and then take the part the first one made, so `make`
    // runs at most once.
    if (!FPixels) FPixels = make();
    return *FPixels;
}

std::optional<TLQImageFacts> TLQImage::PixelFacts() const { return PixelFacts(OutputResolution()); }

std::optional<TLQImageFacts> TLQImage::PixelFacts(int resolution) const {
    const TLQImagePixelPart* part = PixelPart();
    if (!part) return std::nullopt;
    return part->Facts(*this, resolution);
}

void ReleaseImage(TLQImage*& image) {
    // A null pointer is allowed, and the pointer is cleared in every case.
    if (image && image->Release()) delete image;
    image = nullptr;
}

QString TempImageFolder() { return QString::fromStdString(lqp::userCacheFolder()) + QStringLiteral("/Temp/"); }

// ---- The image pool -------------------------------------------------------------------------

namespace {

const QString kAll = QStringLiteral("ILF_All");
const QString kPool = QStringLiteral("ILF_Pool");
const QString kNoMap = QStringLiteral("ILF_NoMap");
const QString kLayoutImage = QStringLiteral("LayoutImage");

// What the sort compares, gathered once per image (the file size asks the file system).
struct TSortRecord {
    TLQImageRef Image;
    bool Passes;
    QString Name;       // without folder
    QString ExtName;    // extension, then name
    qint64 Day;         // date and time in milliseconds
    qint64 FileSize;
    std::int64_t Width, Height, Bits;
};

// Missing facts sort as zero, a missing file as size −1, and an invalid date as 0.
TSortRecord sortRecord(const TLQImageRef& image, bool passes) {
    const QFileInfo file(image->FileName);
    const TLQImageFacts facts = image->PixelFacts().value_or(TLQImageFacts{});
    const QString suffix = file.suffix();
    return {image,
            passes,
            file.fileName(),
            (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix) + file.fileName(),
            facts.DateTime.isValid() ? facts.DateTime.toMSecsSinceEpoch() : 0,
            file.exists() ? file.size() : -1,
            facts.Width,
            facts.Height,
            facts.Bits};
}

template <class T>
int threeWay(const T& a, const T& b) { return a < b ? -1 : b < a ? 1 : 0; }

int compareByKey(const TSortRecord& a, const TSortRecord& b, int key) {
    switch (key) {
    case 1: return QString::compare(a.Name, b.Name, Qt::CaseSensitive);
    case 2: return QString::compare(a.ExtName, b.ExtName, Qt::CaseSensitive);
    // Dates within about half a day compare equal. This is not transitive: A–B 0.4 day and B–C 0.4
    // day are each 0, but A–C 0.8 day is 1.
    case 3: return Round(double(a.Day - b.Day) / 86400000.0);  // whole days
    case 4: return threeWay(a.FileSize, b.FileSize);
    case 5: return threeWay(a.Width, b.Width);
    case 6: return threeWay(a.Height, b.Height);
    case 7: return threeWay(a.Bits, b.Bits);
    // The product is taken in 64 bits, so large pictures do not overflow.
    case 8: return threeWay(a.Width * a.Height * a.Bits, b.Width * b.Height * b.Bits);
    }
    return 0;
}

}  // namespace

TLQImageList::~TLQImageList() = default;

int TLQImageList::Add(TLQImageRef image) {
    const auto taken = [this](const QString& name) {
        return std::any_of(FItems.begin(), FItems.end(), [&](const TLQImageRef& i) { return i->FileName == name; });
    };
    // An image without a file keeps its empty name: a number would pose as a file.
    if (!image->FileName.isEmpty())
        for (int k = 2; taken(image->FileName); ++k) image->FileName += QStringLiteral(" (%1)").arg(k);
    // The number is computed before the push, so the first image gets 1.
    image->Number = Count() + 1;
    // −1 marks the visible count stale until ApplyFilter recounts.
    VisibleCount = -1;
    FItems.push_back(std::move(image));
    return Count() - 1;
}

void TLQImageList::Delete(int index) {
    // Erasing destroys the entry's TLQImageRef, which gives back the pool's reference. `index`
    // must be in range.
    FItems.erase(FItems.begin() + index);
    VisibleCount = -1;
}

bool TLQImageList::Passes(const TLQImage& image) const {
    if (Filter == kAll) return true;
    if (Filter == kPool) return image.MapName != kLayoutImage;
    if (Filter == kNoMap) return image.MapName.isEmpty();
    return image.MapName == Filter;
}

void TLQImageList::SetFilter(const QString& filter) {
    Filter = filter;
    VisibleCount = -1;
    Sort();
}

void TLQImageList::Sort() {
    std::vector<TSortRecord> records;
    records.reserve(FItems.size());
    for (const TLQImageRef& image : FItems) records.push_back(sortRecord(image, Passes(*image)));
    const int key = SortKey;
    // The day comparison is not transitive, so the sort must tolerate any answer.
    StableSortBy(records, [key](const TSortRecord& a, const TSortRecord& b) {
        // Entries that pass come before those that do not, whatever the key.
        if (a.Passes != b.Passes) return a.Passes ? -1 : 1;
        const int byKey = compareByKey(a, b, key);
        // Equal keys fall back to the pool number, so the order is fixed apart from the day key.
        return byKey != 0 ? byKey : threeWay(a.Image->Number, b.Image->Number);
    });
    for (std::size_t i = 0; i < records.size(); ++i) FItems[i] = std::move(records[i].Image);
    // Only key 0 renumbers, making the numbers follow the new order 1..Count.
    if (key == 0)
        for (std::size_t i = 0; i < FItems.size(); ++i) FItems[i]->Number = std::int32_t(i + 1);
}

int TLQImageList::ApplyFilter() {
    Sort();
    // Sorting put every entry that passes in front.
    const auto firstHidden = std::find_if(FItems.begin(), FItems.end(), [this](const TLQImageRef& i) { return !Passes(*i); });
    VisibleCount = std::int32_t(firstHidden - FItems.begin());
    // FilteredTotal records the whole count, not only the visible part.
    FilteredTotal = Count();
    return VisibleCount;
}
