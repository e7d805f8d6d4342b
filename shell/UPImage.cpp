/*
 * Keeps a pool of loaded pictures, shows them as a grid of thumbnails beside a column of tool
 * buttons, and holds the commands that fill, turn, save, delete and empty the pool. TPImagesForm
 * owns the filtered picture list and a parallel vector of mark flags, plus a current index and an
 * anchor for range marking. TPoolGrid paints from that state and passes mouse and key input into
 * it. Relayout must follow every change to the list, the filter, the sort order or the width: it
 * filters again, moves the marks, the current picture and the anchor to their pictures' new
 * indices, and resizes the grid. Files, drops, the clipboard, scanner pages and the video sink all
 * add through AddImage, which selects the new picture and emits PoolChanged.
 */
#include "shell/UPImage.h"

#include "shell/FirstFrame.h"
#include "shell/PoolPreviewLink.h"
#include "shell/ULPrev.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QPointer>
#include <QUrl>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

#include "capture/VfWGrab.h"
#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "platform/qt/Drops.h"
#include "rastervane/RVError.h"
#include "shell/DynMenu.h"
#include "shell/LQIcons.h"
#include "shell/Main.h"
#include "shell/UPImageDialogs.h"
#include "shell/UPImageLayout.h"
#include "shell/UPImageScan.h"
#include "shell/VideoCommand.h"
#include "view/Vorlage.h"

namespace {

// The MapName given to pictures that were loaded because a layout area named them, not because the
// user opened them.
const QString kLayoutImage = QStringLiteral("LayoutImage");

// The generated-name counter, for the whole run of the program.
int gNameCounter = 0;

// The main window's status and busy display, when there is a main window.
class TBusy {
public:
    // Sets the main window busy, shows a status text when its number is non-zero, and switches on
    // the given activity bit. The destructor undoes this in reverse order. Without a main window,
    // neither does anything.
    TBusy(int statusText, int activityBit) : FBit(activityBit) {
        if (TMainForm* m = MainForm()) {
            m->SetBusy(true);
            if (statusText) m->SetStatusText(LangString(statusText));
            m->SetActivity(FBit, true);
        }
    }
    ~TBusy() {
        if (TMainForm* m = MainForm()) {
            m->SetActivity(FBit, false);
            m->SetBusy(false);
        }
    }
    // Copying is deleted, so only one object can clear the bit and the busy state it set.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    int FBit;
};

// Without a main window there is nothing to abort, so the answer is false.
bool aborted() { return MainForm() && MainForm()->AbortRequested(); }

QString lastError() { return QString::fromStdString(rv::RVLastErrorText()); }

// Adds one trailing slash: "pics" becomes "pics/" and "pics/" stays the same. An empty folder
// stays empty, so names built from it stay relative.
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The physical size as the caption shows it, in the unit of the settings.
QString sizeCaption(const TLQImage& image) {
    // A picture with no positive physical size shows the language text 1026 instead of numbers. In
    // inches, 10.16 × 15.24 cm shows as "4.00 x 6.00 inch".
    const double w = image.GetCMWidth(), h = image.GetCMHeight();
    if (w <= 0 || h <= 0) return LangString(1026);
    const bool inch = Options().Unit == 2;
    const double f = inch ? 1 / 2.54 : 1;
    const QLocale locale;
    return locale.toString(w * f, 'f', 2) + QStringLiteral(" x ") + locale.toString(h * f, 'f', 2) +
           (inch ? QStringLiteral(" inch") : QStringLiteral(" cm"));
}

// None gives an invalid colour, but PaintCell draws a fit mark only for the other three values.
QColor fitColour(TLQFit fit) {
    switch (fit) {
    case TLQFit::Green: return QColor(0, 255, 0);
    case TLQFit::Yellow: return QColor(255, 255, 0);
    case TLQFit::Red: return QColor(255, 0, 0);
    case TLQFit::None: break;
    }
    return {};
}

// The thumbnail to draw. The interface never waits for a picture a job holds: then the last
// thumbnail stands in.
QImage thumbnailOf(TLQImage& image) {
    // The shared pointer keeps the dib alive while the lock is held. If the lock cannot be taken,
    // a null QImage comes back, and callers check isNull before drawing.
    const std::shared_ptr<TLQDib> dib = image.Dib();
    if (TLQDibTryLock locked(*dib); locked) return image.GetThumbnail();
    return {};
}

}  // namespace

// ---- the window -----------------------------------------------------------------------------

TPImagesForm::TPImagesForm(QWidget* parent) : QWidget(parent), FScanner(std::make_unique<TLQScanner>()) {
    // The list starts filtered to pool pictures only. The scroll area does not resize its widget,
    // because Relayout sets the grid's size itself, and it has no horizontal scroll bar.
    setObjectName(QStringLiteral("PImagesForm"));
    FList.SetFilter(QStringLiteral("ILF_Pool"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("GridPanel"));
    FScroll->setWidgetResizable(false);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid = new TPoolGrid(*this);
    FScroll->setWidget(FGrid);
    row->addWidget(FScroll, 1);

    FButtons = new QWidget(this);
    FButtons->setObjectName(QStringLiteral("BtnPanel"));
    auto* grid = new QGridLayout(FButtons);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setSpacing(0);
    struct TButton {
        const char* Name;
        const char* Hint;
        QIcon Icon;
        std::function<void()> Run;
    };
    // The nine tool buttons are listed as object name, tooltip, icon and the action run on click.
    const TButton buttons[] = {
        {"LoadBtn", "Bild(er) öffnen.", Glyph(0), [this] { LoadImages(); }},
        {"ScanBtn", "Scannen", Glyph(1), [this] { ScanButton(); }},
        {"SaveBtn", "Bild speichern", Glyph(4), [this] { SaveMarked(); }},
        {"DelBtn", "Bild löschen", Glyph(5), [this] { DeleteMarked(); }},
        {"TurnLBtn", "90 Grad nach links", Glyph(6), [this] { TurnMarked(true); }},
        {"TurnRBtn", "90 Grad nach rechts", Glyph(7), [this] { TurnMarked(false); }},
        {"CutBtn", "Ausschneiden", Glyph(8), [this] { if (OnCutImage) OnCutImage(CurrentImage()); }},
        {"EditBtn", "Bearbeiten", Glyph(9), [this] { if (OnEditImage) OnEditImage(CurrentImage()); }},
        {"MarkBtn", "Markieren", ToolIcon(QStringLiteral("mark")), [this] { SetMarkMode(!FMarkMode); }},
    };
    int i = 0;
    for (const TButton& b : buttons) {
        auto* button = new QToolButton(FButtons);
        button->setObjectName(QString::fromUtf8(b.Name));
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setIcon(b.Icon);
        button->setFixedSize(26, 27);
        // Only MarkBtn can be checked, and SetMarkMode keeps its checked state in step with
        // FMarkMode.
        button->setCheckable(QByteArray(b.Name) == "MarkBtn");
        connect(button, &QToolButton::clicked, this, b.Run);
        // The buttons go two to a row: the nine give rows 0 to 4, with MarkBtn alone at row 4,
        // column 0.
        grid->addWidget(button, i / 2, i % 2);
        ++i;
    }
    // Stretch on the row after the last button keeps the buttons packed at the top of the panel.
    grid->setRowStretch(i / 2 + 1, 1);
    row->addWidget(FButtons);
    // Relayout runs once here, so FMarks, the column width and the grid size exist before the
    // first paint.
    Relayout();
}

TPImagesForm::~TPImagesForm() = default;

// Finds the button by object name, and gives null for a name that is not there.
QToolButton* TPImagesForm::Button(const char* name) const { return FButtons->findChild<QToolButton*>(QString::fromUtf8(name)); }

// Any index outside the list gives null, so CurrentImage is null while FCurrent is −1.
TLQImage* TPImagesForm::PoolImage(int index) const { return index >= 0 && index < FList.Count() ? FList[index] : nullptr; }

TLQImage* TPImagesForm::CurrentImage() const { return PoolImage(FCurrent); }

int TPImagesForm::IndexOf(const TLQImage* image) const {
    for (int i = 0; i < FList.Count(); ++i)
        if (FList[i] == image) return i;
    return -1;
}

// FMarks can be shorter than the list until the next Relayout, so an index outside FMarks counts
// as unmarked.
bool TPImagesForm::IsMarked(int index) const { return index >= 0 && index < int(FMarks.size()) && FMarks[std::size_t(index)]; }

// Collects the marked indices in ascending order over the whole list.
std::vector<int> TPImagesForm::MarkedIndices() const {
    std::vector<int> out;
    for (int i = 0; i < FList.Count(); ++i)
        if (IsMarked(i)) out.push_back(i);
    return out;
}

// All marks are cleared first. A valid index is then marked alone, while −1 leaves no marks at
// all.
void TPImagesForm::MarkOnly(int index) {
    std::fill(FMarks.begin(), FMarks.end(), false);
    if (index >= 0 && index < int(FMarks.size())) FMarks[std::size_t(index)] = true;
}

// A picture that is not in the list changes nothing. Otherwise it becomes current, marked alone
// and the range anchor.
void TPImagesForm::SelectImage(TLQImage* image) {
    const int index = IndexOf(image);
    if (index < 0) return;
    FCurrent = index;
    MarkOnly(index);
    FAnchor = index;
    UpdateButtons();
    FGrid->update();
    if (TMainForm* m = MainForm()) m->UpdateCommands();
}

// The raw pointer is taken before the reference moves into the list. Relayout runs before
// SelectImage, so FMarks already has a slot for the new index.
void TPImagesForm::AddImage(TLQImageRef image) {
    TLQImage* added = image.get();
    FList.Add(std::move(image));
    Relayout();
    SelectImage(added);
    emit PoolChanged();
}

// Copies the saving and reading settings from the options onto the picture's dib. Both table
// lookups clamp their index, so a TiffPack of 7 uses the last entry, packbits.
void TPImagesForm::PrepareImage(TLQImage& image) const {
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const TLQOptions& o = Options();
    dib->OnProgress = {};  // the thread's route: the program's hook here
    dib->ImageDither = false;
    dib->PNGInterLaced = o.PNGInterlaced;
    dib->SetJPegSaveQuality(o.JPGQuality);
    dib->SetJPegSaveSmooth(o.JPGSmooth);
    dib->CVPGamma = o.CVPGamma;
    static constexpr rv::TTiffCompression compressions[] = {rv::sNONE, rv::sFAXCCITT3, rv::sFAXCCITT4, rv::sCCITT, rv::sPACKBITS};
    dib->TifSaveCompress = compressions[std::clamp(o.TiffPack, 0, 4)];
    // "/16", "/4", "Basis" and "*4": the reader knows the first three; "*4" reads at "Basis".
    static constexpr rv::TPCDMode modes[] = {rv::pcd_BASE16, rv::pcd_BASE4, rv::pcd_BASE, rv::pcd_BASE};
    dib->PCDMode = modes[std::clamp(o.PCDResolution, 0, 3)];
}

// The counter goes up before it is used, so the first name carries 1. Numbers are never reused
// during a run, because the counter is file-static and shared by every pool window.
QString TPImagesForm::GenerateName() { return QLatin1Char('(') + LangString(1065) + QString::number(++gNameCounter) + QLatin1Char(')'); }

void TPImagesForm::Message(const QString& text, bool error) const {
    lqp::showMessage(text.toStdString(), {}, error ? lqp::MsgIcon::Error : lqp::MsgIcon::Information);
}

// Returns the added picture, or null when loading throws, is aborted or fails. Each failure shows
// one message with the path, and the busy display stays on for the whole load.
TLQImage* TPImagesForm::AddImageFromFile(const QString& path, bool layoutImage) {
    const TBusy busy(1024, 0);
    TLQImageRef image = MakeImage();
    PrepareImage(*image);
    // The dib's own error callback is silenced, and the failure text is read once through
    // lastError below.
    image->Dib()->OnRvlibError = [](TLQDib*, short, const QString&) {};  // told once, below
    bool loaded = false;
    try {
        loaded = image->LoadPicture(path);
    } catch (const std::exception& e) {
        // Nothing was added: the picture goes with its reference.
        Message(LangString(1011) + QLatin1Char(' ') + path + QStringLiteral(":\n") + QString::fromUtf8(e.what()) +
                QLatin1Char('.'));
        return nullptr;
    }
    // A load finished after an abort request is dropped, and nothing is added.
    if (aborted()) return nullptr;
    if (!loaded) {
        Message(LangString(1011) + QLatin1Char(' ') + path + QLatin1Char(' ') + lastError() + QLatin1Char('.'));
        return nullptr;
    }
    image->FileName = path;
    thumbnailOf(*image);
    // Pictures loaded for a layout area get the layout MapName.
    if (layoutImage) image->MapName = kLayoutImage;
    TLQImage* added = image.get();
    AddImage(std::move(image));
    return added;
}

// The files are loaded in order, and the loop stops at an abort request. The folder of the last
// chosen file is remembered for the next dialog even if the loop stopped early.
void TPImagesForm::LoadImages() {
    TLQOptions& o = Options();
    const QStringList files = AskImageFiles(this, QStringLiteral("Bild(er) öffnen"), o.ImagesDir, OnImageOptions);
    if (files.isEmpty()) return;
    for (const QString& file : files) {
        AddImageFromFile(file, false);
        if (aborted()) break;
    }
    o.ImagesDir = QFileInfo(files.last()).absolutePath();
    Relayout();
}

// Unlike LoadImages, a drop neither checks for an abort nor changes the remembered folder.
void TPImagesForm::DropFiles(const QStringList& files) {
    for (const QString& file : files) AddImageFromFile(file, false);
}

// ---- layout ---------------------------------------------------------------------------------

void TPImagesForm::SetInPoolBar(bool inBar) {
    FInPoolBar = inBar;
    Relayout();
}

void TPImagesForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

// Works out the column width and count from the viewport width.
void TPImagesForm::Relayout() {
    const int width = FScroll->viewport()->width();
    const int setting = std::clamp(Options().PoolGridCols, 1, 5);
    int columns = setting;
    if (FInPoolBar) {
        FColumnWidth = 72;
        // In the pool bar, a 300 px viewport gives 300 / 72 = 4 columns of 72 px each.
        columns = std::max(1, width / 72);
    } else {
        // With the grid setting, a 400 px viewport and 3 columns give (400 − 20) / 3 = 126 px,
        // never less than 24.
        FColumnWidth = std::max(24, (width - 20) / setting);
    }
    // Filtering sorts the list: marks, the current picture and the anchor follow their pictures.
    std::vector<const TLQImage*> marks;
    // Marks are stored as picture pointers before filtering, because ApplyFilter can reorder or
    // hide pictures and change their indices.
    for (int i : MarkedIndices()) marks.push_back(FList[i]);
    const TLQImage* current = CurrentImage();
    const TLQImage* anchor = PoolImage(FAnchor);
    FList.ApplyFilter();
    FMarks.assign(std::size_t(FList.Count()), false);
    for (const TLQImage* m : marks)
        if (const int i = IndexOf(m); i >= 0) FMarks[std::size_t(i)] = true;
    FCurrent = IndexOf(current);
    FAnchor = IndexOf(anchor);
    TLQModelSettings settings = ModelSettings();
    // Thumbnails are 8 px smaller than a column, so a 126 px column gives 118 px thumbnails. The
    // model settings are written only when this size differs.
    if (settings.ThumbWidth != FColumnWidth - 8 || settings.ThumbHeight != FColumnWidth - 8) {
        settings.ThumbWidth = settings.ThumbHeight = FColumnWidth - 8;
        SetModelSettings(settings);
    }
    const int n = FList.VisibleCount;
    // For example, 7 pictures in 3 columns give FColumns 3 and FRows 3, while 2 pictures give
    // FColumns 2 and FRows 1. An empty pool still keeps one cell, for its message.
    FColumns = n == 0 ? 1 : std::min(n, columns);
    FRows = n == 0 ? 1 : (n - 1) / columns + 1;
    // A current index that is lost or out of range falls back to the first picture, or to −1 when
    // nothing is visible.
    if (FCurrent < 0 || FCurrent >= n) FCurrent = n > 0 ? 0 : -1;
    if (FAnchor >= n) FAnchor = -1;
    // The grid is at least as wide as the viewport, and each row is a column width plus 20 px for
    // the caption.
    FGrid->resize(std::max(FColumns * FColumnWidth, width), FRows * (FColumnWidth + 20));
    // Every relayout ends mark mode.
    SetMarkMode(false);
    UpdateButtons();
    FGrid->update();
    if (TMainForm* m = MainForm()) m->UpdateCommands();
}

// Index 4 in 3 columns of 126 px gives the cell at x = 126, y = 146.
QRect TPImagesForm::CellRect(int index) const {
    const int perRow = std::max(1, FColumns);
    return QRect((index % perRow) * FColumnWidth, (index / perRow) * (FColumnWidth + 20), FColumnWidth, FColumnWidth + 20);
}

TLQFit TPImagesForm::FitOfImage(const TLQImage* image) const {
    // With no layout, the fit is judged against a null area.
    return FitOf(FLink && FLink->HasLayout() ? FLink->CurrentArea() : nullptr, image);
}

void TPImagesForm::UpdateButtons() {
    const bool image = CurrentImage() != nullptr;
    // These buttons need a current picture, and Cut and Edit also need their handler to be set.
    for (const char* name : {"SaveBtn", "DelBtn", "TurnLBtn", "TurnRBtn", "MarkBtn"}) Button(name)->setEnabled(image);
    Button("CutBtn")->setEnabled(image && OnCutImage);
    Button("EditBtn")->setEnabled(image && OnEditImage);
    Button("ScanBtn")->setEnabled(ScannerAvailable());
}

void TPImagesForm::SetMarkMode(bool on) {
    FMarkMode = on;
    if (QToolButton* b = Button("MarkBtn")) b->setChecked(on);
}

// ---- marks and mouse ------------------------------------------------------------------------

void TPImagesForm::ClickCell(int index, Qt::KeyboardModifiers mods) {
    // A click on empty space clears the marks and the anchor, but not in mark mode.
    if (index < 0) {
        if (!FMarkMode) {
            std::fill(FMarks.begin(), FMarks.end(), false);
            FAnchor = -1;
        }
        FGrid->update();
        return;
    }
    FCurrent = index;
    // Mark mode toggles the clicked picture and leaves the anchor where it was.
    if (FMarkMode) {
        FMarks[std::size_t(index)] = !FMarks[std::size_t(index)];
    } else if (mods & Qt::ControlModifier) {
        FMarks[std::size_t(index)] = !FMarks[std::size_t(index)];
        FAnchor = index;
    } else if (mods & Qt::ShiftModifier) {
        // Shift without a valid anchor acts like a plain click and starts a new range.
        if (FAnchor < 0 || FAnchor >= FList.Count()) {
            MarkOnly(index);
            FAnchor = index;
        } else {
            std::fill(FMarks.begin(), FMarks.end(), false);
            // The range includes both ends, from the anchor to the clicked cell: anchor 2 and a
            // click on 5 mark 2 to 5. The anchor stays, so further Shift clicks pivot on it.
            for (int i = std::min(FAnchor, index); i <= std::max(FAnchor, index); ++i) FMarks[std::size_t(i)] = true;
        }
    } else if (!IsMarked(index)) {
        MarkOnly(index);
        FAnchor = index;
    }
    UpdateButtons();
    FGrid->update();
    if (TMainForm* m = MainForm()) m->UpdateCommands();
}

void TPImagesForm::ReleaseCell(int index, Qt::KeyboardModifiers mods) {
    // Runs only after a plain left click on a marked cell, outside mark mode.
    if (FMarkMode || index < 0 || mods != Qt::NoModifier || !IsMarked(index)) return;
    MarkOnly(index);
    FGrid->update();
}

void TPImagesForm::DoubleClickCell(int index, QPoint global) {
    // A double click on empty space opens the file dialog.
    if (index < 0) {
        LoadImages();
        return;
    }
    TLQImage* image = PoolImage(index);
    // A picture can only go into a layout that exists, and only if the picture has a physical
    // size.
    if (!FLink || !FLink->HasLayout() || image->GetCMWidth() <= 0 || image->GetCMHeight() <= 0) return;
    FLink->AssignImage(FList.Ref(index), global);
}

std::vector<TLQImageRef> TPImagesForm::MarkedImages() const {
    std::vector<TLQImageRef> images;
    for (int i : MarkedIndices()) images.push_back(FList.Ref(i));
    return images;
}

void TPImagesForm::StartDrag() {
    // The references are held in FDragged for the whole drag. The mime data carries only their
    // count, under the pool's own mime type.
    FDragged = MarkedImages();
    if (FDragged.empty()) return;
    auto* drag = new QDrag(FGrid);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kPoolImagesMime), QByteArray::number(qsizetype(FDragged.size())));
    drag->setMimeData(data);
    const QImage thumb = thumbnailOf(*FDragged.front());
    // The drag shows a thumbnail fitted into 48 × 48 with its aspect kept, or no picture when the
    // thumbnail is locked.
    if (!thumb.isNull()) drag->setPixmap(QPixmap::fromImage(thumb.scaled(48, 48, Qt::KeepAspectRatio)));
    if (TMainForm* m = MainForm()) {
        const TMainForm::TCommandScope scope(*m);  // no command starts inside the drag's loop
        drag->exec(Qt::CopyAction);
    } else {
        drag->exec(Qt::CopyAction);
    }
    // exec blocks until the drop ends, so the references are released only after that.
    FDragged.clear();
}

// ---- turn, save, delete ---------------------------------------------------------------------

void TPImagesForm::TurnMarked(bool left) {
    // A left turn is 90 degrees, and a right turn is 270 degrees in the same direction.
    const int degrees = left ? 90 : 270;
    const std::vector<int> marked = MarkedIndices();
    // Walks the marked indices from last to first.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        TLQImage* image = PoolImage(*it);
        if (IsUsedInLayout(image, false)) {
            // The layout keeps its picture; the pool gets a turned copy.
            TLQImageRef copy = MakeImage(GenerateName());
            PrepareImage(*copy);
            // A copy whose pixels cannot be taken is skipped, and the loop goes on.
            if (!copy->Dib()->Assign(*image->Dib())) continue;
            copy->PixelDpi = image->PixelDpi;
            copy->CMWidth = image->CMWidth;
            copy->CMHeight = image->CMHeight;
            // The copy keeps the original's resolution and physical size, and only the copy is
            // turned.
            const int index = FList.Add(std::move(copy));
            FList.Rotate(index, degrees);
        } else {
            image->FileName = GenerateName();  // unsaved from now on
            FList.Rotate(*it, degrees);
        }
    }
    Relayout();
}

void TPImagesForm::SaveMarked() {
    // Each marked picture is saved with the dialog, one after another.
    for (int i : MarkedIndices()) SaveImage(PoolImage(i), {});
    FGrid->update();
}

bool TPImagesForm::SaveImage(TLQImage* image, const QString& name) {
    if (!image) return false;
    TLQOptions& o = Options();
    static const char* kFormats[] = {"JPG", "BMP", "GIF", "PCX", "PNG", "TIF"};
    // The default extension is set only once, from the option clamped to the six formats, so
    // option 4 gives ".png". After that it follows the last file saved.
    if (FDefaultExt.isEmpty()) FDefaultExt = QLatin1Char('.') + QString::fromLatin1(kFormats[std::clamp(o.SaveImgExt, 0, 5)]).toLower();
    o.ImagesSaveDir = withSlash(o.ImagesSaveDir);
    const TBusy busy(0, 1);
    const std::shared_ptr<TLQDib> dib = image->Dib();
    const auto write = [&](const QString& target) {
        try {
            return dib->SaveToFile(target);
        } catch (const std::exception& e) {
            rv::RVSetLastError(rv::kRVErrBadDib, e.what());
            return false;
        }
    };
    // "*" asks with a numbered proposal, and "**" saves under the numbered name without asking.
    // Any other non-empty name is written directly, with no dialog and no bookkeeping.
    const bool numbered = name == QLatin1String("*") || name == QLatin1String("**");
    if (!name.isEmpty() && !numbered) return write(name);

    const QString folder = o.ImagesSaveDir;
    QString proposal;
    if (IsUnsaved(image) || numbered) {
        // With base "Bild" and ".jpg", the plain "Bild.jpg" is tried first unless numbering was
        // asked for. Then "Bild0001.jpg", "Bild0002.jpg" and so on are tried, until one does not
        // exist.
        if (!numbered && !QFileInfo::exists(folder + FBaseName + FDefaultExt)) proposal = folder + FBaseName + FDefaultExt;
        for (int i = 1; proposal.isEmpty(); ++i) {
            const QString candidate = folder + FBaseName + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + FDefaultExt;
            if (!QFileInfo::exists(candidate)) proposal = candidate;
        }
    } else {
        // A picture already saved is proposed under its own file name, in the current save folder.
        proposal = folder + QFileInfo(image->FileName).fileName();
    }

    QString target;
    if (name != QLatin1String("**")) {
        TImgSaveDialog dialog(this, folder, proposal);
        dialog.TakeOptions(*dib);
        target = dialog.Ask();
        dialog.GiveOptions(*dib);
    } else {
        target = proposal;
        // Without the dialog, a name without a folder gets the save folder, and a name without an
        // extension gets the default one. An existing file is overwritten only after a yes.
        if (QFileInfo(target).path() == QLatin1String(".")) target = folder + target;
        if (QFileInfo(target).suffix().isEmpty()) target += FDefaultExt;
        if (QFileInfo::exists(target) &&
            lqp::showMessage((LangString(1231) + target + LangString(1232)).toStdString(), {}, lqp::MsgIcon::Question,
                             lqp::MsgButtons::YesNo) != lqp::MsgAnswer::Yes)
            target.clear();
    }
    if (target.isEmpty()) return false;
    if (!write(target)) {
        Message(LangString(1012) + target + QStringLiteral(":\n") + lastError());
        return false;
    }
    const QFileInfo saved(target);
    image->FileName = target;
    image->Modified = false;
    o.ImagesSaveDir = withSlash(saved.absolutePath());
    // The saved file's extension becomes the default, and trailing digits are cut from its name to
    // make the next base. "Bild0007.jpg" gives the base "Bild", so numbering goes on from there.
    FDefaultExt = QLatin1Char('.') + saved.suffix();
    QString base = saved.completeBaseName();
    while (!base.isEmpty() && base.back().isDigit()) base.chop(1);
    FBaseName = base;
    FGrid->update();
    return true;
}

// The question about one unsaved picture: true when it may go (discarded or saved); false when
// the user cancelled, or when saving failed (`saveFailed`).
bool TPImagesForm::AskDiscard(TLQImage* image, bool& saveFailed) {
    // Answer 2 cancels, and answer 4 saves first; any other answer lets the picture go unsaved.
    saveFailed = false;
    const int answer = TDlgQuestDelImg(this, thumbnailOf(*image));
    if (answer == 2) return false;
    if (answer == 4 && !SaveImage(image, {})) {
        saveFailed = true;
        return false;
    }
    return true;
}

// Deleting from the highest index down keeps the indices not yet visited valid. Each mark flag is
// erased together with its picture.
void TPImagesForm::DeleteMarked() {
    const std::vector<int> marked = MarkedIndices();
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        TLQImage* image = PoolImage(*it);
        if (IsUsedInLayout(image, false)) {
            // Any answer but 1 stops the whole deletion, and the pictures deleted before it stay
            // deleted.
            if (TDlgQuestDelImg2(this, thumbnailOf(*image)) != 1) break;
            // Releases the picture from every layout area that holds it.
            IsUsedInLayout(image, true);
        }
        if (IsUnsaved(image)) {
            bool saveFailed = false;
            // Cancelling the unsaved question, or a failed save, stops the deletion.
            if (!AskDiscard(image, saveFailed)) break;
        }
        FList.Delete(*it);
        FMarks.erase(FMarks.begin() + *it);
    }
    Relayout();
    emit PoolChanged();
}

// Returns false when the user cancelled. With keepUsed set, pictures used in the layout stay in
// the pool.
bool TPImagesForm::ClearPool(bool keepUsed) {
    int unsaved = 0;
    for (int i = 0; i < FList.Count(); ++i) unsaved += IsUnsaved(FList[i]);
    bool ask = true;
    // With two or more unsaved pictures, one question covers them all. Answer 2 cancels and answer
    // 1 drops the per-picture questions; with only one unsaved picture, it is asked about on its
    // own.
    if (unsaved >= 2) {
        const int answer = TDlgQuestSaveImg(this);
        if (answer == 2) return false;
        ask = answer != 1;
    }
    // i moves on only for a kept picture, because deleting moves the next picture down to index i.
    for (int i = 0; i < FList.Count();) {
        TLQImage* image = FList[i];
        if (keepUsed && IsUsedInLayout(image, false)) {
            ++i;
            continue;
        }
        if (ask && IsUnsaved(image)) {
            // Asked again until it is saved or discarded.
            bool saveFailed = true;
            // A failed save asks again. Only a cancel, with no failed save, ends the whole
            // clearing, and the pictures already removed stay removed.
            while (saveFailed)
                if (!AskDiscard(image, saveFailed) && !saveFailed) {
                    Relayout();
                    return false;
                }
        }
        FList.Delete(i);
        FMarks.erase(FMarks.begin() + i);
    }
    // Nothing stays current or anchored, and Relayout then picks the first remaining picture as
    // current.
    FCurrent = FAnchor = -1;
    Relayout();
    emit PoolChanged();
    return true;
}

// Mode 1 takes every picture, mode 2 only unsaved ones and mode 3 only those used in the layout.
void TPImagesForm::SavePool(int mode) {
    std::vector<TLQImage*> images;
    for (int i = 0; i < FList.Count(); ++i) {
        TLQImage* image = FList[i];
        if (mode == 1 || (mode == 2 && IsUnsaved(image)) || (mode == 3 && IsUsedInLayout(image, false))) images.push_back(image);
    }
    if (images.empty()) return;
    // Answer 2 cancels, answer 1 saves all of them with numbered names, and any other answer asks
    // about each picture.
    const int answer = TDlgPoolSaveImg(this, int(images.size()));
    if (answer == 2) {
        Relayout();
        return;
    }
    if (answer == 1) {
        bool asked = true;  // the first asks; once one was saved the others follow unasked
        // The numbered dialog appears until one save succeeds, and the rest then follow with "**"
        // and no dialog. A failed save brings the dialog back for the next picture.
        for (TLQImage* image : images) asked = !SaveImage(image, asked ? QStringLiteral("*") : QStringLiteral("**"));
    } else {
        for (TLQImage* image : images) {
            // Per picture, answer 2 stops, answer 1 skips, and anything else repeats the numbered
            // save until it succeeds.
            const int single = TDlgQuestDelImg(this, thumbnailOf(*image));
            if (single == 2) break;
            if (single == 1) continue;
            while (!SaveImage(image, QStringLiteral("*"))) {
            }
        }
    }
    Relayout();
}

// ---- names and the layout -------------------------------------------------------------------

TLQImage* TPImagesForm::FindByName(const QString& path) const {
    // A path with no file name matches nothing.
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) return nullptr;
    // The same file first: two cards may both hold an IMG_0001.JPG.
    for (int i = 0; i < FList.Count(); ++i)
        if (FList[i]->FileName == path) return FList[i];
    // Failing an exact path, the last picture whose file name matches wins.
    TLQImage* found = nullptr;
    for (int i = 0; i < FList.Count(); ++i)
        if (QFileInfo(FList[i]->FileName).fileName() == name) found = FList[i];
    return found;
}

void TPImagesForm::ResolveAreaImage(TLQTemplateArea& target) {
    TLQImage* named = target.Image();
    if (!named || named->FileName.isEmpty()) return;
    // An area without a cell size cannot show a picture, so its name is just cleared.
    if (target.CellWidth <= 0 || target.CellHeight <= 0) {
        named->FileName.clear();
        return;
    }
    TLQImage* image = FindByName(named->FileName);
    if (!image) {
        QString file = named->FileName;
        // A relative name is looked up next to the program.
        if (QFileInfo(file).isRelative()) file = QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
        if (QFileInfo::exists(file)) image = AddImageFromFile(file, true);
    }
    if (!image) {
        // A file that cannot be found or loaded leaves the area without a picture.
        target.SetImage({});
        return;
    }
    // Backgrounds keep their crop as it is.
    if (!target.IsBackground()) {
        // Only a crop of the whole picture means no crop; one that merely touches the right and
        // bottom edges stays.
        const std::shared_ptr<TLQDib> dib = image->Dib();
        target.Crop = NormalizedCrop(target.Crop, dib->Width(), dib->Height());
    }
    target.SetImage(TLQImageRef(image));
}

// A picture counts as used when any layout holder names the same file. With release set, every
// such holder lets go of it; without it, the search stops at the first match.
bool TPImagesForm::IsUsedInLayout(const TLQImage* image, bool release) {
    if (!FLink || !image) return false;
    bool used = false;
    for (TLQTemplateArea* holder : FLink->ImageHolders()) {
        if (!holder->Image() || holder->Image()->FileName != image->FileName) continue;
        used = true;
        if (!release) break;
        FLink->ReleaseImage(*holder);
    }
    return used;
}

// ---- clipboard ------------------------------------------------------------------------------

void TPImagesForm::CopyToClipboard() {
    // Copies only the current picture, not the marked ones.
    if (TLQImage* image = CurrentImage()) image->Dib()->CopyToClipboard();
}

void TPImagesForm::PasteFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return;
    {
        // The block ends the busy state before the commands are refreshed.
        const TBusy busy(1032, 0);
        TLQImageRef image = MakeImage(GenerateName());
        PrepareImage(*image);
        const std::shared_ptr<TLQDib> dib = image->Dib();
        // A clipboard without a usable picture adds nothing and says nothing.
        if (dib->PasteFromClipboard() && dib->Width() > 0 && dib->Height() > 0) AddImage(std::move(image));
    }
    if (TMainForm* m = MainForm()) m->UpdateCommands();
}

// ---- scanning -------------------------------------------------------------------------------

void TPImagesForm::FindScanners() {
    // The callback stores the device list, tells the main window whether any scanner exists, and
    // refreshes the commands and buttons.
    FScanner->ListDevices([this](const std::vector<rv::ScanDevice>& devices) {
        FDevices = devices;
        if (TMainForm* m = MainForm()) {
            m->SetScannerAvailable(!FDevices.empty());
            m->UpdateCommands();
        }
        UpdateButtons();
    });
}

void TPImagesForm::ScanButton() {
    const int option = Options().ImgScanOpt;
    // Option 0 or 1 scans at once in that mode. Any other value shows a menu below the button with
    // both modes and scanner choice.
    if (option == 0 || option == 1) return Scan(option);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ScanBtnMenu"));
    menu.addAction(QStringLiteral("&Einzelscan"), this, [this] { Scan(0); });
    menu.addAction(QStringLiteral("&Multiscan"), this, [this] { Scan(1); });
    menu.addAction(QStringLiteral("&Scanner auswählen"), this, [this] { SelectScanner(); });
    QToolButton* button = Button("ScanBtn");
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

void TPImagesForm::SelectScanner() {
    // No menu appears while there are no devices or a scan is running.
    if (FDevices.empty() || FScanner->Busy()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ScannerMenu"));
    for (const rv::ScanDevice& d : FDevices) {
        QAction* a = menu.addAction(QString::fromStdString(d.name + "  " + d.description));
        a->setCheckable(true);
        const std::string chosen = ScanDevice();
        // The stored device is checked, or the first device when nothing is stored yet.
        a->setChecked(d.name == chosen || (chosen.empty() && &d == &FDevices.front()));
        connect(a, &QAction::triggered, this, [name = d.name] { SetScanDevice(name); });
    }
    menu.exec(QCursor::pos());
}

void TPImagesForm::AddScannedPage(const QImage& page, int dpi) {
    const TBusy busy(1085, 3);
    TLQImageRef image = MakeImage(GenerateName());
    PrepareImage(*image);
    const std::shared_ptr<TLQDib> dib = image->Dib();
    // The page is converted to 24 bits. A failure is not shown here but collected, to be told when
    // the job ends.
    if (!dib->AttachHandle(rv::RVTDib::DdbtoDib(page, 24)) || dib->Width() <= 0) {
        FScanErrors << lastError();
        return;
    }
    image->PixelDpi = dpi;  // a scan measures by its own resolution
    AddImage(std::move(image));
}

void TPImagesForm::Scan(int mode) {
    if (FDevices.empty() || FScanner->Busy()) return;
    TScanDialog dialog(this, *FScanner, FDevices, ScanDevice(), mode == 1);
    if (dialog.exec() != QDialog::Accepted) return;
    TLQScanner::TJob job = dialog.Job();
    SetScanDevice(job.Device);
    // The job's extra options always come from ScanExtraOptions, whatever the dialog set.
    job.Settings.extra = ScanExtraOptions;
    // Errors from an earlier job are cleared, so only this job's pages are reported.
    FScanErrors.clear();
    FScanner->Scan(job, [this](const QImage& page, int dpi) { AddScannedPage(page, dpi); },
                   [this](const TLQScanner::TResult& result) {
                       // Every error is told; the pages that came stay in the pool.
                       const QStringList errors = result.Errors + FScanErrors;
                       if (!result.Cancelled && !errors.isEmpty())
                           Message(LangString(1078) + QLatin1Char('\n') + errors.join(QLatin1Char('\n')) + QLatin1Char('.'));
                       // The pool's window is activated again when the job ends.
                       if (QWidget* w = window()) w->activateWindow();
                   });
}

// ---- menus ----------------------------------------------------------------------------------

void TPImagesForm::SetFilter(bool poolOnly) {
    // Switches between pool pictures only and all pictures, then filters again through Relayout.
    FList.SetFilter(poolOnly ? QStringLiteral("ILF_Pool") : QStringLiteral("ILF_All"));
    Relayout();
}

void TPImagesForm::SortBy(int key) {
    // The sort key is also kept in the options, and Relayout sorts by it.
    FList.SortKey = key;
    Options().ImageSortOpt = key;
    Relayout();
}

void TPImagesForm::ImageMenu(int index, QPoint global) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PoolImgPopup"));
    const bool layout = FLink && FLink->HasLayout();
    // Choosing a picture and setting a background appear only when a layout exists.
    if (layout) {
        menu.addAction(QStringLiteral("&Auswählen"), this, [this, index, global] { DoubleClickCell(index, global); });
        QMenu* back = menu.addMenu(QStringLiteral("Als &Hintergrund"));
        back->addAction(QStringLiteral("ge&streckt"), this, [this, index] { FLink->SetBackground(FList.Ref(index), false); });
        back->addAction(QStringLiteral("ge&kachelt"), this, [this, index] { FLink->SetBackground(FList.Ref(index), true); });
    }
    QMenu* view = menu.addMenu(QStringLiteral("Anzeigen"));
    QAction* all = view->addAction(QStringLiteral("Alle Bilder"), this, [this] { SetFilter(false); });
    QAction* pool = view->addAction(QStringLiteral("Alle Bilder außer Bilder des Layouts"), this, [this] { SetFilter(true); });
    all->setCheckable(true);
    pool->setCheckable(true);
    // The two view items act as a radio pair, checked from the list's current filter.
    pool->setChecked(FList.Filter == QLatin1String("ILF_Pool"));
    all->setChecked(!pool->isChecked());
    QMenu* sort = menu.addMenu(QStringLiteral("Sortieren nach"));
    const char* keys[] = {"&Name", "&Art", "&Datum", "Datei&größe", "&Breite", "&Höhe", "&Farbtiefe", "Gr&öße"};
    for (int k = 0; k < 8; ++k) {
        // Menu entry k sets sort key k + 1, so the keys run from 1 to 8.
        QAction* a = sort->addAction(QString::fromUtf8(keys[k]), this, [this, k] { SortBy(k + 1); });
        a->setCheckable(true);
        a->setChecked(FList.SortKey == k + 1);
    }
    menu.addSeparator();
    if (OnCutImage) menu.addAction(QStringLiteral("Auss&chneiden"), this, [this] { OnCutImage(CurrentImage()); });
    if (OnEditImage) menu.addAction(QStringLiteral("&Bearbeiten"), this, [this] { OnEditImage(CurrentImage()); });
    QMenu* turn = menu.addMenu(QStringLiteral("Drehen"));
    turn->addAction(QStringLiteral("90 Grad nach links"), this, [this] { TurnMarked(true); });
    turn->addAction(QStringLiteral("90 Grad nach rechts"), this, [this] { TurnMarked(false); });
    menu.addAction(QStringLiteral("Speichern"), this, [this] { SaveMarked(); });
    menu.addAction(QStringLiteral("In &Zwischenablage"), this, [this] { CopyToClipboard(); });
    menu.addAction(QStringLiteral("&Löschen"), this, [this] { DeleteMarked(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("E&igenschaften"), this, [this, global] { ShowProperties(global); });
    menu.exec(global);
}

void TPImagesForm::PoolMenu(QPoint global) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PoolImgPopup2"));
    menu.addAction(QStringLiteral("Ö&ffnen"), this, [this] { LoadImages(); });
    if (ScannerAvailable()) menu.addAction(QStringLiteral("S&cannen"), this, [this] { ScanButton(); });
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasImage()) menu.addAction(QStringLiteral("Aus &Zwischenablage"), this, [this] { PasteFromClipboard(); });
    QMenu* view = menu.addMenu(QStringLiteral("Anzeigen"));
    view->addAction(QStringLiteral("Alle Bilder"), this, [this] { SetFilter(false); });
    view->addAction(QStringLiteral("Alle Bilder außer Bilder des Layouts"), this, [this] { SetFilter(true); });
    menu.exec(global);
}

// Shows the current picture's facts as a menu, one line per fact, with nothing shown when its
// pixel facts are missing.
void TPImagesForm::ShowProperties(const QPoint& where) {
    TLQImage* image = CurrentImage();
    if (!image) return;
    const std::optional<TLQImageFacts> facts = image->PixelFacts();
    if (!facts) return;
    const QLocale locale;
    const auto whole = [&](qint64 v) { return locale.toString(v); };
    const std::int64_t w = facts->Width, h = facts->Height, bits = facts->Bits;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PropertiesMenu"));
    const auto line = [&](const QString& label, const QString& value, const QString& hint = {}) {
        QAction* a = menu.addAction(label + QLatin1Char('\t') + value);
        a->setToolTip(hint);
    };
    line(LangString(1295), whole(w) + QStringLiteral(" x ") + whole(h) + QStringLiteral(" Pixel"));
    // The number of colours is 2 to the power of the bit depth: 24 bits give 16,777,216. The shift
    // is capped at 62, so it cannot overflow.
    line(LangString(1296), whole(qint64(1) << std::min<std::int64_t>(bits, 62)));
    // An estimate of the memory size: 1000 × 800 pixels at 24 bits gives 2,400,000 + 40 =
    // 2,400,040 bytes.
    line(LangString(1297), whole(std::llround(double(w) * double(h) * double(bits) / 8 + 40)) + QStringLiteral(" Bytes"));
    line(LangString(1298), image->FileName);
    const QFileInfo file(image->FileName);
    if (file.exists()) {
        // The folder is shown shortened, with the full path in its tooltip.
        line(LangString(1299), TDynMenu::ShortName(file.absolutePath()), file.absolutePath());
        line(LangString(1308), whole(file.size()) + QStringLiteral(" Bytes"));
    }
    const bool inch = Options().Unit == 2;
    // Print sizes at four resolutions: 3000 px at 300 dpi is 3000 × 2.54 / 300 = 25.40 cm, or
    // 10.00 inch.
    for (int dpi : {72, 100, 300, 600}) {
        const auto printed = [&](std::int64_t pixels) {
            const double cm = double(pixels) * 2.54 / dpi;
            return locale.toString(inch ? cm / 2.54 : cm, 'f', 2);
        };
        line(LangString(1309) + QStringLiteral(" %1 dpi:").arg(dpi),
             printed(w) + QStringLiteral(" x ") + printed(h) + (inch ? QStringLiteral(" inch") : QStringLiteral(" cm")));
    }
    menu.exec(where);
}

// ---- the main window ------------------------------------------------------------------------

namespace {

// The image pool as the video digitizer's destination: "Über&nehmen" adds the frame as a new
// pool picture. It belongs to the main window, which outlives the digitizer dialog; a pool that
// is gone takes nothing.
class TPoolVideoSink : public QObject, public TLQImageSink {
public:
    // Parented to the main form, so the sink lives as long as the form. The QPointer turns null
    // once the pool is destroyed.
    TPoolVideoSink(TMainForm& form, TPImagesForm& pool) : QObject(&form), FPool(&pool) {}
    QString NewImageName() override { return TPImagesForm::GenerateName(); }
    bool AddImage(TLQImageRef image) override {
        // A pool that is gone, or an empty reference, adds nothing and reports false.
        if (!FPool || !image) return false;
        FPool->PrepareImage(*image);
        FPool->AddImage(std::move(image));
        return true;
    }

private:
    QPointer<TPImagesForm> FPool;
};

}  // namespace

// Registers the pool with the main window, binds the file and image commands to it, and supplies
// the facts that enable those commands.
void TPImagesForm::Install(TMainForm& form) {
    form.SetPoolPanel(this);
    form.SetPoolWindow(kImagePool, this);
    using C = TMainCommand;
    form.SetCommandHandler(C::FileOpenImages, [this] { LoadImages(); });
    form.SetCommandHandler(C::FileSaveImage, [this] { SaveImage(CurrentImage(), {}); });
    form.SetCommandHandler(C::FileScan, [this] { ScanButton(); });
    form.SetCommandHandler(C::FileScannerSetup, [this] { SelectScanner(); });
    form.SetCommandHandler(C::ImageClearPool, [this] { ClearPool(true); });
    form.SetCommandHandler(C::ImageSaveAll, [this] { SavePool(1); });
    form.SetCommandHandler(C::ImageSaveUnsaved, [this] { SavePool(2); });
    form.SetCommandHandler(C::ImageSaveUsed, [this] { SavePool(3); });
    form.SetCommandHandler(C::ImageTurnLeft, [this] { TurnMarked(true); });
    form.SetCommandHandler(C::ImageTurnRight, [this] { TurnMarked(false); });
    // The main window's question about pool pictures clears the whole pool, used pictures
    // included, and gives false on a cancel.
    form.OnQueryPoolImages = [this] { return ClearPool(false); };
    form.AddFactsProvider([this](TCommandFacts& f) {
        f.PoolHasImages = PoolCount() > 0;
        f.PoolSaveButtonEnabled = CurrentImage() != nullptr;
        // The clipboard fact is combined with OR, so another provider's true is kept.
        f.ClipboardHasImage = f.ClipboardHasImage || ClipboardOffer().Image;
    });
    // Finding scanners starts the scan helper, which loads every SANE backend: it waits for the
    // window's first frame so that the start does not share the processor with it.
    AfterFirstFrame(form, [pool = QPointer<TPImagesForm>(this)] {
        // Scanner search runs after the first frame, and only if the pool still exists then.
        if (pool) pool->FindScanners();
    });
    // The video button runs the main window's digitizer command and is enabled with it.
    if (TVideoCommand* video = VideoCommandOf(form)) {
        video->SetImageSink(new TPoolVideoSink(form, *this));
        QAction* action = form.Action(C::ImageVideo);
        // The command gets the pool's glyph only if it has no icon of its own.
        if (action->icon().isNull()) action->setIcon(Glyph(2));
        auto* button = new QToolButton(FButtons);
        button->setObjectName(QStringLiteral("VideoBtn"));
        button->setFixedSize(26, 27);
        button->setDefaultAction(action);
        // The button takes the next free cell: after the nine buttons it lands at row 4, column 1,
        // beside MarkBtn.
        if (auto* grid = qobject_cast<QGridLayout*>(FButtons->layout())) grid->addWidget(button, grid->count() / 2, grid->count() % 2);
    }
}

TPImagesForm* TMainForm::InstallImagePool() {
    auto* pool = new TPImagesForm(this);
    pool->Install(*this);
    // The pool is linked to the preview only when the layout panel is a preview form.
    if (auto* preview = dynamic_cast<TLPreviewForm*>(LayoutPanel())) ConnectPoolAndPreview(*pool, *preview);
    return pool;
}

// ---- the grid -------------------------------------------------------------------------------

TPoolGrid::TPoolGrid(TPImagesForm& pool) : QWidget(&pool), FPool(pool) {
    // Accepts drops and tracks the mouse without a pressed button, for the tooltips. It takes
    // keyboard focus for moving between and marking pictures.
    setObjectName(QStringLiteral("PoolGrid"));
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

int TPoolGrid::IndexAt(const QPoint& p) const {
    // Points left of or above the grid, or right of the last column, hit no cell.
    if (FPool.FColumnWidth <= 0 || p.x() < 0 || p.y() < 0 || p.x() >= FPool.FColumns * FPool.FColumnWidth) return -1;
    // With 126 px columns and 146 px rows in 3 columns, the point (130, 150) is row 1, column 1,
    // which is index 4. Cells past the visible pictures give −1.
    const int index = (p.y() / (FPool.FColumnWidth + 20)) * FPool.FColumns + p.x() / FPool.FColumnWidth;
    return index < FPool.FList.VisibleCount ? index : -1;
}

void TPoolGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int n = FPool.FList.VisibleCount;
    if (n <= 0) {
        // An empty pool shows its message in the place of the first cell.
        painter.drawText(FPool.CellRect(0), Qt::AlignCenter, LangString(1020));
        return;
    }
    for (int i = 0; i < n; ++i) PaintCell(painter, i);
}

void TPoolGrid::PaintCell(QPainter& painter, int index) {
    TLQImage& image = *FPool.FList[index];
    const QRect cell = FPool.CellRect(index);
    const bool marked = FPool.IsMarked(index);
    const QPalette& pal = palette();
    // A marked cell is filled with the highlight colour.
    qDrawShadePanel(&painter, cell, pal, false, 1, marked ? &pal.brush(QPalette::Highlight) : &pal.brush(QPalette::Button));
    const int cw = FPool.FColumnWidth;
    // The thumbnail is fitted into a square 4 px inside the cell, and the caption sits below it.
    const QRect box(cell.left() + 4, cell.top() + 4, cw - 8, cw - 8);
    const QImage thumb = thumbnailOf(image);
    if (!thumb.isNull())
        painter.drawImage(FitRect(QRect(QPoint(0, 0), box.size()), thumb.width(), thumb.height()).translated(box.topLeft()), thumb);
    const QRect caption(cell.left() + 2, cell.top() + cw, cw - 16, 18);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(marked ? pal.color(QPalette::HighlightedText) : Qt::black);
    // The size caption is cut with an ellipsis when it is wider than its box.
    painter.drawText(caption, Qt::AlignCenter, painter.fontMetrics().elidedText(sizeCaption(image), Qt::ElideRight, caption.width()));
    // A small coloured square shows how well the picture fits the layout's current area.
    if (const TLQFit fit = FPool.FitOfImage(&image); fit != TLQFit::None) {
        const QRect mark(cell.right() - 12, cell.top() + cw + 5, 8, 8);
        painter.fillRect(mark, fitColour(fit));
        painter.setPen(Qt::black);
        painter.drawRect(mark);
    }
    // The dotted frame marks the current cell, but only while the grid has focus.
    if (index == FPool.FCurrent && hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(cell.adjusted(2, 2, -3, -3));
    }
}

void TPoolGrid::mousePressEvent(QMouseEvent* event) {
    const int index = IndexAt(event->position().toPoint());
    FDoubleClick = false;
    // A right click on a cell makes it current and marks it alone before the picture menu opens. A
    // right click on empty space opens the pool menu.
    if (event->button() == Qt::RightButton) {
        if (index >= 0) {
            FPool.FCurrent = index;
            FPool.MarkOnly(index);
            FPool.FAnchor = index;
            FPool.UpdateButtons();
            update();
            FPool.ImageMenu(index, event->globalPosition().toPoint());
        } else {
            FPool.PoolMenu(event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    FPressed = true;
    FDragging = false;
    FPressAt = event->position().toPoint();
    FPool.ClickCell(index, event->modifiers());
}

void TPoolGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (FPressed && (event->buttons() & Qt::LeftButton) && !FDragging) {
        const QPoint d = p - FPressAt;
        // In mark mode, a drag starts only after moving more than 11 px on both axes. Otherwise
        // Qt's usual drag distance applies.
        const bool far = FPool.FMarkMode ? std::abs(d.x()) > 11 && std::abs(d.y()) > 11
                                         : d.manhattanLength() >= QApplication::startDragDistance();
        // Only a press on a marked cell can start a drag.
        if (far && FPool.IsMarked(IndexAt(FPressAt))) {
            FDragging = true;
            FPool.StartDrag();
            FPressed = false;
        }
        return;
    }
    const int index = IndexAt(p);
    QString hint;
    if (TLQImage* image = FPool.PoolImage(index))
        if (const std::optional<TLQImageFacts> f = image->PixelFacts())
            hint = LangString(1033) + image->FileName + QStringLiteral("; ") + LangString(1034) + QString::number(f->Width) +
                   QLatin1Char(':') + QString::number(f->Height) + QStringLiteral("; ") + LangString(1035) +
                   QString::number(f->Bits);
    setToolTip(hint);
}

void TPoolGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool wasDrag = FDragging;
    FPressed = FDragging = false;
    // After a drag or a double click, the release does not narrow the marks.
    if (!wasDrag && !FDoubleClick) FPool.ReleaseCell(IndexAt(event->position().toPoint()), event->modifiers());
    FDoubleClick = false;
}

void TPoolGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The flag stops the release that follows the double click from changing the marks.
    FDoubleClick = true;
    FPool.DoubleClickCell(IndexAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void TPoolGrid::keyPressEvent(QKeyEvent* event) {
    const int n = FPool.FList.VisibleCount;
    int current = FPool.FCurrent;
    switch (event->key()) {
    case Qt::Key_Space:
        // Space toggles the current picture's mark.
        if (current >= 0) FPool.FMarks[std::size_t(current)] = !FPool.FMarks[std::size_t(current)];
        break;
    case Qt::Key_Delete: FPool.DeleteMarked(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0) FPool.DoubleClickCell(current, mapToGlobal(FPool.CellRect(current).center()));
        return;
    case Qt::Key_Left: current = std::max(0, current - 1); break;
    // The arrow keys move the current cell within the visible pictures, and up and down move one
    // whole row.
    case Qt::Key_Right: current = std::min(n - 1, current + 1); break;
    case Qt::Key_Up: current = std::max(0, current - FPool.FColumns); break;
    case Qt::Key_Down: current = std::min(n - 1, current + FPool.FColumns); break;
    default: QWidget::keyPressEvent(event); return;
    }
    // With nothing visible, the current index is left as it was.
    if (n > 0) FPool.FCurrent = current;
    FPool.UpdateButtons();
    update();
}

void TPoolGrid::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry local files are accepted.
    if (!lqp::droppedLocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TPoolGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (!lqp::droppedLocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Dropped files are added one by one, in the order they arrive.
void TPoolGrid::dropEvent(QDropEvent* event) {
    const QStringList files = lqp::droppedLocalFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    FPool.DropFiles(files);
}
