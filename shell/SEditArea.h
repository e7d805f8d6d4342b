// The area-measures step (6) of the layout assistant, TSEditAreaForm ("Bereiche detailiert
// einrichten"): the current area's position, frame size, gaps and stretch factor typed in the
// measuring unit; a new area of the frame pool's format, the format into the current area,
// the selection deleted. The same measure routine serves the main window's "Details" tool bar.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/MainCommands.h"
#include "shell/StepForm.h"

class QAbstractSpinBox;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class TBereich;
class TLPreviewForm;
class TLQTemplateArea;

// The stretch factor of an image area: frame width × 100 / the image's natural width, rounded;
// 0 without an image of known size.
int StretchPercent(const TLQTemplateArea& area);

// Applies one typed measure to the preview's current area (`value` in centimetres for
// positions and sizes): left and top place the area, right and bottom move it so that its
// edge lands there, the frame size keeps the frame's shape with `keepRatio`, the stretch
// factor sizes the frame from the image's natural width (a text area: the font size). Without
// a current area the four positions move the selection. One undo step when something changes;
// answers whether something changed. A read-only view or no layout changes nothing.
bool ApplyAreaMeasure(TLPreviewForm& preview, TAreaMeasure field, double value, bool keepRatio);

// A measure field applies only what the user typed into it since the program last filled it,
// so the focus passing through changes nothing. WatchTyping marks the field as typed on every
// change of its value (the program fills it with its signals blocked); TakeTyped answers
// whether it was typed and forgets it; Typed only answers.
void WatchTyping(QAbstractSpinBox* edit);
bool TakeTyped(QAbstractSpinBox* edit);
bool Typed(const QAbstractSpinBox* edit);

// "Neu" of the frame steps: an undo step, then a new image area of `format`'s size (one row,
// one column, position arguments 0.5, 0.5), selected. Null without a format or an editable
// layout.
TBereich* NewFormatArea(TLPreviewForm& preview, const std::optional<TLQFrame>& format);

class TSEditAreaForm : public TStepForm {
public:
    explicit TSEditAreaForm(TLPreviewForm& preview, QWidget* parent = nullptr);

    QPushButton* NewBtn;     // "Neu"
    QPushButton* DeleteBtn;  // "Löschen"
    QPushButton* DoneBtn;    // "Fertig"
    QPushButton* StartBtn;   // "Start"
    QCheckBox* KeepRatioBox; // "Verhältnis erhalten"
    QLabel* SizeLabel;       // the stretch field's label: text 1253 (image) or 1254 (text)
    // The measure fields, by TAreaMeasure (the font size has no field of its own here: the
    // stretch field is a text area's font size; the angle has none).
    QAbstractSpinBox* Field(TAreaMeasure field) const;

    // The frame pool's selected format (none: "Neu" and "Auswahl" are disabled), and its
    // assignment to the current area, or to a new area of its size ("Auswahl").
    std::function<std::optional<TLQFrame>()> SelectedFrame;
    std::function<void()> TakeFormat;

    void Take() override;
    void NewArea();                 // "Neu"
    // Applies the field that has the focus (Enter in the step).
    void ApplyFocusedField();
    void Refresh() override;
    void StepShown() override;

private:
    void Apply(TAreaMeasure field);
    void Fill(TAreaMeasure field, double value);

    TLPreviewForm& FPreview;
    std::array<QAbstractSpinBox*, 9> FFields{};  // Left .. Stretch
    std::array<QLabel*, 3> FUnitLabels{};        // position, frame size, gaps
};
