/*
 * Edits the measures of one layout area through typed numbers. Nine spin boxes sit in a grid.
 * Refresh fills each of them from the current area, and leaving a field passes its value to
 * ApplyAreaMeasure. Fields are filled in the display unit with their signals blocked, while a
 * "typed" property, set by value changes, marks what the user entered; so only typed values reach
 * the model, and focus passing through a field changes nothing. ApplyAreaMeasure changes a copy of
 * the area's measures and writes them back, after one undo step, only when the copy differs.
 * Without a current area, the position fields move the whole selection instead.
 */
#include "shell/SEditArea.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "shell/LQLangForm.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

// The language tags of the three headings "Position", "Bildmaße" and "Bildabstände".
constexpr int kHeadingTags[] = {472, 473, 474};

using M = TAreaMeasure;

// What one measure changes of an area, compared before and after to know whether anything did.
struct TMeasures {
    float Left, Top, Width, Height, CellWidth, CellHeight, GapX, GapY;
    int FontSize, Angle;
    float LineWidth;
    bool operator==(const TMeasures&) const = default;
};

// Takes eleven values from the area, including font size, angle and line width. The defaulted ==
// compares all eleven, so a change to any of them counts.
TMeasures measuresOf(const TLQTemplateArea& a) {
    return {a.Left, a.Top, a.Width, a.Height, a.CellWidth, a.CellHeight, a.GapX, a.GapY, a.Text.Font.Size, a.Angle, a.LineWidth};
}

// Every selected area moved so that the selection's edge lands at `value`.
bool moveSelection(TLPreviewForm& preview, M field, double value) {
    TVorlage& view = preview.Preview();
    // The offset comes from the bounds of the whole selection, so the areas keep their places
    // relative to each other. Example: selection left 2 cm and value 5 give dx 3, every area's
    // Left grows by 3, and dy stays 0.
    const TLQCmBounds b = view.SelectionBounds();
    const double dx = field == M::Left ? value - b.Left : field == M::Right ? value - b.Right : 0;
    const double dy = field == M::Top ? value - b.Top : field == M::Bottom ? value - b.Bottom : 0;
    // A value equal to the present edge, or a field that is not a position, returns false before
    // any undo step is pushed.
    if (dx == 0 && dy == 0) return false;
    // The undo step is pushed before the first area changes, so one undo restores the whole move.
    view.PushUndo();
    for (TBereich* control : view.Selector().Items()) {
        control->TmplArea().Left = float(control->TmplArea().Left + dx);
        control->TmplArea().Top = float(control->TmplArea().Top + dy);
        // After the model moves, each control recomputes its bounds from it and repaints.
        control->UpdateBounds(0);
        control->Invalidate();
    }
    // The selector's frame is fitted again around the moved controls.
    view.Selector().Fit();
    preview.PreviewChange(lqchange::AreaChanged);
    return true;
}

QDoubleSpinBox* measureField(QWidget* parent, const char* name, double max) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    // Position fields (max 99999) reach down to -9999, so they take negative positions. Frame
    // fields (max 999) and gap fields (max 99) start at 0.
    e->setRange(max > 9999 ? -9999 : 0, max);
    e->setDecimals(2);
    e->setSingleStep(0.1);
    return e;
}

}  // namespace

void WatchTyping(QAbstractSpinBox* edit) {
    // The flag starts false and any value change sets it. Fill hides its own setValue behind a
    // QSignalBlocker, so only the user's edits count. The edit is the connection's context, so the
    // connection ends with the edit.
    edit->setProperty("typed", false);
    const auto typed = [edit] { edit->setProperty("typed", true); };
    if (auto* d = qobject_cast<QDoubleSpinBox*>(edit)) QObject::connect(d, &QDoubleSpinBox::valueChanged, edit, typed);
    else if (auto* i = qobject_cast<QSpinBox*>(edit)) QObject::connect(i, &QSpinBox::valueChanged, edit, typed);
}

bool Typed(const QAbstractSpinBox* edit) { return edit->property("typed").toBool(); }

bool TakeTyped(QAbstractSpinBox* edit) {
    // Answers and clears in one step, so a typed value is applied once. A second editingFinished
    // without new typing does nothing.
    if (!Typed(edit)) return false;
    edit->setProperty("typed", false);
    return true;
}

int StretchPercent(const TLQTemplateArea& a) {
    const TLQImage* image = a.Image();
    const double natural = image ? image->GetCMWidth() : 0;
    // Example: an image 10 cm wide in a 5 cm frame gives 50. A text area, or an image of unknown
    // width, gives 0, and Refresh then disables the stretch field.
    return a.IsImageArea() && natural > 0 ? Round(a.CellWidth * 100.0 / natural) : 0;
}

bool ApplyAreaMeasure(TLPreviewForm& preview, TAreaMeasure field, double value, bool keepRatio) {
    TVorlage& view = preview.Preview();
    // NaN or infinite input is refused before anything is read from the area.
    if (!view.HasTemplate() || view.ReadOnly() || !std::isfinite(value)) return false;
    TBereich* area = preview.CurrentArea();
    if (!area) {
        // Without a current area, only the four position fields do anything, and only while the
        // selector holds a selection.
        const bool position = field == M::Left || field == M::Top || field == M::Right || field == M::Bottom;
        return position && view.Selector().Attached() && moveSelection(preview, field, value);
    }
    TLQTemplateArea& a = area->TmplArea();
    const bool text = a.IsTextArea();
    // The frame and gap fields are the image cells'; an area that carries text has none.
    if (text && (field == M::FrameWidth || field == M::FrameHeight || field == M::GapX || field == M::GapY)) return false;
    // The changes go to a copy that is compared with the original at the end. So a value equal to
    // the present one returns false, and no undo step is pushed.
    TMeasures m = measuresOf(a);
    const TMeasures was = m;
    // The frame's shape: its width / height now, or the shape the area keeps when that differs.
    double ratio = m.CellHeight > 0 ? double(m.CellWidth) / m.CellHeight : 0;
    if (area->FrameRatio > 0 && area->FrameRatio != ratio) ratio = area->FrameRatio;
    switch (field) {
    case M::Left: m.Left = float(value); break;
    case M::Top: m.Top = float(value); break;
    // Right and bottom move the area instead of resizing it. Width 4 and value 10 put Left at 6.
    case M::Right: m.Left = float(value - m.Width); break;
    case M::Bottom: m.Top = float(value - m.Height); break;
    case M::FrameWidth:
        // A zero or negative frame size returns false without changing anything.
        if (!(value > 0)) return false;
        m.CellWidth = float(value);
        // With ratio 1.5, a width of 9 gives a height of 6. With ratio 0 (no cell height), the
        // other side stays as it is.
        if (keepRatio && ratio > 0) m.CellHeight = float(value / ratio);
        break;
    case M::FrameHeight:
        if (!(value > 0)) return false;
        m.CellHeight = float(value);
        if (keepRatio && ratio > 0) m.CellWidth = float(value * ratio);
        break;
    case M::GapX: m.GapX = float(std::max(0.0, value)); break;
    case M::GapY: m.GapY = float(std::max(0.0, value)); break;
    case M::Stretch:
        if (!text) {
            // Example: natural width 10 cm and 50 percent give a cell width of 5 cm, and the
            // height follows the ratio. Natural width, value and ratio must all be positive.
            const double natural = a.Image() ? a.Image()->GetCMWidth() : 0;
            if (!(natural > 0) || !(value > 0) || !(ratio > 0)) return false;
            m.CellWidth = float(natural * value / 100);
            m.CellHeight = float(m.CellWidth / ratio);
            break;
        }
        [[fallthrough]];  // a text area's stretch field is its font size
    case M::FontSize:
        if (!text) return false;
        // Rounded, then clamped to 1..255: 300 becomes 255 and 0 becomes 1.
        m.FontSize = std::clamp(int(std::lround(value)), 1, 255);
        break;
    case M::Angle: m.Angle = int(std::lround(value)); break;
    case M::LineWidth:
        // Only shape areas take a line width.
        if (!area->IsShape()) return false;
        m.LineWidth = float(std::max(0.0, value));
        break;
    }
    if (m == was) return false;
    // The undo step comes before the writes. Only the members this function can change are written
    // back.
    view.PushUndo();
    a.Left = m.Left;
    a.Top = m.Top;
    a.CellWidth = m.CellWidth;
    a.CellHeight = m.CellHeight;
    a.GapX = m.GapX;
    a.GapY = m.GapY;
    a.Text.Font.Size = m.FontSize;
    a.Angle = m.Angle;
    a.LineWidth = m.LineWidth;
    area->UpdateBounds(0);
    // The ratio is stored on the area only after a kept-ratio frame resize, so the next resize
    // starts from the same shape.
    if ((field == M::FrameWidth || field == M::FrameHeight) && keepRatio && ratio > 0) area->FrameRatio = float(ratio);
    area->Invalidate();
    view.Selector().Fit();
    // A background area reports a background change and repaints the whole view. Every other area
    // reports an area change.
    if (a.IsBackground()) {
        preview.PreviewChange(lqchange::Background);
        view.update();
    } else {
        preview.PreviewChange(lqchange::AreaChanged);
    }
    return true;
}

// ---- the step form ----------------------------------------------------------------------------

TSEditAreaForm::TSEditAreaForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(6, 462, QStringLiteral("Bereiche detailiert einrichten"), 710, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SEditAreaForm"));
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    // Stores each heading at its unit index, so StepShown can later add the measuring unit to all
    // three.
    const auto heading = [this, grid](int row, const QString& caption, int unit) {
        auto* label = Tagged(new QLabel(caption, this), kHeadingTags[unit]);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        FUnitLabels[size_t(unit)] = label;
        grid->addWidget(label, row, 0, 1, 4);
    };
    // Puts each caption and its edit in neighbouring grid columns, stores the edit by its measure
    // for Field(), and watches the edit for typing.
    const auto field = [this, grid](M which, QAbstractSpinBox* edit, int tag, const QString& caption, int row, int column) {
        FFields[size_t(which)] = edit;
        grid->addWidget(caption.isNull() ? SizeLabel : Tagged(new QLabel(caption, this), tag), row, column);
        grid->addWidget(edit, row, column + 1);
        WatchTyping(edit);
        // Leaving a field applies it.
        connect(edit, &QAbstractSpinBox::editingFinished, this, [this, which] { Apply(which); });
    };
    heading(0, QStringLiteral("Position"), 0);
    field(M::Left, measureField(this, "LeftEdt", 99999), 463, QStringLiteral("Links"), 1, 0);
    field(M::Top, measureField(this, "TopEdt", 99999), 464, QStringLiteral("Oben"), 1, 2);
    field(M::Right, measureField(this, "RightEdt", 99999), 465, QStringLiteral("Rechts"), 2, 0);
    field(M::Bottom, measureField(this, "BottomEdt", 99999), 466, QStringLiteral("Unten"), 2, 2);
    heading(3, QStringLiteral("Bildmaße"), 1);
    field(M::FrameWidth, measureField(this, "FrameWidthEdt", 999), 467, QStringLiteral("Breite"), 4, 0);
    field(M::FrameHeight, measureField(this, "FrameHeightEdt", 999), 468, QStringLiteral("Höhe"), 4, 2);
    KeepRatioBox = Tagged(new QCheckBox(QStringLiteral("Verhältnis erhalten"), this), 469);
    KeepRatioBox->setObjectName(QStringLiteral("KeepRatioBox"));
    // Keeping the ratio is on by default.
    KeepRatioBox->setChecked(true);
    grid->addWidget(KeepRatioBox, 5, 0, 1, 4);
    heading(6, QStringLiteral("Bildabstände"), 2);
    field(M::GapX, measureField(this, "GapXEdt", 99), 470, QStringLiteral("horizontal"), 7, 0);
    field(M::GapY, measureField(this, "GapYEdt", 99), 471, QStringLiteral("vertikal"), 7, 2);
    auto* size = new QSpinBox(this);
    size->setObjectName(QStringLiteral("SizeEdt"));
    size->setRange(1, 99999);
    // SizeLabel must exist before field() runs for the stretch field, because a null caption puts
    // SizeLabel in the grid in place of a new label.
    SizeLabel = new QLabel(this);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    field(M::Stretch, size, 0, QString(), 8, 0);  // labelled by SizeLabel
    Column()->addWidget(fields);

    NewBtn = Tagged(AddButton("NewBtn", QStringLiteral("Neu"), [this] { NewArea(); }), 437);
    // Deletes the whole selection, not only the current area.
    DeleteBtn = AddDeleteButton([this] { FPreview.DeleteSelection(); });
    DoneBtn = AddDoneButton();
    StartBtn = AddStartButton();
}

QAbstractSpinBox* TSEditAreaForm::Field(TAreaMeasure field) const {
    const auto i = size_t(field);
    // Indexes at or past the array's size, such as measures that have no field, give null.
    return i < FFields.size() ? FFields[i] : nullptr;
}

void TSEditAreaForm::StepShown() {
    // DisplayUnit 2 gets the inch suffix; every other value is shown as cm.
    const QString unit = ModelSettings().DisplayUnit == 2 ? QStringLiteral(" (inch)") : QStringLiteral(" (cm)");
    const char* captions[] = {"Position", "Bildmaße", "Bildabstände"};
    for (size_t i = 0; i < FUnitLabels.size(); ++i) {
        // The catalog's caption when it has one (the headings carry their unit, so the main
        // window's translation of the form is overwritten here).
        const QString caption = LangString(CaptionId(kHeadingTags[i]));
        // An empty catalog text falls back to the built-in German heading.
        FUnitLabels[i]->setText((caption.isEmpty() ? QString::fromUtf8(captions[i]) : caption) + unit);
    }
    // Refills the fields, so their values appear in the unit now named in the headings.
    Refresh();
}

void TSEditAreaForm::Fill(TAreaMeasure field, double value) {
    QAbstractSpinBox* edit = Field(field);
    if (Typed(edit)) return;  // typed and not yet left: kept
    // The blocker keeps setValue from firing valueChanged, which would mark the field as typed.
    const QSignalBlocker quiet(edit);
    // Double fields take the display unit. The integer stretch field takes the plain number,
    // truncated by int().
    if (auto* d = qobject_cast<QDoubleSpinBox*>(edit)) d->setValue(CmToDisplayUnit(value));
    else static_cast<QSpinBox*>(edit)->setValue(int(value));
}

void TSEditAreaForm::Refresh() {
    TVorlage& view = FPreview.Preview();
    const bool editable = view.HasTemplate() && !view.ReadOnly();
    // A read-only view or a view with no layout behaves as if no area were current.
    TBereich* current = editable ? FPreview.CurrentArea() : nullptr;
    const bool frame = SelectedFrame && SelectedFrame().has_value();
    const bool text = current && current->IsTextArea();
    // Take needs a pool format and is off for text areas; Neu needs only the format.
    TakeButton()->setEnabled(editable && frame && !text);
    NewBtn->setEnabled(editable && frame);
    DeleteBtn->setEnabled(editable && view.Selector().Attached());
    for (QAbstractSpinBox* edit : FFields) edit->setEnabled(current);
    KeepRatioBox->setEnabled(current && !text);
    // Without a current area, the fields keep their last values and only the stretch label
    // changes.
    if (!current) {
        SizeLabel->setText(LangString(1253));
        return;
    }
    // A text area has no image cells, so its frame and gap fields are disabled, though they are
    // still filled below.
    for (M cell : {M::FrameWidth, M::FrameHeight, M::GapX, M::GapY}) Field(cell)->setEnabled(!text);
    const TLQTemplateArea& a = current->TmplArea();
    // The stretch factor needs an image of known size; a text area's font size is always there.
    Field(M::Stretch)->setEnabled(text || StretchPercent(a) > 0);
    Fill(M::Left, a.Left);
    Fill(M::Top, a.Top);
    // Right and bottom are derived: left 2 and width 4 show 6.
    Fill(M::Right, double(a.Left) + a.Width);
    Fill(M::Bottom, double(a.Top) + a.Height);
    Fill(M::FrameWidth, a.CellWidth);
    Fill(M::FrameHeight, a.CellHeight);
    Fill(M::GapX, a.GapX);
    Fill(M::GapY, a.GapY);
    SizeLabel->setText(LangString(text ? 1254 : 1253));
    // A text area shows its font size in the stretch field, an image area its percent.
    Fill(M::Stretch, text ? a.Text.Font.Size : StretchPercent(a));
}

void TSEditAreaForm::Apply(TAreaMeasure field) {
    QAbstractSpinBox* edit = Field(field);
    // interpretText first commits any text left in the editor to the value. That fires
    // valueChanged, which sets the typed flag.
    edit->interpretText();
    if (!TakeTyped(edit)) return;  // nothing typed since it was filled
    double value = 0;
    // Values are converted from the display unit back to centimetres before they reach the model.
    if (auto* d = qobject_cast<QDoubleSpinBox*>(edit)) value = DisplayUnitToCm(d->value());
    else value = static_cast<QSpinBox*>(edit)->value();
    // Not run as a command: a field is also left when a command's dialog takes the focus,
    // and what was typed must not be lost then.
    ApplyAreaMeasure(FPreview, field, value, KeepRatioBox->isChecked());
    // Refresh shows what the area actually took, e.g. a font size clamped to 255. TakeTyped has
    // cleared the flag, so Fill does not skip this field.
    Refresh();
}

void TSEditAreaForm::ApplyFocusedField() {
    // Only the first field with the focus is applied.
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i]->hasFocus()) {
            Apply(M(i));
            // The field shows what the area took.
            const QSignalBlocker quiet(FFields[i]);
            FFields[i]->selectAll();
            return;
        }
}

TBereich* NewFormatArea(TLPreviewForm& preview, const std::optional<TLQFrame>& format) {
    TVorlage& view = preview.Preview();
    // Returns null without a format, without an editable layout, or when the format's width or
    // height is not positive.
    if (!format || !view.HasTemplate() || view.ReadOnly() || !(format->Width > 0 && format->Height > 0)) return nullptr;
    view.PushUndo();
    // Height is passed before width.
    TBereich* area = view.NewArea(format->Height, format->Width, 0.5f, 0.5f);
    if (!area) return nullptr;
    TLQTemplateArea& a = area->TmplArea();
    // The frame is made one cell as large as the whole area, so the pool format becomes the frame
    // size.
    a.CellWidth = a.Width;
    a.CellHeight = a.Height;
    a.Rows = a.Cols = 1;
    area->UpdateBounds(0);
    view.Selector().Select(area, true);
    preview.PreviewChange(lqchange::AreaChanged);
    return area;
}

void TSEditAreaForm::NewArea() {
    // Without a SelectedFrame callback, the format is empty and NewFormatArea returns null.
    NewFormatArea(FPreview, SelectedFrame ? SelectedFrame() : std::nullopt);
    Refresh();
}

void TSEditAreaForm::Take() {
    if (TakeFormat) TakeFormat();
    // The change is reported and the form refreshed even when no TakeFormat is set.
    FPreview.PreviewChange(lqchange::AreaChanged);
    Refresh();
}
