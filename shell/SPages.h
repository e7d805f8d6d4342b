// The page step (2) of the layout assistant, TSPagesForm ("Drucker und Seitengröße
// auswählen"): the page format chosen in the page pool becomes the layout's page; areas that
// would fall off the page are pulled onto it or deleted, as the user answers.
#pragma once

#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/StepForm.h"

class TLPreviewForm;

class TSPagesForm : public TStepForm {
public:
    explicit TSPagesForm(TLPreviewForm& preview, QWidget* parent = nullptr);

    QPushButton* LayoutBtn;   // "Layout"
    QPushButton* ManualBtn;   // "Größe manuell"
    QPushButton* PrinterBtn;  // "Drucker einrichten"
    QPushButton* BackBtn;     // "Zurück"

    // The page format chosen in the page pool (none: the layout keeps its page).
    std::function<std::optional<TLQPage>()> SelectedPage;
    std::function<void()> OnPrinterSetup;

    // Applies `page` to the layout, after the question when areas would fall off it. False
    // when the user cancelled (nothing changed).
    bool ApplyPage(const TLQPage& page);
    // "Größe manuell": the page edit dialog with "Other" and the current printer's paper size
    // (an A4 sheet when the printer does not answer); confirmed, the page is applied as by
    // "Layout", and the step stays.
    void ManualSize();
    void Take() override;
    void Refresh() override;

private:
    TLPreviewForm& FPreview;
};
