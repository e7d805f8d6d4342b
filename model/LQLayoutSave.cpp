#include "model/LQLayoutSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "rastervane/RVError.h"

namespace {

constexpr std::uint64_t kLayoutSaveReserve = 10000;

// The folder of a file, absolute, without a trailing "/".
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The path without its last extension.
QString basePathOf(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

bool isSavedImageFile(const QString& name) { return !name.isEmpty() && QFileInfo(name).isFile(); }

// Pixels in memory or parked in a file. The interface never waits for an image: one that
// another operation holds (a print job drawing it) has pixels.
bool hasPixels(TLQImage& image) {
    if (!image.HasPixelObject()) return false;
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const TLQDibTryLock locked(*dib);
    return !locked || dib->HasPixels() || !dib->DormantFile.isEmpty();
}

// Gives out the new image names of one save: base + "_" + n + "." + extension, n counting up
// past every file that exists and every name taken.
class TNamer {
public:
    TNamer(QString base, QString extension, QSet<QString> taken)
        : FBase(std::move(base)), FExtension(std::move(extension)), FTaken(std::move(taken)) {}

    QString Next() {
        QString name;
        do name = QStringLiteral("%1_%2.%3").arg(FBase).arg(++FCounter).arg(FExtension);
        while (FTaken.contains(name) || QFileInfo::exists(name));
        FTaken.insert(name);
        return name;
    }

private:
    QString FBase;
    QString FExtension;
    QSet<QString> FTaken;
    int FCounter = 0;
};

// Whether an image that is already saved keeps its file under `mode` (3 counts as 4 here).
bool keepsFile(int mode, const QString& fileName, const QString& layoutFolder) {
    if (mode == 5) return true;
    if (mode == 3 || mode == 4) return folderOf(fileName) == layoutFolder;
    return false;  // 2: every image is collected anew
}

}  // namespace

std::optional<TLQLayoutFileKind> LayoutFileKindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"qlt") return TLQLayoutFileKind::Layout;
    if (suffix == u"qts") return TLQLayoutFileKind::Template;
    if (suffix == u"bmp") return TLQLayoutFileKind::Bitmap;
    return std::nullopt;
}

QString WithLayoutExtension(const QString& path, TLQLayoutFileKind kind) {
    if (LayoutFileKindOf(path)) return path;
    switch (kind) {
    case TLQLayoutFileKind::Layout: return path + QStringLiteral(".qlt");
    case TLQLayoutFileKind::Template: return path + QStringLiteral(".qts");
    case TLQLayoutFileKind::Bitmap: return path + QStringLiteral(".bmp");
    }
    return path;
}

QString ImageSaveExtension(int index) {
    static const char* const kExtensions[] = {"jpg", "bmp", "gif", "pcx", "png", "tif"};
    return QString::fromLatin1(index >= 0 && index < 6 ? kExtensions[index] : kExtensions[0]);
}

bool PathLiesIn(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString inside = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return file.startsWith(inside + QLatin1Char('/')) || (inside == QStringLiteral("/") && file.startsWith(inside));
}

void RecordPrinter(TLQTemplate& layout, const QString& printerName, const QPageSize& paper) {
    layout.PrinterName = printerName;
    layout.PaperCode = paper.isValid() ? paper.windowsId() : 0;
    layout.PaperName = paper.isValid() ? paper.name() : QString();
}

// ---- The plan ---------------------------------------------------------------------------------

TLQImageNames TLQLayoutSavePlan::Names() const {
    TLQImageNames names;
    for (const TLQImageTarget& target : Images) names.insert(target.Image.get(), target.Name);
    return names;
}

std::vector<TLQImageTarget*> TLQLayoutSavePlan::Unsaved() {
    std::vector<TLQImageTarget*> unsaved;
    for (TLQImageTarget& target : Images)
        if (target.Save) unsaved.push_back(&target);
    return unsaved;
}

TLQLayoutSavePlan PlanLayoutSave(const TLQTemplate& layout, const QString& path, int imageMode, const QString& extension) {
    TLQLayoutSavePlan plan;
    plan.Path = path;
    plan.ImageMode = imageMode;
    plan.ImageFolder = layout.ImageFolder;
    if (imageMode == 0) return plan;

    const QString base = basePathOf(path);
    int mode = imageMode;
    if (mode == 3 && layout.ImageFolder != base) {
        mode = 2;  // saved under another name: its images are collected under the new one
        plan.ImageFolder = base;
    }
    // Every image once, in area order; the names they have now are never given to another.
    QSet<QString> taken;
    for (const auto& area : layout.Areas) {
        TLQImage* image = area->IsImageArea() ? area->Image() : nullptr;
        if (!image) continue;
        const bool seen = std::any_of(plan.Images.begin(), plan.Images.end(), [&](const TLQImageTarget& t) { return t.Image.get() == image; });
        if (seen) continue;
        plan.Images.push_back({area->ImageRef(), image->FileName, false});
        if (!image->FileName.isEmpty()) taken.insert(image->FileName);
    }
    TNamer namer(base, extension, taken);
    const QString layoutFolder = folderOf(path);
    for (TLQImageTarget& target : plan.Images) {
        TLQImage& image = *target.Image;
        if (!hasPixels(image)) continue;  // nothing to write: it keeps the name it has
        const bool saved = isSavedImageFile(image.FileName) && !image.Modified;
        if (saved && keepsFile(mode, image.FileName, layoutFolder)) continue;
        target.Name = namer.Next();
        target.Save = true;
    }
    return plan;
}

// ---- Writing the images -------------------------------------------------------------------------

bool TLQTemplate::SaveAreaImage(const TLQTemplateArea& area, const QString& name, QString& errorText, TSavedImages& done) {
    TLQImage& image = *area.Image();
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const TLQDibLock locked(*dib);
    const bool parked = !dib->HasPixels();
    if (!QFileInfo(folderOf(name)).isDir()) {
        errorText = WriteErrorMessage(name, LangString(1342));
        return false;
    }
    if (parked) {
        // The parked pixels must come back now; when their file is gone there is nothing to save.
        if (!dib->GetDibHandle()) {
            errorText = WriteErrorMessage(name, LangString(1346));
            return false;
        }
        done.Woken.push_back(area.ImageRef());
    }
    bool written = false;
    QString reason;
    try {
        rv::RVSetLastError(rv::kRVErrNone, {});
        errno = 0;
        written = dib->SaveToFile(name);
        reason = QString::fromStdString(rv::RVLastErrorText());
        if (reason.isEmpty() && errno != 0) reason = QString::fromLocal8Bit(std::strerror(errno));
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        // The writers write beside the target and rename: a failure leaves no half file.
        errorText = WriteErrorMessage(name, reason);
        return false;
    }
    done.Written.push_back({name, area.ImageRef(), dib, dib->ChangeCount()});
    return true;
}

bool TLQTemplate::SaveMissingImages(QString& errorText, const TLQImageNames* names, TSavedImages* done) {
    TSavedImages local;
    TSavedImages& record = done ? *done : local;
    std::vector<const TLQImage*> handled;
    for (const auto& area : Areas) {
        TLQImage* image = area->IsImageArea() ? area->Image() : nullptr;
        if (!image || !image->HasPixelObject()) continue;
        if (std::find(handled.begin(), handled.end(), image) != handled.end()) continue;
        handled.push_back(image);
        const QString name = area->ImageFileName(names);
        if (name.isEmpty() || QFileInfo::exists(name)) continue;
        {
            const std::shared_ptr<TLQDib> dib = image->Dib();
            const TLQDibLock locked(*dib);
            if (!dib->HasPixels() && dib->DormantFile.isEmpty()) continue;  // no pixels: nothing to write
        }
        if (!SaveAreaImage(*area, name, errorText, record)) return false;
    }
    return true;
}

// ---- The job ------------------------------------------------------------------------------------

TLQLayoutSaveJob::TLQLayoutSaveJob(const TLQTemplate& layout, TLQLayoutSavePlan plan, const TLQJobSettings& settings)
    : FPlan(std::move(plan)) {
    // A name that no writer knows gets the extension the writer appends.
    for (TLQImageTarget& target : FPlan.Images)
        if (target.Save) target.Name = TLQDib::WrittenName(target.Name);
    // Texts quote the names the images will have once saved.
    const TLQImageNames names = FPlan.Names();
    FCopy = layout.MakeJobCopy(settings, &names);
    FCopy->ImageFolder = FPlan.ImageFolder;
}

TLQLayoutSaveJob::~TLQLayoutSaveJob() = default;

bool TLQLayoutSaveJob::WriteImages(const TLQImageNames& names) {
    // Files the user chose to replace are written over; every other image only into a file
    // of its own that does not exist yet.
    for (const TLQImageTarget& target : FPlan.Images) {
        if (!target.Save || !target.Replace) continue;
        const auto area = std::find_if(FCopy->Areas.begin(), FCopy->Areas.end(),
                                       [&](const auto& a) { return a->Image() == target.Image.get(); });
        if (area != FCopy->Areas.end() && !TLQTemplate::SaveAreaImage(**area, target.Name, FErrorText, FDone)) return false;
    }
    return FCopy->SaveMissingImages(FErrorText, &names, &FDone);
}

bool TLQLayoutSaveJob::Run() {
    FSuccess = false;
    const QString& path = FPlan.Path;
    if (!FreeSpaceAbove(path, kLayoutSaveReserve)) {
        FErrorText = NoSpaceMessage(path);
        return false;
    }
    const TLQImageNames names = FPlan.Names();
    const bool ok = (FPlan.ImageMode == 0 || WriteImages(names)) && FCopy->SaveToFile(path, FPlan.ImageMode, FErrorText, &names);
    if (!ok) {
        for (const TLQTemplate::TSavedImages::TWritten& w : FDone.Written)
            if (!isReplaced(w.File)) QFile::remove(w.File);
        FDone.Written.clear();
        return false;
    }
    FSuccess = true;
    return true;
}

bool TLQLayoutSaveJob::isReplaced(const QString& file) const {
    return std::any_of(FPlan.Images.begin(), FPlan.Images.end(), [&](const TLQImageTarget& t) { return t.Replace && t.Name == file; });
}

void TLQLayoutSaveJob::Finish(TLQTemplate* layout) {
    if (FSuccess) {
        for (const TLQTemplate::TSavedImages::TWritten& w : FDone.Written) {
            TLQImage& image = *w.Image;
            image.SetFileName(w.File);
            // Changed again while the job ran: the file holds the pixels of before.
            const std::shared_ptr<TLQDib> now = image.Dib();
            if (now == w.Pixels && now->ChangeCount() == w.ChangeCount) image.Modified = false;
        }
        if (layout) {
            layout->FileName = FPlan.Path;
            layout->ImageFolder = FPlan.ImageFolder;
        }
    }
    for (const TLQImageRef& image : FDone.Woken) image->MakeDormant();
    FDone.Woken.clear();
}
