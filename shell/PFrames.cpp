/*
 * Shows the pool of image formats: a TSetPoolGrid paints each format's name, size and scaled
 * outline, and hands selection, right clicks, double clicks, Enter, Delete and drag starts back to
 * this form. The form changes its TLQFrameList through edit dialogs and set files, and calls
 * Relayout after each change. Relayout recomputes the largest side, clears FCurrent and lets the
 * grid select again, so CellSelected sets the current format anew. Taking a format goes through
 * the TPoolStepLink to the shown step's take button. Without one, PoolFrameTakeBtnClick assigns
 * the format to the preview's area itself. A drag keeps its format in FDragged only while the drag
 * runs.
 */
#include "shell/PFrames.h"

#include <QAbstractButton>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQOptions.h"
#include "shell/LQIcons.h"
#include "shell/PoolEditDlgs.h"
#include "shell/SetPoolGrid.h"
#include "shell/SetPoolParts.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"

namespace {
// The crop step: only there does the grid get the extra free-crop cell, and only there does a
// selection go to SetCropFormat.
constexpr int kCropStep = 7;
// The steps whose "Auswahl" the pool drives: area measures, crop and arrangement.
bool formatStep(int step) { return step == lqstep::Details || step == kCropStep || step == lqstep::Arrange; }
// A side in cm, shown in the display unit with one decimal.
QString measure(float cm) { return QString::number(CmToDisplayUnit(cm), 'f', 1); }
}  // namespace

// `defaultSetFile` is only stored as a pointer and handed to the set loader; the form does not own
// it.
TPFramesForm::TPFramesForm(TPoolStepLink link, QString* defaultSetFile, QWidget* parent)
    : QWidget(parent), FLink(std::move(link)), FDefaultSetFile(defaultSetFile) {
    setObjectName(QStringLiteral("PFramesForm"));
    FPoolPanel = new QWidget(this);
    FPoolPanel->setObjectName(QStringLiteral("PoolPanel"));
    FGrid = new TSetPoolGrid(FPoolPanel);
    FGrid->setObjectName(QStringLiteral("PoolFrameGrid"));
    FGrid->PaintCell = [this](QPainter& p, const TSetPoolGrid::TCellPaint& c) { PaintFormat(p, c.Cell, c.Index); };
    FGrid->OnSelect = [this](int index) { CellSelected(index); };
    FGrid->OnRightButton = [this](int index, QPoint global) { RightButton(index, global); };
    // A double click takes a format only on a cell that holds an element and is already current,
    // so the first click of a pair just selects.
    FGrid->OnDoubleClick = [this](int index) {
        if (FGrid->HoldsElement(index) && index == FGrid->CurrentIndex()) TakeFormat();
    };
    FGrid->OnEnter = [this] { TakeFormat(); };
    FGrid->OnDelete = [this] { DeleteFormat(); };
    FGrid->OnStartDrag = [this](int index) { StartDrag(index); };

    // Each entry's object name is what Button looks the button up by later, so the names here and
    // in the commands must match.
    FBtnPanel = MakePoolButtons(this, {
        {"LoadBtn", 350, "Bildformate laden|", ToolIcon(QStringLiteral("bmopen")), [this] { LoadSet(); }},
        {"SaveBtn", 351, "Bildformate speichern|", ToolIcon(QStringLiteral("bmsave")), [this] { SaveSet(); }},
        {"TurnBtn", 352, "Bildformate drehen|", ToolIcon(QStringLiteral("rotate")), [this] { TurnFormats(); }},
        {"AddBtn", 353, "Bildformat hinzufügen|", ToolIcon(QStringLiteral("bmnew")), [this] { AddFormat(); }},
        {"EditBtn", 354, "Bildformat bearbeiten|", ToolIcon(QStringLiteral("bmedit")), [this] { EditFormat(); }},
        {"DelBtn", 355, "Bildformat löschen|", ToolIcon(QStringLiteral("bmdel")), [this] { DeleteFormat(); }},
    });

    // FPopUp is for a right click on a format: "&Auswählen", then add, edit, delete, load and
    // save; FPopup2, for empty space, leaves out choosing, editing and deleting.
    FPopUp = new QMenu(this);
    FPopUp->setObjectName(QStringLiteral("PoolPopUp"));
    FPopUp->addAction(QStringLiteral("&Auswählen"), this, [this] { TakeFormat(); });
    FPopup2 = new QMenu(this);
    FPopup2->setObjectName(QStringLiteral("PoolPopup2"));
    for (QMenu* menu : {FPopUp, FPopup2}) {
        menu->addAction(QStringLiteral("&Hinzufügen"), this, [this] { AddFormat(); });
        if (menu == FPopUp) {
            menu->addAction(QStringLiteral("&Bearbeiten"), this, [this] { EditFormat(); });
            menu->addAction(QStringLiteral("L&öschen"), this, [this] { DeleteFormat(); });
        }
        menu->addAction(QStringLiteral("&Laden"), this, [this] { LoadSet(); });
        menu->addAction(QStringLiteral("&Speichern"), this, [this] { SaveSet(); });
    }
    Relayout();
}

TPFramesForm::~TPFramesForm() = default;

// findChild gives null for an unknown name, and the callers use the result without a check.
QToolButton* TPFramesForm::Button(const char* name) const {
    return FBtnPanel->findChild<QToolButton*>(QString::fromUtf8(name));
}

// Null when FCurrent is -1, which covers the extra cell and the time between Relayout and the
// grid's new selection.
const TLQFrame* TPFramesForm::CurrentFormat() const {
    return FCurrent >= 0 && FCurrent < FList.Count() ? &FList[FCurrent] : nullptr;
}

// Without a step source the pool acts as in lqstep::Modern, which is not a format step, so taking
// does nothing.
int TPFramesForm::Step() const { return FLink.CurrentStep ? FLink.CurrentStep() : lqstep::Modern; }

void TPFramesForm::SetInPoolBar(bool inBar) {
    FInPoolBar = inBar;
    Relayout();
}

void TPFramesForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TPFramesForm::Relayout() {
    PlacePoolParts(this, FBtnPanel, FPoolPanel, FGrid);

    // The scale has a floor of 10 cm: with formats 9 × 13 and 10 × 15 FLargest is 15; with only
    // formats under 10 cm it stays 10, so small formats are not blown up to fill the cell.
    float largest = 10;
    for (const TLQFrame& f : FList.Items) largest = std::max({largest, f.Width, f.Height});
    FLargest = largest;
    // Indices may have moved with the change, so no old index is kept as current.
    FCurrent = -1;
    FGrid->SetCount(FList.Count());
    FGrid->SetExtraCell(Step() == kCropStep);
    FGrid->SetInPoolBar(FInPoolBar);
    FGrid->SetColumnSetting(Options().PoolGridCols);
    FGrid->Relayout();  // selects again, which sets the current format
}

void TPFramesForm::CellSelected(int index) {
    const int step = Step();
    // Only format steps have a take button for the pool to enable.
    QAbstractButton* take = formatStep(step) && FLink.TakeButton ? FLink.TakeButton(step) : nullptr;
    const bool selected = FGrid->HoldsElement(index);
    if (selected) {
        TLPreviewForm* preview = FLink.ShownPreview ? FLink.ShownPreview() : nullptr;
        const TBereich* area = preview ? preview->CurrentArea() : nullptr;
        // A text area takes no format, so the take button stays off while one is current.
        if (take) take->setEnabled(!(area && area->IsTextArea()));
        // index >= 0 leaves out the free-crop cell, which has no entry in FList.
        if (step == kCropStep && index >= 0 && SetCropFormat) SetCropFormat(FList[index]);
    } else if (take) {
        take->setEnabled(false);
    }
    // Choosing the free-crop cell leaves no current format, so editing and deleting are turned
    // off.
    FCurrent = selected && index >= 0 ? index : -1;
    Button("EditBtn")->setEnabled(FCurrent >= 0);
    Button("DelBtn")->setEnabled(FCurrent >= 0);
    if (FLink.UpdateCommands) FLink.UpdateCommands();
}

// ---- painting --------------------------------------------------------------------------------

void TPFramesForm::PaintFormat(QPainter& painter, const QRect& cell, int index) {
    // The two label lines sit at the cell's foot, 3 pixels up, name above size.
    const int th = painter.fontMetrics().height();
    const QRect nameLine(cell.left(), cell.bottom() - 2 * th - 3, cell.width(), th);
    const QRect sizeLine(cell.left(), cell.bottom() - th - 3, cell.width(), th);
    if (index < 0) {  // step 7's free crop: the arrow, then its two label lines
        painter.drawText(nameLine, Qt::AlignHCenter | Qt::AlignTop, LangString(1083));
        painter.drawText(sizeLine, Qt::AlignHCenter | Qt::AlignTop, LangString(1084));
        const QPixmap arrow = ToolIcon(QStringLiteral("bmright")).pixmap(32, 32);
        painter.drawPixmap(cell.center() - QPoint(arrow.width() / 2, arrow.height() / 2), arrow);
        return;
    }
    const TLQFrame& f = FList[index];
    painter.drawText(nameLine, Qt::AlignHCenter | Qt::AlignTop, f.Name);
    painter.drawText(sizeLine, Qt::AlignHCenter | Qt::AlignTop, measure(f.Width) + QLatin1Char('x') + measure(f.Height));
    // The outline, to the scale of the largest side of the pool.
    const QRect inner = cell.adjusted(7, 7, -7, -7);
    // Both sides scale by the inner width. Example: inner width 86 and FLargest 15 give a 10 × 15
    // format rw = 57 and rh = 86, placed 14 pixels in from the left.
    const int w = inner.width();
    const int rw = Round(double(w) * f.Width / FLargest);
    const int rh = Round(double(w) * f.Height / FLargest);
    // The vertical offset also uses w, so the outline is centred as if the inner rectangle were
    // square, then lifted 3 pixels toward the labels.
    const QRect outline(inner.left() + (w - rw) / 2, inner.top() + (w - rh) / 2 - 3, rw, rh);
    painter.fillRect(outline, Qt::white);
    // A two-pixel pen inside the outline, so the drawn box is exactly rw × rh.
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Below two pixels the inset of one pixel on each side would leave no rectangle, so only the
    // white fill is drawn.
    if (rw >= 2 && rh >= 2) painter.drawRect(QRectF(outline).adjusted(1, 1, -1, -1));
}

// ---- mouse -----------------------------------------------------------------------------------

void TPFramesForm::RightButton(int index, QPoint global) {
    (FGrid->HoldsElement(index) && index >= 0 ? FPopUp : FPopup2)->popup(global);
}

// FDragged is set before the drag, so DraggedFrame answers while the preview handles it.
void TPFramesForm::StartDrag(int index) {
    if (index < 0 || index >= FList.Count()) return;
    FDragged = FList[index];
    RunSetPoolDrag(FLink, [this] {
        auto* drag = new QDrag(FGrid);
        auto* data = new QMimeData;
        // The pool keeps the payload; the preview asks for it (DraggedFrame).
        data->setData(QString::fromLatin1(kFrameMime), QByteArray());
        drag->setMimeData(data);
        // exec returns only when the drag has ended, so resetting FDragged below clears it after
        // the drop.
        drag->exec(Qt::CopyAction);
    });
    FDragged.reset();
}

// ---- commands --------------------------------------------------------------------------------

void TPFramesForm::Focus() { FGrid->setFocus(); }

// A new format starts as 3.5 × 4.5 under string 1021. On acceptance it is appended and selected as
// the last cell, which through CellSelected makes it current.
void TPFramesForm::AddFormat() {
    TPFramesEditDlg dialog(this);
    dialog.setWindowTitle(DialogCaption(Button("AddBtn")));
    dialog.Frame = TLQFrame{LangString(1021), 3.5f, 4.5f};
    if (dialog.Execute()) {
        FList.Items.push_back(dialog.Frame);
        FList.Modified = true;
        Relayout();
        FGrid->SelectIndex(FList.Count() - 1);
    }
    Focus();
}

// The index is copied before the dialog because Relayout sets FCurrent back to -1.
void TPFramesForm::EditFormat() {
    if (const TLQFrame* current = CurrentFormat()) {
        const int index = FCurrent;
        TPFramesEditDlg dialog(this);
        dialog.setWindowTitle(DialogCaption(Button("EditBtn")));
        dialog.Frame = *current;
        if (dialog.Execute()) {
            FList[index] = dialog.Frame;
            Relayout();
            FList.Modified = true;
        }
    }
    Focus();
}

// FCurrent still points at `current` when the element is erased, since nothing between the check
// and the erase changes the list.
void TPFramesForm::DeleteFormat() {
    if (const TLQFrame* current = CurrentFormat()) {
        if (AskDeleteElement(1022, current->Name)) {
            FList.Items.erase(FList.Items.begin() + FCurrent);
            FList.Modified = true;
            Relayout();
        }
    }
    Focus();
}

void TPFramesForm::TurnFormats() {
    FList.Turn();  // not a change of the set: the same formats, turned for this layout
    Relayout();
    Focus();
}

// An empty path means the dialog was cancelled. The grid is rebuilt only when loading succeeded.
// The default-file pointer lets the loader record the loaded file.
void TPFramesForm::LoadSet() {
    const QString path = AskSetFileToLoad(this, DialogCaption(Button("LoadBtn")), 1029, QStringLiteral("qfs"));
    if (!path.isEmpty() && LoadSetReplacing(FList, path, FDefaultSetFile)) Relayout();
    Focus();
}

void TPFramesForm::SaveSet() {
    // The dialog starts with the list's own file name; set files of this pool use the "qfs"
    // extension.
    const QString path = AskSetFileToSave(this, DialogCaption(Button("SaveBtn")), 1029, QStringLiteral("qfs"), FList.FileName);
    if (!path.isEmpty()) FList.Save(path);
    Focus();
}

// Outside the format steps nothing happens. With a take button, the click happens only if
// CellSelected left it enabled.
void TPFramesForm::TakeFormat() {
    const int step = Step();
    if (!formatStep(step)) return;
    QAbstractButton* take = FLink.TakeButton ? FLink.TakeButton(step) : nullptr;
    if (take) {
        if (take->isEnabled()) take->click();
    } else if (step != kCropStep) {
        PoolFrameTakeBtnClick(nullptr);  // no step form: assign as its "Auswahl" would
    }
}

// A sender equal to this forces a new area. Any other sender, TakeFormat's null included, sizes
// the preview's current area when there is one.
void TPFramesForm::PoolFrameTakeBtnClick(QObject* sender) {
    const int step = Step();
    if (step != lqstep::Details && step != lqstep::Arrange) return;
    const TLQFrame* format = CurrentFormat();
    TLPreviewForm* preview = FLink.ShownPreview ? FLink.ShownPreview() : nullptr;
    if (!format || !preview) return;
    TVorlage& view = preview->Preview();
    TBereich* target = sender != this ? preview->CurrentArea() : nullptr;
    if (target && target->IsTextArea()) {
        target->Invalidate();  // a text area takes no format: nothing to undo
        return;
    }
    // One undo step for the new area or the sized one, as a dropped format makes.
    view.PushUndo();
    // The new area is sized from the format with 0.1 added to each of its two sides; when no area
    // could be made, nothing is applied.
    if (!target) target = view.NewArea(format->Height + 0.1f, format->Width + 0.1f, 0, 0);
    if (!target) return;
    // Invalidate redraws the area with its new format.
    target->ApplyFormat(format);
    target->Invalidate();
    if (FLink.UpdateCommands) FLink.UpdateCommands();
}
