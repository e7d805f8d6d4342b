// The start step (1) of the layout assistant: TSStartForm in the step slot ("Startmenü") and
// the welcome view TLStartForm in the layout slot. A new empty layout, a new layout from the
// template selected in the template pool, an opened layout; "Vorschau" shows the selected
// template in the layout preview before it is taken.
#pragma once

#include <functional>

#include "shell/StepForm.h"

class QCheckBox;
class TLQTemplate;

class TSStartForm : public TStepForm {
public:
    explicit TSStartForm(QWidget* parent = nullptr);

    QPushButton* NewBtn;           // "Neues Layout"
    QPushButton* NewFromTemplateBtn;  // "Neu von Vorlage"
    QPushButton* OpenBtn;          // "Layout öffnen"
    QCheckBox* PreviewBox;         // "Vorschau"
    QPushButton* SettingsBtn;      // "Einstellungen"
    QPushButton* EndBtn;           // "Ende"

    // The template selected in the template pool (its current folder tab and grid cell);
    // null when none is.
    std::function<const TLQTemplate*()> SelectedTemplate;
    std::function<void()> OnNewLayout;
    std::function<void(const TLQTemplate&)> OnTakeTemplate;
    std::function<void()> OnOpenLayout;
    // "Vorschau" ticked with a template selected: that template; else null (the welcome view
    // and an empty layout view).
    std::function<void(const TLQTemplate*)> OnPreview;
    std::function<void()> OnSettings;
    std::function<void()> OnEnd;

    // "Auswahl" and "Neu von Vorlage": the selected template as a new layout (none: nothing).
    void Take() override;
    // Shows or drops the preview of the selected template, as "Vorschau" says.
    void UpdatePreview();
    void Refresh() override;
    bool KeepsLayoutPreview() const override;
};

// The welcome view: the layout slot in the start step. It takes a template dragged from the
// template pool like "Auswahl" (while "Auswahl" is enabled); "Erste Schritte" opens the short
// introduction.
class TLStartForm : public QWidget {
public:
    explicit TLStartForm(QWidget* parent = nullptr);
    QPushButton* FirstStepsBtn;  // "Erste Schritte"
    // Whether a dragged template may be dropped, and the drop.
    std::function<bool()> AcceptsTemplate;
    std::function<void()> OnTemplateDropped;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
