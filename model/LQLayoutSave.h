// Saving a layout with its images.
//
// A layout file (.qlt) refers to image files; saving collects the images it uses next to it
// under the layout's name (Trip.qlt: Trip_1.jpg, Trip_2.jpg ...), as the image mode says. A
// save happens in three steps that keep everything the user had until it is complete:
//
//  1. plan (user-interface thread): every image of an image area gets the name the saved
//     layout will refer to (PlanLayoutSave). Nothing is written and no image is renamed; the
//     save command may still let the user change the names (the unsaved-images dialog).
//  2. run (any thread, TLQLayoutSaveJob::Run): the images that have no file yet are written
//     first, each to a new file, then the layout replaces its previous version atomically. A
//     failure removes the image files this save made, so the previous layout and the files it
//     refers to are exactly as they were.
//  3. finish (user-interface thread, TLQLayoutSaveJob::Finish): only after success do the
//     images take their new names, so the pool and the layout never point at files that a
//     failed save did not write.
#pragma once

#include <QPageSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"

// The files the save command writes, chosen by extension.
enum class TLQLayoutFileKind { Layout, Template, Bitmap };

// .qlt, .qts or .bmp, compared without regard to case; nothing for any other extension.
std::optional<TLQLayoutFileKind> LayoutFileKindOf(const QString& path);
// The path with the kind's extension appended unless it already has one of the three.
QString WithLayoutExtension(const QString& path, TLQLayoutFileKind kind);

// The extension (lower case, no dot) of the image format chosen in the settings, by its index
// in the list "JPG", "BMP", "GIF", "PCX", "PNG", "TIF"; JPG for any other index.
QString ImageSaveExtension(int index);

// True when `path` lies in `folder` or below it: whole folder names are compared, so
// /data/Vorlagen2/x.qts does not lie in /data/Vorlagen.
bool PathLiesIn(const QString& path, const QString& folder);

// Records the printer a layout was made for: its name, the paper's code as printer drivers
// number papers (0 when the size has none) and the paper's name.
void RecordPrinter(TLQTemplate& layout, const QString& printerName, const QPageSize& paper);

// One image of a layout being saved.
struct TLQImageTarget {
    TLQImageRef Image;
    QString Name;        // the file the saved layout refers to
    bool Save = false;   // not already saved: written under Name when that file does not exist
    bool Replace = false;  // Name is a file the user chose to replace with this image
};

// What one save of a layout will do.
struct TLQLayoutSavePlan {
    QString Path;           // the layout file
    int ImageMode = 2;      // 0 no image paths; 2, 3, 4, 5 as PlanLayoutSave describes
    QString ImageFolder;    // stored in the layout: the base path its images were collected under
    std::vector<TLQImageTarget> Images;  // every image of an image area once, in area order

    // The names for the layout file and the writing of the images.
    TLQImageNames Names() const;
    // The targets whose image is not already saved (those the unsaved-images dialog lists).
    std::vector<TLQImageTarget*> Unsaved();
};

// Names the images of `layout` for a save to `path` (nothing is written, nothing renamed).
// New names are the layout's path without extension + "_" + n + "." + `extension`, n counting
// from 1 past every name that exists on disk or that an image of the layout already has.
// An image counts as already saved when its file exists and it has not been modified since
// it was loaded or saved; images without pixels keep their names. By `imageMode`:
//   0  no image paths are stored, no image is written;
//   2  every image gets a new file next to the layout;
//   3  as 4 while the layout is saved under the base path its images were collected under
//      (its ImageFolder, the whole path compared); under any other name as 2, and the new base
//      path becomes the ImageFolder;
//   4  an already saved image in the layout's folder keeps its file, the others get new ones;
//   5  an already saved image keeps its file wherever it lies, the others get new ones.
TLQLayoutSavePlan PlanLayoutSave(const TLQTemplate& layout, const QString& path, int imageMode, const QString& extension);

// The work of one save: a copy of the layout (images shared, texts expanded) and its plan.
// Made on the user-interface thread; Run on any thread; Finish back on the user-interface
// thread.
class TLQLayoutSaveJob {
public:
    TLQLayoutSaveJob(const TLQTemplate& layout, TLQLayoutSavePlan plan, const TLQJobSettings& settings);
    ~TLQLayoutSaveJob();
    TLQLayoutSaveJob(const TLQLayoutSaveJob&) = delete;
    TLQLayoutSaveJob& operator=(const TLQLayoutSaveJob&) = delete;

    // Writes the missing images, then the layout (nothing but the layout in mode 0). On
    // failure the files this save made are removed and ErrorText tells what went wrong.
    bool Run();
    // After a successful run: the images take the names the layout refers to (those written
    // count as unmodified now), and `layout` (when given: the template the job was made from,
    // if it is still shown) takes the file name and image folder it was saved with. Images
    // whose parked pixels were read back are parked again either way.
    void Finish(TLQTemplate* layout);

    bool Success() const { return FSuccess; }
    const QString& ErrorText() const { return FErrorText; }
    const TLQLayoutSavePlan& Plan() const { return FPlan; }
    const TLQTemplate& Copy() const { return *FCopy; }

private:
    bool WriteImages(const TLQImageNames& names);
    bool isReplaced(const QString& file) const;

    std::unique_ptr<TLQTemplate> FCopy;
    TLQLayoutSavePlan FPlan;
    TLQTemplate::TSavedImages FDone;
    bool FSuccess = false;
    QString FErrorText;
};
