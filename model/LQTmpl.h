// Templates: the description of one printed page, its sheet and the areas placed on it in
// centimetres. The same structure is a layout template (.qts, one file per template in a
// category sub-folder of the template folder), a layout (.qlt, a template whose image areas
// refer to image files) and an undo snapshot of the layout view.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQSets.h"

class TLQDib;
class TLQTemplate;
class TLQValueReader;
class TLQValueWriter;

// The version templates and layouts are written in.
constexpr std::int32_t kTemplateVersion = 12;

// The file names a save gives images, decided before anything is written: the layout file
// refers to these names, and the images take them only once the whole save has succeeded.
// An image without an entry is referred to by its own file name.
using TLQImageNames = QHash<const TLQImage*, QString>;

// The part of the image shown, in image pixels; a zero width or height means the whole image.
struct TLQCrop {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool operator==(const TLQCrop&) const = default;
};

class TLQTemplateArea {
public:
    enum TKind : std::uint8_t { Ordinary = 0, Line = 3, Rectangle = 4, Ellipse = 5 };

    explicit TLQTemplateArea(TLQTemplate* owner = nullptr) : Template(owner) {}
    ~TLQTemplateArea() = default;
    TLQTemplateArea(const TLQTemplateArea&) = delete;
    TLQTemplateArea& operator=(const TLQTemplateArea&) = delete;

    // Copies every stored field and the text; the image is not shared: the copy gets a new
    // image that carries only the source image's file name (and never deletes that file).
    void Assign(const TLQTemplateArea& source);
    // Copies like Assign but holds the very image object of `source` (one more reference), so
    // images without a file name or with unsaved changes survive in the copy.
    void AssignSharing(const TLQTemplateArea& source);
    // Derives zero column and row counts from the area and cell sizes; the background has no gaps.
    void AdjustCounts();
    // The text with its image placeholders replaced, lines joined with CR LF: with the settings
    // in force, or (a job, on its thread) with the settings it carries. A save quotes the file
    // names its images are about to take (`names`).
    QString ExpandText() const;
    QString ExpandText(const TLQJobSettings& settings, const TLQImageNames* names = nullptr) const;

    bool IsImageArea() const { return CellWidth > 0 && CellHeight > 0; }
    bool IsTextArea() const { return !Text.IsEmpty(); }
    bool IsBackground() const { return Name == QStringLiteral("Background"); }

    TLQImage* Image() const { return FImage.get(); }
    const TLQImageRef& ImageRef() const { return FImage; }
    // Holds `image` (may be empty) instead of the previous one.
    void SetImage(TLQImageRef image) { FImage = std::move(image); }

    // The area record. `path` is the file being read or written (image references are
    // relative to its folder); `imageMode` 0 stores no image paths.
    bool Read(TLQValueReader& r, const QString& path, int version);
    void Write(TLQValueWriter& w, const QString& path, int imageMode, const TLQImageNames* names = nullptr);
    // The file name this area's image is saved under: its entry in `names`, else its own.
    QString ImageFileName(const TLQImageNames* names) const;

    TLQTemplate* Template = nullptr;  // owner, not owned
    std::uint8_t Kind = Ordinary;
    QString Name;
    float Left = 0, Top = 0, Width = 0, Height = 0;
    std::int32_t Angle = 0;
    std::int32_t Stored1 = 0;
    std::int32_t AreaNumber = 0;  // 0: unnumbered
    float GapX = 0.5f, GapY = 0.5f;
    QString StoredText;
    float CellWidth = 0, CellHeight = 0;
    std::int32_t Rows = 0, Cols = 0;  // 0: derive from the area size
    TLQCrop Crop;
    QString TextName;  // the text preset last applied; not stored
    TLQText Text;
    float LineWidth = 0.1f;
    std::int32_t LineColor = 0;
    std::int32_t FillColor = 0;
    std::uint8_t FillStyle = 1;  // 0 solid, 1 clear, 2..7 hatches

private:
    // Every stored field and the text, not the image.
    void CopyFields(const TLQTemplateArea& source);

    TLQImageRef FImage;
};

class TLQTemplate {
public:
    TLQTemplate() = default;
    TLQTemplate(const TLQTemplate&) = delete;
    TLQTemplate& operator=(const TLQTemplate&) = delete;

    // Copies everything, the areas as Assign'ed copies, and marks the copy modified.
    void Assign(const TLQTemplate& source);
    // Copies everything with the areas sharing their images (AssignSharing): undo snapshots.
    void AssignSharing(const TLQTemplate& source);
    // The copy a print or save job works on while the user goes on editing: images shared,
    // and every text area's placeholders resolved now, with the job's settings, at the moment
    // the job starts (TextsExpanded is set, so nothing is expanded a second time).
    std::unique_ptr<TLQTemplate> MakeJobCopy(const TLQJobSettings& settings, const TLQImageNames* names = nullptr) const;

    // With messages off nothing is shown (loading a template folder). A load that fails for
    // any reason leaves the template as it was.
    bool LoadFromFile(const QString& path, bool showMessages = true);
    // On failure answers false with the message for the caller to show; the file on disk is
    // then the one there was before. Image references use `names` where it has an entry.
    bool SaveToFile(const QString& path, int imageMode, QString& errorText, const TLQImageNames* names = nullptr);
    // The file's content, as SaveToFile writes it.
    QByteArray FileContent(const QString& path, int imageMode, const TLQImageNames* names = nullptr);

    // What SaveMissingImages did, for the one who must undo or finish it.
    struct TSavedImages {
        struct TWritten {
            QString File;
            TLQImageRef Image;
            std::shared_ptr<const TLQDib> Pixels;  // the pixel object written
            std::uint64_t ChangeCount = 0;         // its change count when written
        };
        std::vector<TWritten> Written;    // in order
        std::vector<TLQImageRef> Woken;   // images whose parked pixels were read back for it
    };
    // Writes the image of `area` to `name` (replacing a file of that name), as
    // SaveMissingImages writes each; false with the message in `errorText`.
    static bool SaveAreaImage(const TLQTemplateArea& area, const QString& name, QString& errorText, TSavedImages& done);
    // Writes the image of every image area that has pixels (in memory or parked) and whose
    // file (its name in `names`, else its FileName) does not exist yet, each image once. Stops
    // at the first one that cannot be written (its folder missing, its pixels not coming
    // back, the writer failing) and answers false with the message in `errorText`. Runs on a
    // job's thread as well: it takes each image's lock while writing it. `done` (optional)
    // receives what was written and woken, also when it fails.
    bool SaveMissingImages(QString& errorText, const TLQImageNames* names = nullptr, TSavedImages* done = nullptr);

    bool ReadBody(TLQValueReader& r, const QString& path, int version);
    void WriteBody(TLQValueWriter& w, const QString& path, int imageMode, const TLQImageNames* names = nullptr);

    void SetFileName(const QString& path) { FileName = path; }

    // Appends a new area owned by this template and answers it.
    TLQTemplateArea& AddArea();
    int AreaCount() const { return int(Areas.size()); }
    const TLQTemplateArea& Area(int i) const { return *Areas[std::size_t(i)]; }
    TLQTemplateArea& Area(int i) { return *Areas[std::size_t(i)]; }

    QString FileName;
    QString Name;
    QString SourceName;
    QString ImageFolder;
    TLQPage Page;
    std::vector<std::unique_ptr<TLQTemplateArea>> Areas;  // drawing order, first = bottom
    bool Modified = false;
    QString PrinterName;
    std::int32_t PaperCode = 0;
    QString PaperName;
    // The texts hold their placeholders already resolved (a job's copy): written as they are.
    bool TextsExpanded = false;

private:
    // The fields other than the areas, the file name and the source name.
    void CopyFields(const TLQTemplate& source);
    void TakeContent(TLQTemplate& other);
};

// A template category: a sub-folder of the template folder, or a category of a template set.
class TLQTemplatePage {
public:
    QString Name;
    std::vector<std::unique_ptr<TLQTemplate>> Templates;
};

class TLQTemplateList {
public:
    // Empties the list, then makes a category of every sub-folder of `root` and loads every
    // .qts file in it; files that fail to load are left out silently. Always true.
    bool LoadFolder(const QString& root);
    // Reads an old template set file; on failure the list is left as it was.
    bool LoadSet(const QString& path);
    // Categories by name, and the templates of each category by name (ordinal comparison).
    void Sort();

    QString FileName;
    QString SetName;
    std::vector<std::unique_ptr<TLQTemplatePage>> Categories;
    bool Modified = false;
};

// Bounds on counts read from files, checked before anything is made.
constexpr std::int32_t kMaxAreas = 100000;
constexpr std::int32_t kMaxTemplatesInSet = 100000;
