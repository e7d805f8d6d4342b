/*
 * Implements the text preset pool: a grid of the TLQText presets in FList, each drawn as a scaled
 * picture of its lines on its background colour with its name underneath. The pool works with the
 * preview reached through FLink: a new preset copies the text of the preview's current area, and
 * the text step's take button is enabled only for a selected preset while that area, if any, is
 * not an image area. Adding, renaming and deleting mark the list modified; loading and saving go
 * through set files. Each command returns focus to the grid, and a drag carries an empty payload
 * while the form holds the dragged preset.
 */
#include "shell/PText.h"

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
#include "model/LQTextLayout.h"
#include "model/LQTmpl.h"
#include "platform/qt/QtColor.h"
#include "shell/LQIcons.h"
#include "shell/PoolEditDlgs.h"
#include "shell/SetPoolGrid.h"
#include "shell/SetPoolParts.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"

namespace {
// A stored colour value is turned into a QColor through ColorRef.
QColor colourOf(std::int32_t value) { return lqp::toQColor(lqp::ColorRef(value)); }
}  // namespace

// The default set file is held as a pointer and handed to LoadSetReplacing when a set is loaded.
TPTextForm::TPTextForm(TPoolStepLink link, QString* defaultSetFile, QWidget* parent)
    : QWidget(parent), FLink(std::move(link)), FDefaultSetFile(defaultSetFile) {
    setObjectName(QStringLiteral("PTextForm"));
    FPoolPanel = new QWidget(this);
    FPoolPanel->setObjectName(QStringLiteral("PoolPanel"));
    FGrid = new TSetPoolGrid(FPoolPanel);
    FGrid->setObjectName(QStringLiteral("PoolTextGrid"));
    FGrid->PaintCell = [this](QPainter& p, const TSetPoolGrid::TCellPaint& c) { PaintText(p, c.Cell, c.Index); };
    FGrid->PaintEmpty = [this](QPainter& p, const TSetPoolGrid::TCellPaint& c) { PaintEmpty(p, c.Cell); };
    // Selecting only refreshes the buttons; a preset is taken by Enter, a double click or the
    // menu.
    FGrid->OnSelect = [this](int) { UpdateButtons(); };
    FGrid->OnRightButton = [this](int index, QPoint global) { RightButton(index, global); };
    // The double click only sets a flag; LeftRelease acts on the following release and clears it.
    FGrid->OnDoubleClick = [this](int) { FDoubleClick = true; };
    FGrid->OnLeftRelease = [this](int index) { LeftRelease(index); };
    FGrid->EnterOnRelease = true;
    FGrid->OnEnter = [this] { TakeText(); };
    FGrid->OnDelete = [this] { DeleteText(); };
    FGrid->OnStartDrag = [this](int index) { StartDrag(index); };

    FBtnPanel = MakePoolButtons(this, {
        {"LoadBtn", 356, "Textvorlagen laden|", ToolIcon(QStringLiteral("bmopen")), [this] { LoadSet(); }},
        {"SaveBtn", 357, "Textvorlagen speichern|", ToolIcon(QStringLiteral("bmsave")), [this] { SaveSet(); }},
        {"AddBtn", 358, "Textvorlage hinzufügen|", ToolIcon(QStringLiteral("bmnew")), [this] { AddText(); }},
        {"EditBtn", 359, "Textvorlage umbenennen|", ToolIcon(QStringLiteral("bmedit")), [this] { RenameText(); }},
        {"DelBtn", 360, "Textvorlage löschen|", ToolIcon(QStringLiteral("bmdel")), [this] { DeleteText(); }},
    });

    FPopUp = new QMenu(this);
    FPopUp->setObjectName(QStringLiteral("PoolTextPopUp"));
    FPopup2 = new QMenu(this);
    FPopup2->setObjectName(QStringLiteral("PoolTextPopup2"));
    // Both menus are built in one loop: FPopUp, for a cell holding a preset, also gets Take, Edit
    // and Delete; FPopup2, for an empty place, gets only Add, Load and Save.
    for (QMenu* menu : {FPopUp, FPopup2}) {
        if (menu == FPopUp) menu->addAction(QStringLiteral("&Auswählen"), this, [this] { TakeText(); })->setObjectName(QStringLiteral("Take"));
        menu->addAction(QStringLiteral("&Hinzufügen"), this, [this] { AddText(); })->setObjectName(QStringLiteral("Add"));
        if (menu == FPopUp) {
            menu->addAction(QStringLiteral("&Bearbeiten"), this, [this] { RenameText(); })->setObjectName(QStringLiteral("Edit"));
            menu->addAction(QStringLiteral("L&öschen"), this, [this] { DeleteText(); })->setObjectName(QStringLiteral("Delete"));
        }
        menu->addAction(QStringLiteral("&Laden"), this, [this] { LoadSet(); });
        menu->addAction(QStringLiteral("&Speichern"), this, [this] { SaveSet(); });
        // On opening, the items follow their buttons.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            UpdateButtons();
            for (QAction* a : menu->actions()) {
                const QString name = a->objectName();
                if (name == QLatin1String("Add")) a->setVisible(Button("AddBtn")->isEnabled());
                else if (name == QLatin1String("Edit")) a->setEnabled(Button("EditBtn")->isEnabled());
                else if (name == QLatin1String("Delete")) a->setEnabled(Button("DelBtn")->isEnabled());
                else if (name == QLatin1String("Take") && Step() == lqstep::Text) a->setEnabled(StepTake() && StepTake()->isEnabled());
            }
        });
    }
    Relayout();
}

TPTextForm::~TPTextForm() = default;

QToolButton* TPTextForm::Button(const char* name) const { return FBtnPanel->findChild<QToolButton*>(QString::fromUtf8(name)); }

// Without a CurrentStep callback the form behaves as in lqstep::Modern, so text step actions stay
// off.
int TPTextForm::Step() const { return FLink.CurrentStep ? FLink.CurrentStep() : lqstep::Modern; }

QAbstractButton* TPTextForm::StepTake() const { return FLink.TakeButton ? FLink.TakeButton(lqstep::Text) : nullptr; }

// The grid's index is checked against the list; a place past the last preset gives -1.
int TPTextForm::CurrentIndex() const {
    const int index = FGrid->CurrentIndex();
    return index >= 0 && index < FList.Count() ? index : -1;
}

const TLQText* TPTextForm::CurrentText() const {
    const int index = CurrentIndex();
    return index >= 0 ? &FList[index] : nullptr;
}

void TPTextForm::SetInPoolBar(bool inBar) {
    FInPoolBar = inBar;
    Relayout();
}

void TPTextForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TPTextForm::Relayout() {
    PlacePoolParts(this, FBtnPanel, FPoolPanel, FGrid);
    FGrid->SetCount(FList.Count());
    FGrid->SetInPoolBar(FInPoolBar);
    FGrid->SetColumnSetting(Options().PoolGridCols);
    FGrid->Relayout();
}

void TPTextForm::UpdateButtons() {
    TLPreviewForm* preview = FLink.ShownPreview ? FLink.ShownPreview() : nullptr;
    const TBereich* area = preview ? preview->CurrentArea() : nullptr;
    const bool selected = CurrentText() != nullptr;
    // With no preview or no current area, a selected preset is enough to enable taking.
    if (QAbstractButton* take = StepTake()) take->setEnabled(selected && !(area && area->IsImageArea()));
    // Adding needs a current area because AddText copies that area's text.
    Button("AddBtn")->setEnabled(area != nullptr);
    Button("EditBtn")->setEnabled(selected);
    Button("DelBtn")->setEnabled(selected);
    if (FLink.UpdateCommands) FLink.UpdateCommands();
}

// ---- painting --------------------------------------------------------------------------------

QRect TPTextForm::FitTextBox(const TLQText& text, const QRect& square, int lineHeight, int* fontHeight) {
    // Fits the text's measured aspect into the square. E.g. square 100x100, measured width 200 and
    // 2 lines of height 25 (bh 50): 1 < 200/50, so h = round(50 / (200/100)) = 25, the box is
    // 100x25 centred vertically, and the font height is trunc(25/2) = 12.
    const int lines = std::max<int>(1, int(text.Lines.size()));
    const QSizeF measured = MeasureLines(text.Lines, DeviceFont(text.Font, 16));
    // The floor of 10 for the width and 1 for the line height keep both divisions away from zero
    // for empty text.
    const double bw = std::max(10.0, measured.width());
    const double bh = double(lines) * std::max(1, lineHeight);
    QRect box = square;
    if (double(square.width()) / square.height() >= bw / bh) {
        const int w = Round(bw / (bh / square.height()));
        box = QRect(square.left() + (square.width() - w) / 2, square.top(), w, square.height());
    } else {
        const int h = Round(bh / (bw / square.width()));
        box = QRect(square.left(), square.top() + (square.height() - h) / 2, square.width(), h);
    }
    if (fontHeight) *fontHeight = Trunc(double(box.height()) / lines);
    return box;
}

void TPTextForm::PaintText(QPainter& painter, const QRect& cell, int index) {
    const TLQText& text = FList[index];
    const QColor writing = painter.pen().color();
    const QRect shrunk = cell.adjusted(4, 4, -4, -4);
    // The top square of the cell, as wide as the shrunk cell, holds the picture; the rest below is
    // left for the name.
    const QRect square(shrunk.left(), shrunk.top(), shrunk.width(), shrunk.width());
    int fontHeight = 1;
    const QRect box = FitTextBox(text, square, painter.fontMetrics().height(), &fontHeight);
    painter.setPen(Qt::black);
    // A negative background colour means none, drawn white.
    painter.setBrush(text.BackColor < 0 ? QColor(Qt::white) : colourOf(text.BackColor));
    // The frame is drawn one pixel up and left of the box so it does not cover the text's first
    // row and column.
    painter.drawRect(box.adjusted(-1, -1, 0, 0));  // one pixel outside the box
    const QFont label = painter.font();
    // The font is scaled so all lines fit the box height, at least 1 pixel high.
    painter.setFont(DeviceFont(text.Font, std::max(1, fontHeight)));
    painter.setPen(colourOf(text.Font.Color));
    // Alignment 1 draws right-aligned, 2 centred, any other value left-aligned.
    const int align = text.Alignment == 1 ? Qt::AlignRight : text.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.drawText(box, align | Qt::AlignTop | Qt::TextExpandTabs, text.Lines.join(QLatin1Char('\n')));
    // The label font and pen are restored so the name is drawn in the grid's own writing, 3 pixels
    // above the cell's bottom.
    painter.setFont(label);
    painter.setPen(writing);
    const int th = painter.fontMetrics().height();
    painter.drawText(QRect(cell.left(), cell.bottom() - 3 - th, cell.width(), th), Qt::AlignHCenter | Qt::AlignBottom, text.Name);
}

void TPTextForm::PaintEmpty(QPainter& painter, const QRect& cell) {
    // An empty place shows the cross in the top square and a hint text below it.
    TSetPoolGrid::DrawCross(painter, QRect(cell.left(), cell.top(), cell.width(), cell.width()));
    painter.setPen(Qt::black);
    const int th = painter.fontMetrics().height();
    painter.drawText(QPoint(cell.left() + 16, cell.bottom() - th / 2 - 8 + painter.fontMetrics().ascent()), LangString(1020));
}

// ---- mouse -----------------------------------------------------------------------------------

void TPTextForm::RightButton(int index, QPoint global) {
    (FGrid->HoldsElement(index) ? FPopUp : FPopup2)->popup(global);
}

void TPTextForm::LeftRelease(int index) {
    // Single releases are ignored; only the release after a double click acts.
    if (!FDoubleClick) return;
    FDoubleClick = false;
    if (FGrid->HoldsElement(index)) {
        TakeText();
    } else {
        UpdateButtons();
        if (Button("AddBtn")->isEnabled()) AddText();
    }
}

void TPTextForm::StartDrag(int index) {
    if (index < 0 || index >= FList.Count()) return;
    // The preset is copied for the drag and cleared when RunSetPoolDrag returns.
    FDragged = FList[index];
    RunSetPoolDrag(FLink, [this] {
        auto* drag = new QDrag(FGrid);
        auto* data = new QMimeData;
        // The pool keeps the payload; the preview asks for it (DraggedText).
        data->setData(QString::fromLatin1(kTextPresetMime), QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    });
    FDragged.reset();
}

// ---- commands --------------------------------------------------------------------------------

void TPTextForm::AddText() {
    TLPreviewForm* preview = FLink.ShownPreview ? FLink.ShownPreview() : nullptr;
    TBereich* area = preview ? preview->CurrentArea() : nullptr;
    if (!area) return;  // a preset is made from the current area's text
    TPTextEditDlg dialog(this);
    dialog.setWindowTitle(DialogCaption(Button("AddBtn")));
    // The name field starts with "Text"; an empty optional means the dialog was cancelled and
    // nothing is added.
    if (const std::optional<QString> name = dialog.Execute(QStringLiteral("Text"))) {
        // Only lines, font, alignment and background colour come from the area's template text;
        // the name comes from the dialog.
        const TLQText& source = area->TmplArea().Text;
        TLQText text;
        text.Name = *name;
        text.Lines = source.Lines;
        text.Font = source.Font;
        text.Alignment = source.Alignment;
        text.BackColor = source.BackColor;
        FList.Items.push_back(text);
        FList.Modified = true;
        Relayout();
        // The new preset is last in the list, so its cell is selected.
        FGrid->SelectIndex(FList.Count() - 1);
    }
    FGrid->setFocus();
}

void TPTextForm::RenameText() {
    const int index = CurrentIndex();
    if (index >= 0) {
        TPTextEditDlg dialog(this);
        dialog.setWindowTitle(DialogCaption(Button("EditBtn")));
        if (const std::optional<QString> name = dialog.Execute(FList[index].Name)) {
            FList[index].Name = *name;
            // A renamed preset is a change of the set: the closing question must offer to keep it.
            FList.Modified = true;
            // The count is unchanged, so a repaint is enough and no relayout is needed.
            FGrid->viewport()->update();
        }
    }
    FGrid->setFocus();
}

void TPTextForm::DeleteText() {
    const int index = CurrentIndex();
    if (index >= 0 && AskDeleteElement(1027, FList[index].Name)) {
        FList.Items.erase(FList.Items.begin() + index);
        FList.Modified = true;
        // The list shrank, so the grid's count is set again.
        Relayout();
    }
    FGrid->setFocus();
}

void TPTextForm::LoadSet() {
    const QString path = AskSetFileToLoad(this, DialogCaption(Button("LoadBtn")), 1028, QStringLiteral("qxs"));
    // An empty path means the dialog was cancelled; the grid is refitted only when the load
    // succeeds.
    if (!path.isEmpty() && LoadSetReplacing(FList, path, FDefaultSetFile)) Relayout();
    FGrid->setFocus();
}

void TPTextForm::SaveSet() {
    // The list's current file name is offered as the start of the save dialog.
    const QString path = AskSetFileToSave(this, DialogCaption(Button("SaveBtn")), 1028, QStringLiteral("qxs"), FList.FileName);
    if (!path.isEmpty()) FList.Save(path);
    FGrid->setFocus();
}

void TPTextForm::TakeText() {
    // Taking works only in the text step; UpdateButtons runs first so the take button's state
    // matches the current area and selection before it is clicked.
    if (Step() != lqstep::Text) return;
    UpdateButtons();
    if (QAbstractButton* take = StepTake(); take && take->isEnabled()) take->click();
}
