// The print step (4) of the layout assistant, TSPrintForm ("Seite drucken und /oder Layout
// speichern"): print the layout, save it, back to placing images, or start anew. The print
// settings window is in the pool slot meanwhile.
#pragma once

#include <functional>

#include "shell/StepForm.h"

class TSPrintForm : public TStepForm {
public:
    explicit TSPrintForm(QWidget* parent = nullptr);

    QPushButton* PrintBtn;     // "Drucken"
    QPushButton* SaveBtn;      // "Layout speichern"
    QPushButton* BackBtn;      // "Zurück"
    QPushButton* StartBtn;     // "Start"
    QPushButton* SettingsBtn;  // "Einstellungen"

    std::function<void()> OnPrint;
    std::function<void()> OnSave;
    std::function<void()> OnSettings;
    // Whether there is a layout to print and save.
    std::function<bool()> HasLayout;
    // The current printer's name for the print button's hint (empty: none chosen).
    std::function<QString()> PrinterName;

    void Refresh() override;
};
