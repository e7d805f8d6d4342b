/*
 * Wraps a DIB with a lock, loads and saves it through the rastervane readers and writers, applies
 * effects and draws it with a QPainter. An image can be dormant: it has no pixels, only a
 * remembered width, height and depth and a parked or source file, and GetDibHandle wakes it by
 * reading that file, then applies the turns that Rotate recorded meanwhile. Every effect goes
 * through runEffect or runInPlace, which name the operation, report progress and attach the
 * result. Drawing first tries to stretch a view of the DIB and falls back to banded or resampled
 * copies. Public methods take the image's lock, and nested calls take it again (AdjustColors then
 * runEffect), so one holder may lock it more than once.
 */
#include "imaging/LQDib.h"

#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "imaging/LQQjg.h"
#include "imaging/LQResample.h"
#include "platform/Files.h"
#include "platform/MessageSink.h"
#include "rastervane/RVBmp.h"
#include "rastervane/RVFileInfo.h"
#include "rastervane/RVGif.h"
#include "rastervane/RVJpeg.h"
#include "rastervane/RVPcx.h"
#include "rastervane/RVPng.h"
#include "rastervane/RVTga.h"

namespace {

// With no application object at all, every thread counts as the interface thread, so ReportError
// and imageCopy still show their messages.
bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The GUI application, when there is one (a QCoreApplication alone has no cursor and no
// clipboard; qGuiApp would cast it all the same).
QGuiApplication* guiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// The hourglass while a long operation runs on the user-interface thread.
class BusyCursor {
public:
    // The cursor is overridden only with a GUI application and on its thread; the flag is kept so
    // that the destructor restores exactly what was set and the override stack stays balanced.
    BusyCursor() : active_(guiApp() && onUiThread()) {
        if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (active_) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_;
};

// std::nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives
// 2 and 3.5 gives 4.
std::int32_t roundHalfEven(double v) { return std::int32_t(std::nearbyint(v)); }

// The readers and writers take narrow paths, so the name is encoded in the local file-system
// encoding.
std::string path(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

// One 512 × 512 plane of one byte per pixel is 262,144 bytes, so a whole file of three planes is
// 786,432 bytes.
constexpr std::size_t kCvpPlane = 512 * 512;

// Reads the planes of a .CVP file and decodes them (see TLQDib::ReadCVP).
HLQMEM loadCvp(const QString& file, int gamma, const rv::RVProgress& progress) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        rv::RVSetLastError(rv::kRVErrOpen, "Can't open file " + path(file));
        return nullptr;
    }
    // At most three planes are read and anything after them is ignored; a shorter file is refused
    // by ReadCVP.
    const QByteArray bytes = f.read(qint64(3 * kCvpPlane));
    return TLQDib::ReadCVP({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, gamma, progress);
}

}  // namespace

// The date is the start of today until a loaded file or a taken source file supplies one.
TLQDib::TLQDib() : FDateTime(QDate::currentDate().startOfDay()) {}

TLQDib::~TLQDib() = default;

QString TLQDib::ExtensionType(const QString& fileName) {
    // JPEG has no entry here, so a ".jpg" file gets an empty type and LoadFromFile detects it from
    // its content instead; TIFF and TIF both map to "TIF".
    static const std::map<QString, QString> types = {
        {"CVP", "CVP"}, {"QJG", "QJG"}, {"KDC", "KDC"}, {"BMP", "BMP"}, {"PNG", "PNG"}, {"GIF", "GIF"},
        {"TIF", "TIF"}, {"TIFF", "TIF"}, {"TGA", "TGA"}, {"PCX", "PCX"}, {"PCD", "PCD"},
    };
    // The suffix is the text after the last dot, trimmed and upper-cased, so "scan.tiff" gives
    // "TIF" and a name without a suffix gives an empty string.
    const auto it = types.find(QFileInfo(fileName).suffix().trimmed().toUpper());
    return it == types.end() ? QString() : it->second;
}

// ---- size ----

int TLQDib::Width() const {
    const TLQDibLock locked(*this);
    // A dormant image answers the size remembered from its last pixels, its source file or its
    // preview, so layout can go on without reading the file.
    return HasPixels() ? Info().width : FWidth;
}

int TLQDib::Height() const {
    const TLQDibLock locked(*this);
    return HasPixels() ? Info().height : FHeight;
}

int TLQDib::Bits() const {
    const TLQDibLock locked(*this);
    return HasPixels() ? Info().bitCount : FBits;
}

QDateTime TLQDib::DateTime() const {
    const TLQDibLock locked(*this);
    return FDateTime;
}

void TLQDib::SetCMWidth(float cm) {
    const TLQDibLock locked(*this);
    // A zero size would divide by zero below, and without pixels there is no width to derive a
    // resolution from.
    if (!HasPixels() || cm == 0) return;
    // Pixels per metre are width divided by metres: 484 pixels over 4.1 cm give 484 / 0.041 =
    // 11804.9, rounded to 11805; the vertical resolution is kept.
    SetResolution(roundHalfEven(Info().width / (double(cm) * 0.01)), Info().yPelsPerMeter);
    Changed();
}

void TLQDib::SetCMHeight(float cm) {
    const TLQDibLock locked(*this);
    if (!HasPixels() || cm == 0) return;
    SetResolution(Info().xPelsPerMeter, roundHalfEven(Info().height / (double(cm) * 0.01)));
    Changed();
}

// Out-of-range quality falls back to 25; smoothing above 100 becomes 5 and negative smoothing
// becomes 0.
void TLQDib::SetJPegSaveQuality(int quality) { FJPegSaveQuality = quality >= 1 && quality <= 100 ? quality : 25; }
void TLQDib::SetJPegSaveSmooth(int smooth) { FJPegSaveSmooth = smooth > 100 ? 5 : std::max(smooth, 0); }

// ---- pixels ----

void TLQDib::remember() {
    // Keeps the header's size and depth so that Width, Height and Bits still answer them once the
    // pixels are dropped.
    FWidth = Info().width;
    FHeight = Info().height;
    FBits = Info().bitCount;
}

bool TLQDib::AttachDib(std::uint8_t* dib) {
    const TLQDibLock locked(*this);
    if (!RVTDib::AttachDib(dib)) return false;
    // A null DIB only detaches the pixels, leaving the remembered size and the change count as
    // they were.
    if (dib) {
        remember();
        Changed();
    }
    return true;
}

bool TLQDib::AttachHandle(HLQMEM dib) {
    // A null handle is no change and counts as success; attachResult is the variant that treats
    // null as a failure.
    if (!dib) return true;
    const TLQDibLock locked(*this);
    auto* p = static_cast<std::uint8_t*>(lqMemLock(dib));
    if (!p) {
        rv::RVSetLastError(rv::kRVErrBadDib, "Invalid DIB handle");
        return false;
    }
    return AttachDib(p);
}

// Null means a reader or an effect failed and has already set the last error, so it is reported as
// a failure here.
bool TLQDib::attachResult(HLQMEM dib) { return dib && AttachHandle(dib); }

HLQMEM TLQDib::GetDibHandle() {
    // Woken under the image's lock, so that a print or save thread never sees half an image.
    const TLQDibLock locked(*this);
    // With pixels present, no file is read.
    if (HasPixels()) return Handle();
    // A parked picture first (it holds the changes made since the source file was read).
    const bool parked = !DormantFile.isEmpty() && QFileInfo::exists(DormantFile);
    // The parked file is preferred because it holds the edits made after the source file was read.
    const QString file = parked ? DormantFile : FSourceFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) return Handle();
    // LoadFromFile sets the date from the parking file's modification time, so the image's own
    // date is restored after reading a parked file.
    const QDateTime date = FDateTime;  // the image's date, not the parking file's
    if (LoadFromFile(file)) {
        if (parked) FDateTime = date;
        FWoken = true;
        FWokenFrom = file;
        // Remembers the change count at waking, so PixelsCanBeReadAgain can tell whether anything
        // altered the pixels since.
        FWokenAt = ChangeCount();
        // The turns asked for while dormant; they are forgotten only once done.
        if (FPendingAngle != 0 && Rotate(FPendingAngle)) FPendingAngle = 0;
    }
    return Handle();
}

bool TLQDib::DormantFileIsCurrent() const {
    const TLQDibLock locked(*this);
    // Current means the pixels were woken from the parking file it names now and have not changed
    // since.
    return PixelsCanBeReadAgain() && FWokenFrom == DormantFile;
}

bool TLQDib::PixelsCanBeReadAgain() const {
    const TLQDibLock locked(*this);
    // True only while the pixels in memory equal the file they were woken from, which must still
    // exist, so they could be dropped and read again.
    return HasPixels() && FWoken && FWokenAt == ChangeCount() && !FWokenFrom.isEmpty() && QFileInfo::exists(FWokenFrom);
}

bool TLQDib::TakeSourceFile(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        // A missing file gets the same message and error code an open failure would give.
        rv::RVSetLastError(rv::kRVErrOpen, "Can't open file " + path(fileName) + ": " + std::strerror(ENOENT));
        return false;
    }
    rv::RVFileInfo info;
    // The header is read only to learn the size, depth and format, and a failure leaves the image
    // unchanged.
    if (!rv::fileinfo(path(fileName), info)) return false;
    const TLQDibLock locked(*this);
    FSourceFile = fileName;
    // An image that already has pixels keeps its size and date; only its source file is recorded.
    if (!HasPixels()) {
        FWidth = info.width;
        FHeight = info.height;
        FBits = info.bits;
        if (const auto time = lqp::modificationTime(path(fileName)))
            FDateTime = QDateTime::fromMSecsSinceEpoch(*time / 1000000);
    }
    return true;
}

QString TLQDib::SourceFile() const {
    const TLQDibLock locked(*this);
    return FSourceFile;
}

bool TLQDib::Assign(TLQDib& source) {
    HLQMEM copy = nullptr;
    bool gray = false;
    {
        // One image's lock at a time: two threads assigning crosswise cannot wait for each other.
        const TLQDibLock locked(source);
        // A dormant source is woken by this call.
        HLQMEM from = source.GetDibHandle();
        copy = from ? DuplicateDib(from) : nullptr;
        gray = source.FIsGray;
    }
    const TLQDibLock locked(*this);
    if (!copy || !AttachHandle(copy)) return false;
    FIsGray = gray;
    return true;
}

int TLQDib::GetPixelRGB(int x, int y, std::uint8_t& Blue, std::uint8_t& Green, std::uint8_t& Red) {
    const TLQDibLock locked(*this);
    std::uint8_t bgr[3];
    // PixelAt answers a negative index for a point it cannot read, and in that case the output
    // bytes are not written.
    const int index = GetDibHandle() ? PixelAt(x, y, bgr) : -1;
    if (index >= 0) Blue = bgr[0], Green = bgr[1], Red = bgr[2];
    return index;
}

void TLQDib::SetPixelColor(int x, int y, lqp::ColorRef color) {
    const TLQDibLock locked(*this);
    // Points outside the image are ignored, and so is an image that cannot be woken.
    if (!GetDibHandle() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    // The change is counted before any pixel is written, even where the depth leaves the pixel
    // unwritten.
    Changed();
    std::uint8_t* row = Row(y);
    const int r = lqp::redOf(color), g = lqp::greenOf(color), b = lqp::blueOf(color);
    switch (Bits()) {
    case 24:
        row[3 * x] = std::uint8_t(b), row[3 * x + 1] = std::uint8_t(g), row[3 * x + 2] = std::uint8_t(r);
        return;
    case 32:
        // For 32 bits only blue, green and red are written; the fourth byte keeps its value.
        row[4 * x] = std::uint8_t(b), row[4 * x + 1] = std::uint8_t(g), row[4 * x + 2] = std::uint8_t(r);
        return;
    case 16:
        // Only 5-5-5 pixels are encoded: red 255, green 128, blue 0 become (31 << 10) | (16 << 5)
        // | 0 = 0x7E00; 16-bit images with other compression are not written.
        if (Info().compression == lqp::kBiRgb) lqp::putLe16(row + 2 * x, std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
        return;
    }
    // Palette images: the nearest colour of the table.
    const QList<QRgb>& table = Palette();
    // Squared RGB distance; on a tie the lowest index wins, and an empty table writes index 0.
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < int(table.size()); ++i) {
        const int dr = qRed(table[i]) - r, dg = qGreen(table[i]) - g, db = qBlue(table[i]) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = i;
    }
    lqp::dibSetIndex(row, Bits(), x, std::uint32_t(best));
}

// ---- locking ----
// The count changes only while the mutex is held, by its holder: a thread that holds the
// mutex reads a count no one else can change, which is what TryLock needs.

void TLQDib::lockConst() const {
    // The count rises after the mutex is taken and falls before it is released, which keeps it
    // under the mutex as the comment above requires.
    FLock.lock();
    ++FLockCount;
}

void TLQDib::unlockConst() const {
    --FLockCount;
    FLock.unlock();
}

void TLQDib::Lock() { lockConst(); }
void TLQDib::Unlock() { unlockConst(); }

bool TLQDib::TryLock() {
    // try_lock also succeeds for a thread that already holds the mutex, and the count check below
    // tells that case apart.
    if (!FLock.try_lock()) return false;  // another thread holds it
    // A non-zero count while holding the mutex means this very thread held it before, so the new
    // hold is given back and TryLock succeeds only for a free image.
    if (FLockCount.load() != 0) {         // the caller holds it already
        FLock.unlock();
        return false;
    }
    ++FLockCount;
    return true;
}

// ---- files ----

rv::RVProgress TLQDib::progress() {
    // The callback captures this image, so it must not be used after the image is destroyed.
    return [this](int percent) { return DoProgress(percent); };
}

bool TLQDib::DetectFormat(const QString& FileName, QString& TypeName) {
    rv::RVFileInfo info;
    if (!rv::fileinfo(path(FileName), info)) {
        // The reader's error is reported through OnRvlibError or a message box before false is
        // answered.
        ReportError();
        return false;
    }
    TypeName = QString::fromStdString(info.type);
    return true;
}

namespace {

// When a picture was taken: the camera's EXIF date when it wrote one, else the file's
// modification time; invalid when neither is known.
QDateTime dateOf(const std::string& file, const rv::JpegFacts& facts) {
    // The EXIF date uses colons between the date fields; an empty or malformed text gives an
    // invalid date and the file time is used instead.
    const QDateTime taken = QDateTime::fromString(QString::fromStdString(facts.dateTime), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (taken.isValid()) return taken;
    if (const auto time = lqp::modificationTime(file)) return QDateTime::fromMSecsSinceEpoch(*time / 1000000);
    return {};
}

}  // namespace

bool TLQDib::LoadFromFile(const QString& FileName) {
    // A missing file is thrown as an error rather than answered as false.
    if (!QFileInfo::exists(FileName)) throw rv::ERVError("Input filename isn't valid");
    const TLQDibLock locked(*this);
    QString type = ExtensionType(FileName);
    // Only a file without a known suffix is detected by content, and that is how JPEG files get
    // the type "JPEG".
    if (type.isEmpty() && !DetectFormat(FileName, type)) return false;
    BusyCursor busy;
    const std::string file = path(FileName);
    HLQMEM dib = nullptr;
    rv::JpegFacts facts;
    // Only std::bad_alloc is turned into a last error here; every other exception from a reader
    // passes on to the caller.
    try {
        if (type == "JPEG") dib = rv::rdjpgfiledib(file, progress(), &facts);
        else if (type == "PNG") dib = rv::rdpngfiledib(file, progress());
        else if (type == "BMP") dib = rv::rdbmpfiledib(file, progress());
        else if (type == "PCX") dib = rv::rdpcxfiledib(file, progress());
        else if (type == "TGA") dib = rv::readtgafiledib(file, progress());
        else if (type == "PCD") dib = rv::readpcdfiledib(file, PCDMode, progress());
        else if (type == "TIF" || type == "TIFF") dib = rv::readtiffiledib(file, TiffPage, progress());
        else if (type == "QJG") dib = TLQQjgFile::Read(FileName, kQjgFilePassword, progress());
        else if (type == "CVP") dib = loadCvp(FileName, CVPGamma, progress());
        else rv::RVSetLastError(rv::kRVErrUnsupported, "No reader for " + type.toStdString() + " files");
    } catch (const std::bad_alloc&) {
        rv::RVSetLastError(rv::kRVErrNoMemory, "Can't allocate memory");
    }
    // On failure the image keeps whatever pixels it had before.
    if (!attachResult(dib)) return false;
    // For formats other than JPEG the facts stay empty, so the date comes from the file's
    // modification time.
    if (const QDateTime date = dateOf(file, facts); date.isValid()) FDateTime = date;
    return true;
}

namespace {
// A file LoadFromFile reads as a JPEG (asked quietly: another format is LoadFromFile's to report).
bool isJpegFile(const QString& FileName) {
    rv::RVFileInfo info;
    // Mirrors LoadFromFile's choice: a known suffix is never read as JPEG, and content detection
    // runs quietly without ReportError.
    return TLQDib::ExtensionType(FileName).isEmpty() && rv::fileinfo(path(FileName), info) && info.type == "JPEG";
}
}  // namespace

// Decodes a reduced JPEG into preview and leaves this image dormant on the same file, with the
// full size from the JPEG facts, so GetDibHandle later reads the full picture.
bool TLQDib::LoadPreviewOf(const QString& FileName, const rv::WantedSize& wanted, TLQDib& preview) {
    if (!QFileInfo::exists(FileName)) throw rv::ERVError("Input filename isn't valid");
    const TLQDibLock locked(*this);
    // Any format other than JPEG answers false without setting an error.
    if (!isJpegFile(FileName)) return false;
    BusyCursor busy;
    const std::string file = path(FileName);
    rv::JpegFacts facts;
    HLQMEM small = nullptr;
    try {
        small = rv::rdjpgfiledibreduced(file, wanted, &facts, progress());
    } catch (const std::bad_alloc&) {
        rv::RVSetLastError(rv::kRVErrNoMemory, "Can't allocate memory");
    }
    if (!small || !preview.AttachHandle(small)) return false;
    // Drops this image's pixels; the remembered size is set after this, because detaching does not
    // change it.
    AttachDib(nullptr);
    FWidth = facts.width;
    FHeight = facts.height;
    FBits = 24;
    // Earlier pending turns and waking belong to the old content and are cleared.
    FPendingAngle = 0;
    FWoken = false;
    DormantFile = FileName;
    if (const QDateTime date = dateOf(file, facts); date.isValid()) FDateTime = date;
    Changed();
    return true;
}

bool TLQDib::ReadReducedInto(const rv::WantedSize& wanted, TLQDib& into) {
    const TLQDibLock locked(*this);
    // Only a dormant image without pending turns qualifies, because a reduced read would not show
    // the turns.
    if (HasPixels() || FPendingAngle != 0) return false;
    // The file GetDibHandle would read.
    const bool parked = !DormantFile.isEmpty() && QFileInfo::exists(DormantFile);
    const QString file = parked ? DormantFile : FSourceFile;
    if (file.isEmpty() || !QFileInfo::exists(file) || !isJpegFile(file)) return false;
    HLQMEM small = nullptr;
    try {
        small = rv::rdjpgfiledibreduced(path(file), wanted, nullptr, progress());
    } catch (const std::bad_alloc&) {
        rv::RVSetLastError(rv::kRVErrNoMemory, "Can't allocate memory");
    }
    return small && into.AttachHandle(small);
}

QString TLQDib::WrittenName(const QString& fileName) {
    static const QStringList writable = {"BMP", "JPG", "PNG", "PCX", "TIF", "GIF", "TGA", "QJG"};
    // Unwritable suffixes get ".jpg" appended: "a.pcd" becomes "a.pcd.jpg", and so does "a.jpeg",
    // which is not in the list, become "a.jpeg.jpg".
    return writable.contains(QFileInfo(fileName).suffix().trimmed().toUpper()) ? fileName : fileName + ".jpg";
}

bool TLQDib::SaveToFile(const QString& FileName, QString* WrittenName) {
    const QString target = TLQDib::WrittenName(FileName);
    // A ".jpg" target matches no writer name in SaveToFileAs and falls to its JPEG default.
    const bool ok = SaveToFileAs(target, QFileInfo(target).suffix().trimmed().toUpper());
    if (ok && WrittenName) *WrittenName = target;
    return ok;
}

bool TLQDib::SaveToFileAs(const QString& target, const QString& ext) {
    const TLQDibLock locked(*this);
    HLQMEM dib = GetDibHandle();
    // An image that has no pixels and cannot be woken is thrown as an error rather than answered
    // as false.
    if (!dib) throw rv::ERVError("Input image is empty");
    BusyCursor busy;
    const std::string file = path(target);
    bool ok = false;
    if (ext == "BMP") ok = rv::wrbmpfiledib(file, dib, progress());
    else if (ext == "PNG") ok = rv::wrpngfiledib(file, dib, PNGInterLaced, progress());
    else if (ext == "PCX") ok = rv::wrpcxfiledib(file, dib, progress());
    else if (ext == "TGA") ok = rv::writetgafiledib(file, dib, progress());
    else if (ext == "TIF") ok = rv::writetiffiledib(file, dib, TifSaveCompress, TiffAppend, progress());
    else if (ext == "GIF") ok = rv::wrgiffiledib(file, dib, progress());
    else if (ext == "QJG") ok = TLQQjgFile::Write(dib, target, kQjgFilePassword, progress());
    else ok = rv::wrjpgfiledib(file, dib, FJPegSaveQuality, FJPegSaveSmooth, progress());
    return ok;
}

// ---- the raw video format ----

HLQMEM TLQDib::ReadCVP(std::span<const std::uint8_t> data, int gamma, const rv::RVProgress& progress) {
    rv::RVSetOperation("Loading CVP image");
    // All three planes must be present: fewer than 786,432 bytes fail before any pixel is made.
    if (data.size() < 3 * kCvpPlane) {
        rv::RVSetLastError(rv::kRVErrRead, "CVP: the file is shorter than its three 512 x 512 planes");
        return nullptr;
    }
    TLQDib frame;
    if (!frame.AttachHandle(CreateDib(512, 512, 24))) return nullptr;
    // Byte i of each plane is pixel i in memory order (bottom row first); 512 pixels of 24
    // bits fill a row exactly, so pixel i starts at byte 3 i of the pixel area.
    std::uint8_t* bits = frame.PixelData();
    int reported = -1;
    // The first plane goes to red (byte 3i + 2), the second to green and the third to blue, which
    // is the blue-green-red order of a 24-bit DIB.
    for (std::size_t i = 0; i < kCvpPlane; ++i) {
        bits[3 * i] = data[i + 2 * kCvpPlane];
        bits[3 * i + 1] = data[i + kCvpPlane];
        bits[3 * i + 2] = data[i];
        // Progress is reported only when the whole percent changes, 0 to 99 here, and a cancel
        // from the callback ends the read with null.
        if (const int percent = int(i * 100 / kCvpPlane); percent != reported) {
            reported = percent;
            if (!rv::RVReport(progress, percent)) return nullptr;
        }
    }
    // Keeps a 448 × 480 area starting 32 pixels in and 16 rows down, then resamples it to 484 ×
    // 661.
    if (!frame.CropTo(32, 16, 448, 480)) return nullptr;
    const TLQResampleFilter* bell = ResampleFilter(4);
    lqp::MemOwner picture(CreateDib(484, 661, 24));
    if (!picture || !ResampleDib(frame.GetDibHandle(), picture.get(), bell->Function, bell->Support)) {
        rv::RVSetLastError(rv::kRVErrNoMemory, "Can't allocate memory");
        return nullptr;
    }
    TLQDib result;
    // The frame is turned half a turn after resampling.
    if (!result.AttachHandle(picture.release()) || !result.Rotate(180)) return nullptr;
    // 484 pixels over 4.1 cm and 661 over 5.6 cm give 11805 and 11804 pixels per metre.
    result.SetCMWidth(4.1f);
    result.SetCMHeight(5.6f);
    // Gamma is applied only for values 11 to 50; other values leave the picture unchanged.
    if (gamma > 10 && gamma <= 50 && !result.GammaCorrect(gamma)) return nullptr;
    if (!rv::RVReport(progress, 100)) return nullptr;
    // The caller gets a duplicate of the result's block, not the local result's own block.
    return DuplicateDib(result.GetDibHandle());
}

// ---- effects ----

// Runs the operation `name` (its text in the pack, rv::opname), which answers a new DIB from
// `source`, and keeps the result. The operation is named before the first report so that
// report carries its own text, not the text of whatever ran before.
bool TLQDib::runEffect(const char* name, HLQMEM source, const std::function<HLQMEM(HLQMEM)>& operation) {
    // A null source fails before the lock is taken or the cursor is shown.
    if (!source) return false;
    const TLQDibLock locked(*this);
    BusyCursor busy;
    rv::RVSetOperation(name);
    DoProgress(0);
    // The answers of the 0 and 100 reports are ignored: an effect cannot be cancelled here.
    HLQMEM result = operation(source);
    DoProgress(100);
    return result && AttachHandle(result);
}

// As runEffect, for an operation that changes this image's block in place (and may move it):
// it answers 1, or <= 0 with the block unchanged.
bool TLQDib::runInPlace(const char* name, const std::function<int(HLQMEM)>& operation) {
    const TLQDibLock locked(*this);
    HLQMEM dib = GetDibHandle();
    if (!dib) return false;
    BusyCursor busy;
    rv::RVSetOperation(name);
    DoProgress(0);
    const int result = operation(dib);
    DoProgress(100);
    // The block is locked again after the operation because it may have moved, and the possibly
    // new pointer is attached.
    return result > 0 && AttachDib(static_cast<std::uint8_t*>(lqMemLock(dib)));
}

bool TLQDib::AdjustColors(int blue, int green, int red, int contrast, int brightness) {
    // The lock is held across waking and the effect, so no other thread sees the image between the
    // two.
    const TLQDibLock locked(*this);
    return runEffect(rv::opname::kEnhance, GetDibHandle(), [&](HLQMEM d) { return rv::Enhance(d, progress(), blue, green, red, contrast, brightness); });
}

bool TLQDib::Sharpen(int amount) {
    const TLQDibLock locked(*this);
    return runEffect(rv::opname::kSharpen, GetDibHandle(), [&](HLQMEM d) { return rv::Better(d, progress(), amount); });
}

bool TLQDib::GammaCorrect(int value) {
    const TLQDibLock locked(*this);
    return runEffect(rv::opname::kGamma, GetDibHandle(), [&](HLQMEM d) { return rv::RVGamma(d, value); });
}

bool TLQDib::Brighten(int value) {
    const TLQDibLock locked(*this);
    return runEffect(rv::opname::kBrightness, GetDibHandle(), [&](HLQMEM d) { return rv::RVBrightness(d, value); });
}

bool TLQDib::Rotate(double angle) {
    const TLQDibLock locked(*this);
    // Only an image dormant on a parked file just records the turn; one with only a source file is
    // woken by runInPlace and turned at once.
    if (!HasPixels() && !DormantFile.isEmpty()) {
        const int degrees = roundHalfEven(angle);
        // Quarter turns swap the remembered size, 90, 270 and −90 alike; a half turn or an angle
        // that is not a multiple of 90 does not.
        if (degrees % 180 != 0 && degrees % 90 == 0) std::swap(FWidth, FHeight);
        // The pending angle stays in 0 to 359: 270 plus −90 gives 180, and −90 alone gives (−90 +
        // 360) % 360 = 270.
        FPendingAngle = ((FPendingAngle + degrees) % 360 + 360) % 360;
        return true;
    }
    return runInPlace(rv::opname::kRotate, [&](HLQMEM d) { return rv::RVRotate(d, angle, RotateBackColor); });
}

bool TLQDib::Mirror(bool horizontal, bool vertical) {
    const TLQDibLock locked(*this);
    return runEffect(rv::opname::kMirror, GetDibHandle(), [&](HLQMEM d) { return rv::RVMirror(d, horizontal, vertical); });
}

// runInPlace takes the lock and wakes the image itself.
bool TLQDib::Invert() { return runInPlace(rv::opname::kInvert, rv::RVInvert); }

bool TLQDib::MakeGray() {
    const TLQDibLock locked(*this);
    if (!runEffect(rv::opname::kGray, GetDibHandle(), [&](HLQMEM d) { return rv::GrayArea(d, progress(), rv::RVRect{}); })) return false;
    // The gray flag is set only when the effect succeeded.
    FIsGray = true;
    return true;
}

// RVImageCopy of a top-down rectangle of `source` into a new image of the given size.
bool TLQDib::imageCopy(HLQMEM source, int newWidth, int newHeight, const QRect& rect) {
    try {
        return runEffect(rv::opname::kImageCopy, source, [&](HLQMEM d) {
            return rv::RVImageCopy(d, newWidth, newHeight, B_W_CopyFlags, rect.left(), rect.top(), rect.right(), rect.bottom());
        });
    } catch (const std::exception&) {
        if (onUiThread())
            lqp::showMessage("An exception error occured in the rastervane dll. We recommend to exit the application and to "
                             "restart it by clicking its icon!",
                             {}, lqp::MsgIcon::Error, lqp::MsgButtons::Ok);
        return false;
    }
}

bool TLQDib::CopyRect(HLQMEM source, int left, int top, int width, int height) {
    lqp::DibHeader info;
    if (!rv::RVCheckDib(source, &info) || width <= 0 || height <= 0) return false;
    // Inside the image: moved left and up to end at the edges, and no larger than the image.
    width = std::min(width, info.width);
    height = std::min(height, info.height);
    left = std::clamp(left, 0, info.width - width);
    top = std::clamp(top, 0, info.height - height);
    return imageCopy(source, width, height, QRect(left, top, width, height));
}

bool TLQDib::ScaleTo(HLQMEM source, int newWidth, int newHeight) {
    lqp::DibHeader info;
    if (!rv::RVCheckDib(source, &info)) return false;
    // The whole source rectangle is copied into the new size, which scales it.
    return imageCopy(source, newWidth, newHeight, QRect(0, 0, info.width, info.height));
}

bool TLQDib::CropTo(int left, int top, int width, int height) {
    const TLQDibLock locked(*this);
    if (!GetDibHandle()) return false;
    // Handle() is read only after GetDibHandle has woken the image.
    return imageCopy(Handle(), width, height, QRect(left, top, width, height));
}

// ---- drawing ----

// Stretches a top-down source rectangle of the DIB's own rows into `dest`, without copying
// the pixels. False when Qt cannot view the DIB's depth.
bool TLQDib::stretch(QPainter& canvas, const QRect& dest, const QRect& source) {
    const QImage view = View();
    if (view.isNull()) return false;
    // The view is bottom-up: the source rectangle starts at row Height − top − height and is
    // drawn mirrored vertically.
    const QRect bottomUp(source.x(), Height() - source.y() - source.height(), source.width(), source.height());
    canvas.save();
    // Smoothing is turned off, so the stretch picks the nearest pixels.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The origin moves to the bottom of the destination and the y axis is flipped, so the
    // bottom-up rows come out top-down.
    canvas.translate(dest.x(), dest.y() + dest.height());
    canvas.scale(1, -1);
    canvas.drawImage(QRectF(0, 0, dest.width(), dest.height()), view, QRectF(bottomUp));
    canvas.restore();
    return true;
}

// Draws bands of 256 destination rows, each from the source rows that fall on it (converted
// to a 24-bit copy). Every band takes at least one source row, so no destination row stays
// empty however small the source is.
bool TLQDib::drawBands(QPainter& canvas, const QRect& dest, const QRect& source) {
    constexpr int kBand = 256;
    const int srcHeight = source.height(), destHeight = dest.height();
    for (int d0 = 0; d0 < destHeight; d0 += kBand) {
        const int d1 = std::min(d0 + kBand, destHeight);
        // Example: with 1000 source rows and 300 destination rows, the first band takes source
        // rows 0 to 853 and the last band 853 to 1000.
        int s0 = roundHalfEven(double(srcHeight) * d0 / destHeight);
        int s1 = roundHalfEven(double(srcHeight) * d1 / destHeight);
        s0 = std::min(s0, srcHeight - 1);
        // Clamping gives each band at least one row: with one source row and 600 destination rows,
        // every band takes row 0.
        s1 = std::clamp(s1, s0 + 1, srcHeight);
        const QImage band = ToQImage(source.y() + s0, s1 - s0);
        if (band.isNull()) return false;
        canvas.drawImage(QRectF(dest.x(), dest.y() + d0, dest.width(), d1 - d0), band,
                         QRectF(source.x(), 0, source.width(), s1 - s0));
    }
    return true;
}

// Resamples the source rectangle to the destination size first (B_W_CopyFlags) and draws
// that copy 1:1.
bool TLQDib::drawScaledCopy(QPainter& canvas, const QRect& dest, const QRect& source) {
    TLQDib copy;
    // The copy uses this image's copy flags, so it is resampled as this image would be.
    copy.B_W_CopyFlags = B_W_CopyFlags;
    if (!copy.imageCopy(Handle(), dest.width(), dest.height(), source)) return false;
    const QRect whole(0, 0, dest.width(), dest.height());
    // The copy already has the destination size, so it is drawn at 1:1, banded if Qt cannot view
    // it.
    return copy.stretch(canvas, dest, whole) || copy.drawBands(canvas, dest, whole);
}

bool TLQDib::Draw(QPainter& canvas, const QRect& dest) {
    const TLQDibLock locked(*this);
    if (dest.width() <= 0 || dest.height() <= 0 || !GetDibHandle()) return false;
    BusyCursor busy;
    const QRect whole(0, 0, Width(), Height());
    // Draws the whole image, resampled when Qt cannot view the DIB directly.
    return stretch(canvas, dest, whole) || drawScaledCopy(canvas, dest, whole);
}

bool TLQDib::DrawRect(QPainter& canvas, const QRect& dest, const QRect& source) {
    const TLQDibLock locked(*this);
    if (dest.width() <= 0 || dest.height() <= 0 || !GetDibHandle()) return false;
    const QRect src = source.intersected(QRect(0, 0, Width(), Height()));
    if (src.isEmpty()) return false;
    BusyCursor busy;
    // Reduced by a factor of 21 or more, the image is resampled before it is drawn.
    if (src.height() / dest.height() < 21 && stretch(canvas, dest, src)) return true;
    return drawScaledCopy(canvas, dest, src);
}

bool TLQDib::DrawPart(QPainter& canvas, const QRect& dest, const QRect& source) {
    const TLQDibLock locked(*this);
    if (dest.width() <= 0 || dest.height() <= 0 || !GetDibHandle()) return false;
    QRect src = source;
    // A zero width or height of the source means the image's whole extent in that direction.
    if (src.width() == 0) src.setWidth(Width());
    if (src.height() == 0) src.setHeight(Height());
    src = src.intersected(QRect(0, 0, Width(), Height()));
    if (src.isEmpty()) return false;
    BusyCursor busy;
    // No resampling here: a depth Qt cannot view is converted and drawn in bands.
    return stretch(canvas, dest, src) || drawBands(canvas, dest, src);
}

// ---- mask ----

QImage TLQDib::Mask() const {
    const TLQDibLock locked(*this);
    return FMask;
}

bool TLQDib::HasMask() const {
    const TLQDibLock locked(*this);
    return !FMask.isNull();
}

int TLQDib::MaskStamp() const {
    const TLQDibLock locked(*this);
    return FMaskStamp;
}

void TLQDib::SetMask(const QImage& mask) {
    const TLQDibLock locked(*this);
    FMask = mask;
    // The stamp grows with every mask set, so a holder of an older stamp can tell its copy of the
    // mask is out of date.
    ++FMaskStamp;
}

// ---- clipboard ----

namespace {
constexpr char kBmpMime[] = "image/bmp";
}

bool TLQDib::CopyToClipboard() {
    const TLQDibLock locked(*this);
    HLQMEM dib = GetDibHandle();
    std::vector<std::uint8_t> bmp;
    // The DIB is written as BMP bytes first; without a GUI application there is no clipboard.
    if (!dib || !guiApp() || !rv::wrbmpstreamdib(bmp, dib)) return false;
    auto* data = new QMimeData;
    data->setData(kBmpMime, QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
    // A QImage is offered beside the BMP bytes for programs that do not read "image/bmp".
    data->setImageData(ToQImage(0, Height()));
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool TLQDib::CutToClipboard() {
    const TLQDibLock locked(*this);
    if (!CopyToClipboard()) return false;
    // Only the pixels are dropped, so the remembered size still answers Width and Height.
    AttachDib(nullptr);
    return true;
}

bool TLQDib::PasteFromClipboard() {
    const TLQDibLock locked(*this);
    if (!guiApp()) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    HLQMEM dib = nullptr;
    // The BMP bytes are preferred over a converted image when the clipboard holds both.
    if (data->hasFormat(kBmpMime)) {
        const QByteArray bytes = data->data(kBmpMime);
        dib = rv::rdbmpstreamdib({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
    } else if (data->hasImage()) {
        dib = DdbtoDib(qvariant_cast<QImage>(data->imageData()));
    } else {
        return false;
    }
    return attachResult(dib);
}

// ---- events ----

bool TLQDib::DoProgress(int Percent) {
    const QString text = QString::fromStdString(rv::RVCurrentOperation()).toLower();
    // Without an OnProgress handler the shared ReportProgress decides; a true answer means go on.
    if (!OnProgress) return ReportProgress(this, Percent, text);
    bool cancel = false;
    OnProgress(this, short(Percent), text, cancel);
    return !cancel;
}

void TLQDib::ReportError() {
    const QString text = QString::fromStdString(rv::RVLastErrorText());
    if (OnRvlibError) {
        // The handler gets the error whatever thread it occurs on.
        OnRvlibError(this, short(rv::RVLastErrorCode()), text);
        return;
    }
    // A box from a print or save thread would wait for the interface thread, which may be
    // waiting for that thread: the error stays in the pack's last error instead.
    if (!onUiThread()) return;
    lqp::showMessage(text.toStdString(), {}, lqp::MsgIcon::Error, lqp::MsgButtons::Ok);
}
