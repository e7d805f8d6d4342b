// The arrange step (20) of the layout assistant, TSDesignForm ("Bereiche verschieben und
// anordnen"), and the alignment palette TSDesignEditForm ("Ausrichtungspalette") whose
// operations the align menu of the main window runs too.
#pragma once

#include <functional>
#include <vector>

#include "shell/StepForm.h"

class QMenu;
class TLPreviewForm;
class TLQTemplateArea;

// The palette's operations. The reference is the area selected last.
enum class TAlignOp {
    LineLeft, LineRight, LineUp, LineDown, HorzMiddle, VertMiddle, HorzEqual, VertEqual,
    HorzDist, VertDist, AlignHorz, AlignVert, ToFront, ToBack
};

// Aligns `areas` (in the order they were selected; the last is the reference) on a page of
// pageWidth × pageHeight cm. With fewer than two areas only the page centring changes them.
// Answers whether an area changed. Drawing order (ToFront, ToBack) is not the model's: false.
bool AlignAreas(TAlignOp op, const std::vector<TLQTemplateArea*>& areas, double pageWidth, double pageHeight);

class TSDesignEditForm : public QWidget {
public:
    explicit TSDesignEditForm(QWidget* parent = nullptr);
    // Runs an operation on the layout view's selection (an undo step first).
    std::function<void(TAlignOp)> OnAlign;
    QPushButton* Button(const char* name) const;
};

class TSDesignForm : public TStepForm {
public:
    TSDesignForm(TLPreviewForm& preview, QWidget* parent = nullptr);
    QPushButton* AlignBtn;
    QPushButton* StartBtn;
    QPushButton* DoneBtn;
    // The main window's align menu, dropped down by the align button.
    QMenu* AlignMenu = nullptr;
    // "Auswahl" (hidden; "Objekt zu&weisen" and the frame pool press it): the frame pool's
    // format to the current area, or a new area of its size.
    std::function<void()> TakeFormat;
    void Refresh() override;
    void Take() override {
        if (TakeFormat) TakeFormat();
    }

private:
    TLPreviewForm& FPreview;
    double FStep = 1;  // pixels per repeat of the move and size buttons
};

// Runs `op` on the preview's selection: an undo step, the areas changed and redrawn.
void AlignSelection(TLPreviewForm& preview, TAlignOp op);
