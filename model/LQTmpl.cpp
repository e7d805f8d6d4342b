/*
 * Reads and writes templates and their areas in the versioned template format, and copies them
 * either with fresh images or with shared ones. Image paths are stored relative to the file's
 * folder behind the "$::" mark, and are resolved back to absolute paths on reading. A load reads
 * into a scratch template and moves the areas over only when the whole file succeeded. A save
 * builds the complete content in memory through FileContent, WriteBody and the areas' Write before
 * SaveFile replaces the file.
 */
#include "model/LQTmpl.h"

#include <QFileInfo>

#include "lang/LQLang.h"
#include "model/LQFiles.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQValues.h"

namespace {

// Write puts this mark in front of paths inside the layout's folder, and resolveImagePath removes
// it again.
const QString kRelativeMark = QStringLiteral("$::");

TLQFileFormat templateFormat() {
    // 27 characters and a NUL; readers compare the characters only.
    return {.Signature = QByteArray("Lumenquiltworks 97 Template", 28), .Version = kTemplateVersion,
            .WrongSignatureText = LangString(1014), .CheckFreeSpace = true, .SignificantLength = 27};
}

// The folder of a file, absolute, with a trailing "/".
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath() + QLatin1Char('/'); }

// The file name of a stored path; old files separate folders with "\".
QString storedFileName(const QString& stored) {
    // Text after the last "/" or "\". For example, "C:\a\b.jpg" gives "b.jpg"; with no separator
    // the whole string is kept (-1 + 1 = 0).
    return stored.mid(std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// A stored image path made absolute: "$::" paths are relative to the folder of the file being
// read (falling back to the file name alone there, so a layout moved together with its
// images still finds them); a bare file name lies in that folder.
QString resolveImagePath(const QString& stored, const QString& path) {
    // For example, with path "/x/l.qlt" and stored "$::img\a.jpg", this tries "/x/img/a.jpg", then
    // "/x/a.jpg", and otherwise answers the first even though it is missing. A bare "a.jpg"
    // becomes "/x/a.jpg"; any other path is kept as stored.
    const QString folder = folderOf(path);
    if (stored.startsWith(kRelativeMark)) {
        QString rest = stored.mid(kRelativeMark.size());
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString inFolder = folder + rest;
        if (QFileInfo::exists(inFolder)) return inFolder;
        const QString nameOnly = folder + storedFileName(rest);
        return QFileInfo::exists(nameOnly) ? nameOnly : inFolder;
    }
    if (!stored.contains(QLatin1Char('/')) && !stored.contains(QLatin1Char('\\'))) return folder + stored;
    return stored;
}

}  // namespace

// ---- Areas ----------------------------------------------------------------------------------

void TLQTemplateArea::Assign(const TLQTemplateArea& s) {
    CopyFields(s);
    // A source without an image leaves this area without one too.
    SetImage(s.FImage ? MakeImage(s.FImage->FileName) : TLQImageRef());
}

void TLQTemplateArea::AssignSharing(const TLQTemplateArea& s) {
    CopyFields(s);
    SetImage(s.FImage);
}

void TLQTemplateArea::CopyFields(const TLQTemplateArea& s) {
    Kind = s.Kind;
    Name = s.Name;
    Left = s.Left, Top = s.Top, Width = s.Width, Height = s.Height;
    Angle = s.Angle;
    Stored1 = s.Stored1;
    AreaNumber = s.AreaNumber;
    GapX = s.GapX, GapY = s.GapY;
    StoredText = s.StoredText;
    CellWidth = s.CellWidth, CellHeight = s.CellHeight;
    Rows = s.Rows, Cols = s.Cols;
    Crop = s.Crop;
    Text = s.Text;
    LineWidth = s.LineWidth;
    LineColor = s.LineColor;
    FillColor = s.FillColor;
    FillStyle = s.FillStyle;
}

void TLQTemplateArea::AdjustCounts() {
    // Background gaps are cleared first so its counts use the sizes alone. Only zero counts are
    // derived; set ones stay. For example, Width 20, CellWidth 4.5 and GapX 0.5 give Trunc(20.5 /
    // 5) = 4 columns.
    if (IsBackground()) GapX = GapY = 0;
    if (CellWidth != 0 && Cols == 0) Cols = Trunc((double(Width) + GapX) / (double(CellWidth) + GapX));
    if (CellHeight != 0 && Rows == 0) Rows = Trunc((double(Height) + GapY) / (double(CellHeight) + GapY));
}

// Fields follow the record order, and later versions append fields. From 3 the image mode and
// relative paths; from 2 the text flag; from 5 text blocks; from 6 the crop; from 8 BackColor;
// from 9 Stored1 and AreaNumber; from 10 Angle and Kind; from 11 line and fill.
bool TLQTemplateArea::Read(TLQValueReader& r, const QString& path, int version) {
    r.ReadString(Name);
    for (float* f : {&Left, &Top, &Width, &Height, &GapX, &GapY}) r.ReadFloat(*f);
    r.ReadString(StoredText);
    r.ReadFloat(CellWidth);
    r.ReadFloat(CellHeight);
    r.ReadInteger(Rows);
    r.ReadInteger(Cols);
    std::int32_t storedMode = 0;  // how the file was written; nothing depends on it
    if (version >= 3) r.ReadInteger(storedMode);
    QString stored;
    if (r.ReadString(stored)) {
        const QString resolved = version >= 3 ? resolveImagePath(stored, path) : stored;
        // A stored path with no file name, such as the empty reference Write stores for areas
        // without images, leaves the area with no image.
        SetImage(storedFileName(resolved).isEmpty() ? TLQImageRef() : MakeImage(resolved));
    }
    if (version > 5)
        for (std::int32_t* c : {&Crop.Left, &Crop.Top, &Crop.Width, &Crop.Height}) r.ReadInteger(*c);
    bool hasText = false;
    if (version > 1 && r.ReadBoolean(hasText) && hasText) {
        r.ReadString(Text.Name);
        QString text;
        if (version > 4 ? ReadTextBlock(r, text) : r.ReadString(text)) Text.SetText(text);
        ReadFont(r, Text.Font);
        std::int32_t alignment = 0;
        if (r.ReadInteger(alignment)) Text.Alignment = std::uint8_t(alignment);
        if (version > 7) r.ReadInteger(Text.BackColor);
    }
    // Runs before the later fields because it needs only the sizes, gaps and name, all of which
    // are read by now.
    AdjustCounts();
    if (version > 8) {
        r.ReadInteger(Stored1);
        r.ReadInteger(AreaNumber);
    }
    std::int32_t value = 0;
    if (version > 9) {
        r.ReadInteger(Angle);
        if (r.ReadInteger(value)) Kind = std::uint8_t(value);
    }
    if (version > 10) {
        r.ReadFloat(LineWidth);
        r.ReadInteger(LineColor);
        r.ReadInteger(FillColor);
        if (r.ReadInteger(value)) FillStyle = std::uint8_t(value);
    }
    return r.Ok();
}

QString TLQTemplateArea::ImageFileName(const TLQImageNames* names) const {
    if (!FImage) return {};
    if (names)
        if (const auto it = names->constFind(FImage.get()); it != names->cend()) return *it;
    return FImage->FileName;
}

void TLQTemplateArea::Write(TLQValueWriter& w, const QString& path, int imageMode, const TLQImageNames* names) {
    // Counts are derived before writing, which changes this area: stored files carry the derived
    // rows and columns. The record always has the newest layout, crop and printer fields included.
    AdjustCounts();
    w.WriteString(Name);
    for (float f : {Left, Top, Width, Height, GapX, GapY}) w.WriteFloat(f);
    w.WriteString(StoredText);
    w.WriteFloat(CellWidth);
    w.WriteFloat(CellHeight);
    w.WriteInteger(Rows);
    w.WriteInteger(Cols);
    // The mode goes into the slot Read takes as storedMode.
    w.WriteInteger(imageMode);
    QString reference;
    const QString fileName = ImageFileName(names);
    // A path is stored only for image areas with a file name and a non-zero mode; otherwise the
    // empty reference reads back as no image.
    if (imageMode != 0 && IsImageArea() && !fileName.isEmpty()) {
        const QString folder = folderOf(path);
        // For example, with path "/x/l.qlt", the file "/x/img/a.jpg" is stored as "$::img/a.jpg";
        // a file outside that folder keeps its full path.
        reference = fileName.startsWith(folder) ? kRelativeMark + fileName.mid(folder.size()) : fileName;
    }
    w.WriteString(reference);
    for (std::int32_t c : {Crop.Left, Crop.Top, Crop.Width, Crop.Height}) w.WriteInteger(c);
    w.WriteBoolean(IsTextArea());
    if (IsTextArea()) {
        w.WriteString(Text.Name);
        // A job's copy already holds resolved texts; any other template resolves its placeholders
        // now, with the settings in force.
        WriteTextBlock(w, Template && Template->TextsExpanded ? Text.Text() : ExpandText());
        WriteFont(w, Text.Font);
        w.WriteInteger(Text.Alignment);
        w.WriteInteger(Text.BackColor);
    }
    w.WriteInteger(Stored1);
    w.WriteInteger(AreaNumber);
    w.WriteInteger(Angle);
    w.WriteInteger(Kind);
    w.WriteFloat(LineWidth);
    w.WriteInteger(LineColor);
    w.WriteInteger(FillColor);
    w.WriteInteger(FillStyle);
}

// ---- Templates ------------------------------------------------------------------------------

TLQTemplateArea& TLQTemplate::AddArea() {
    // The new area's owner pointer is this template, which Write and ExpandText can reach through
    // Template.
    Areas.push_back(std::make_unique<TLQTemplateArea>(this));
    return *Areas.back();
}

void TLQTemplate::CopyFields(const TLQTemplate& source) {
    Name = source.Name;
    ImageFolder = source.ImageFolder;
    Page = source.Page;
    PrinterName = source.PrinterName;
    PaperCode = source.PaperCode;
    PaperName = source.PaperName;
}

void TLQTemplate::Assign(const TLQTemplate& source) {
    CopyFields(source);
    SourceName = source.SourceName;
    FileName = source.FileName;
    Areas.clear();
    for (const auto& area : source.Areas) AddArea().Assign(*area);
    // Unlike AssignSharing, which copies the source's flag, Assign always marks the copy modified.
    Modified = true;
}

void TLQTemplate::AssignSharing(const TLQTemplate& source) {
    CopyFields(source);
    SourceName = source.SourceName;
    FileName = source.FileName;
    Areas.clear();
    for (const auto& area : source.Areas) AddArea().AssignSharing(*area);
    Modified = source.Modified;
}

// The copy's areas match these by index because AssignSharing adds them in the same order. Texts
// are expanded from this template's areas with the job's settings and `names`.
std::unique_ptr<TLQTemplate> TLQTemplate::MakeJobCopy(const TLQJobSettings& settings, const TLQImageNames* names) const {
    auto copy = std::make_unique<TLQTemplate>();
    copy->AssignSharing(*this);
    for (int i = 0; i < AreaCount(); ++i)
        if (Area(i).IsTextArea()) copy->Area(i).Text.SetText(Area(i).ExpandText(settings, names));
    copy->TextsExpanded = true;
    return copy;
}

void TLQTemplate::TakeContent(TLQTemplate& other) {
    CopyFields(other);
    Areas = std::move(other.Areas);
    // The moved areas still point at `other` as their owner, so each is pointed back at this
    // template. FileName and SourceName are not taken.
    for (const auto& area : Areas) area->Template = this;
}

// Body order: name, image folder (from version 4), page size and its two integers, area count, the
// areas, then the printer tail from version 12. A negative count reads no areas.
bool TLQTemplate::ReadBody(TLQValueReader& r, const QString& path, int version) {
    r.ReadString(Name);
    if (version > 3) r.ReadString(ImageFolder);
    r.ReadFloat(Page.Width);
    r.ReadFloat(Page.Height);
    r.ReadInteger(Page.PageInt1);
    r.ReadInteger(Page.PageInt2);
    std::int32_t count = 0;
    r.ReadInteger(count);
    // The bound is checked before any area is made.
    if (count > kMaxAreas) return r.Fail(QStringLiteral("area count %1 above %2").arg(count).arg(kMaxAreas));
    // An area cut short keeps what was read and is still added.
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) AddArea().Read(r, path, version);
    // A failure inside any area fails the whole body, and the printer tail is not read.
    if (!r.Ok()) return false;
    if (version > 11) {
        r.ReadString(PrinterName);
        r.ReadInteger(PaperCode);
        r.ReadString(PaperName);
        r.ClearError();  // the printer tail is optional: a damaged one costs nothing
    }
    return true;
}

void TLQTemplate::WriteBody(TLQValueWriter& w, const QString& path, int imageMode, const TLQImageNames* names) {
    w.WriteString(Name);
    w.WriteString(ImageFolder);
    w.WriteFloat(Page.Width);
    w.WriteFloat(Page.Height);
    w.WriteInteger(Page.PageInt1);
    w.WriteInteger(Page.PageInt2);
    w.WriteInteger(AreaCount());
    for (const auto& area : Areas) area->Write(w, path, imageMode, names);
    w.WriteString(PrinterName);
    w.WriteInteger(PaperCode);
    w.WriteString(PaperName);
}

// Nothing in this template changes until Finish succeeds: a failed Open, version or body leaves
// the scratch copy to be discarded.
bool TLQTemplate::LoadFromFile(const QString& path, bool showMessages) {
    const TLQFileFormat format = templateFormat();
    TLQFileLoad load(path, format, showMessages);
    if (!load.Open()) return false;
    // Read into a fresh template that starts with this one's fields (the file may not hold all
    // of them); only a complete read replaces the content.
    TLQTemplate loaded;
    loaded.CopyFields(*this);
    TLQValueReader& r = load.Reader();
    std::int32_t version = 0;
    if (r.ReadInteger(version)) loaded.ReadBody(r, path, version);
    if (!load.Finish()) return false;
    TakeContent(loaded);
    FileName = path;
    Modified = false;
    return true;
}

// Signature, version and body, the same bytes SaveToFile writes; writing runs AdjustCounts on
// every area.
QByteArray TLQTemplate::FileContent(const QString& path, int imageMode, const TLQImageNames* names) {
    TLQValueWriter w;
    w.WriteRaw(templateFormat().Signature);
    w.WriteInteger(kTemplateVersion);
    WriteBody(w, path, imageMode, names);
    return w.Data();
}

bool TLQTemplate::SaveToFile(const QString& path, int imageMode, QString& errorText, const TLQImageNames* names) {
    // FileName and Modified change only once the file is written.
    if (!SaveFile(path, FileContent(path, imageMode, names), templateFormat(), errorText)) return false;
    FileName = path;
    Modified = false;
    return true;
}
