// The order step (8) of the layout assistant, TSOrderForm ("Reihenfolge der Bildbereiche
// festlegen"): the order numbers of the areas, in which the image areas take pictures one after
// another. Numbers come from the order pool (dragged onto an area, or "Auswahl" for the current
// area); "Automatisch ordnen" numbers the empty image areas in reading order, "Ordnung
// löschen" takes every number away.
#pragma once

#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/StepForm.h"

class TBereich;
class TLPreviewForm;

class TSOrderForm : public TStepForm {
public:
    explicit TSOrderForm(TLPreviewForm& preview, QWidget* parent = nullptr);

    QPushButton* AutoBtn;    // "Automatisch ordnen"
    QPushButton* ClearBtn;   // "Ordnung löschen"
    QPushButton* NewBtn;     // "Neu"
    QPushButton* DeleteBtn;  // "Löschen"
    QPushButton* DoneBtn;    // "Fertig"
    QPushButton* StartBtn;   // "Start"

    // The order pool's current number, and the numbers it is to offer (0 to `highest`).
    std::function<std::optional<int>()> SelectedNumber;
    std::function<void(int highest)> OfferNumbers;
    // The frame pool's selected format, for "Neu" (none: disabled).
    std::function<std::optional<TLQFrame>()> SelectedFrame;

    // Whether `area` can take an order number: an image area, or a text area whose text names
    // an image ("<" followed by the image word).
    static bool TakesNumber(const TBereich& area);
    // "Auswahl": the pool's number into the current area.
    void Take() override;
    void AutoOrder();
    void ClearOrder();
    void Refresh() override;
    void StepShown() override;

private:
    TLPreviewForm& FPreview;
};
