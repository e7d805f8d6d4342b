/*
 * Implements the order step, which gives image areas their numbers. TakesNumber decides which
 * areas can carry a number: image areas, and text areas whose text contains a '<' directly
 * followed by the image word from the model settings. Take writes the number picked through the
 * SelectedNumber hook into the selection, AutoOrder renumbers every area and ClearOrder sets every
 * number to 0; each pushes an undo state first and reports the change as AreasDeleted. "Neu" makes
 * a format area from the frame given by the SelectedFrame hook.
 */
#include "shell/SOrder.h"

#include <QPushButton>

#include "model/LQMeasures.h"
#include "shell/SEditArea.h"
#include "shell/ULPrev.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

TSOrderForm::TSOrderForm(TLPreviewForm& preview, QWidget* parent)
    : TStepForm(8, 475, QStringLiteral("Reihenfolge der Bildbereiche festlegen"), 794, parent), FPreview(preview) {
    setObjectName(QStringLiteral("SOrderForm"));
    AutoBtn = Tagged(AddButton("AutoBtn", QStringLiteral("Automatisch ordnen"), [this] { AutoOrder(); }), 476);
    ClearBtn = Tagged(AddButton("ClearBtn", QStringLiteral("Ordnung löschen"), [this] { ClearOrder(); }), 477);
    NewBtn = Tagged(AddButton("NewBtn", QStringLiteral("Neu"), [this] {
        NewFormatArea(FPreview, SelectedFrame ? SelectedFrame() : std::nullopt);
        Refresh();
    }), 437);
    DeleteBtn = AddDeleteButton([this] { FPreview.DeleteSelection(); });
    DoneBtn = AddDoneButton();
    StartBtn = AddStartButton();
}

bool TSOrderForm::TakesNumber(const TBereich& area) {
    if (area.IsImageArea()) return true;
    return area.IsTextArea() &&
           area.TmplArea().Text.Text().contains(QLatin1Char('<') + ModelSettings().ImageWord);
}

void TSOrderForm::StepShown() {
    // One number more than there are areas, so every area can take its own.
    if (OfferNumbers) OfferNumbers(std::max(9, FPreview.Preview().AreaCount()));
    Refresh();
}

void TSOrderForm::Refresh() {
    const TVorlage& view = FPreview.Preview();
    const bool editable = view.HasTemplate() && !view.ReadOnly();
    const TBereich* current = editable ? FPreview.CurrentArea() : nullptr;
    // current is null for a missing or read-only template, which keeps Take disabled.
    TakeButton()->setEnabled(current && TakesNumber(*current));
    AutoBtn->setEnabled(editable && view.AreaCount() > 0);
    ClearBtn->setEnabled(editable && view.AreaCount() > 0);
    // "Neu" needs a selected frame from the hook.
    NewBtn->setEnabled(editable && SelectedFrame && SelectedFrame().has_value());
    DeleteBtn->setEnabled(editable && view.Selector().Attached());
}

void TSOrderForm::Take() {
    TVorlage& view = FPreview.Preview();
    TBereich* current = view.HasTemplate() && !view.ReadOnly() ? FPreview.CurrentArea() : nullptr;
    // A missing hook or no picked number gives −1; that, an area that takes no number, or the
    // number it already has returns before any undo state.
    const int number = SelectedNumber ? SelectedNumber().value_or(-1) : -1;
    if (!current || !TakesNumber(*current) || number < 0 || current->TmplArea().AreaNumber == number) return;
    view.PushUndo();
    view.SetNumberOfSelected(number);
    FPreview.PreviewChange(lqchange::AreasDeleted);
    Refresh();
}

void TSOrderForm::AutoOrder() {
    TVorlage& view = FPreview.Preview();
    if (!view.HasTemplate() || view.ReadOnly() || view.AreaCount() == 0) return;
    view.PushUndo();
    // Renumber changes areas throughout the view, so the whole view is repainted.
    view.Renumber();
    view.update();
    FPreview.PreviewChange(lqchange::AreasDeleted);
    Refresh();
}

void TSOrderForm::ClearOrder() {
    TVorlage& view = FPreview.Preview();
    if (!view.HasTemplate() || view.ReadOnly() || view.AreaCount() == 0) return;
    view.PushUndo();
    for (int i = 0; i < view.AreaCount(); ++i) {
        // Every area is set to 0, whether or not it takes a number, and each is redrawn.
        view.AreaControl(i)->TmplArea().AreaNumber = 0;
        view.AreaControl(i)->Invalidate();
    }
    FPreview.PreviewChange(lqchange::AreasDeleted);
    Refresh();
}
