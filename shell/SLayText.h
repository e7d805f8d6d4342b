// The text step (19) of the layout assistant, TSLayTextForm ("Text bearbeiten und
// zuweisen"): a new text area, a text preset from the text pool into the current area, and the
// current text area's lines, font and alignment edited in the form.
#pragma once

#include <QPointer>

#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/StepForm.h"

class QPlainTextEdit;
class TBereich;
class TLPreviewForm;

class TSLayTextForm : public TStepForm {
public:
    explicit TSLayTextForm(TLPreviewForm& preview, QWidget* parent = nullptr);

    QPlainTextEdit* TextEdit;  // the text field
    QPushButton* NewBtn;       // "Neu"
    QPushButton* DeleteBtn;    // "Löschen"
    QPushButton* FontBtn;      // "Schriftart"
    QPushButton* LeftBtn;
    QPushButton* CenterBtn;
    QPushButton* RightBtn;
    QPushButton* StartBtn;     // "Start"
    QPushButton* DoneBtn;      // "Fertig"

    // The text preset selected in the text pool (none: nothing to take).
    std::function<std::optional<TLQText>()> SelectedText;
    // The font dialog over the working font and background colour; true when confirmed.
    std::function<bool(TLQFont& font, std::int32_t& backColor)> FontDialog;

    void NewTextArea();
    void Take() override;
    // Sets the alignment (0 left, 2 centre, 1 right) and applies it.
    void Align(std::uint8_t alignment);
    void Refresh() override;

private:
    void TextTyped();
    void ApplyToArea(TBereich& area);

    TLPreviewForm& FPreview;
    TLQFont FFont;
    std::uint8_t FAlignment = 0;
    std::int32_t FBackColor = -1;
    bool FWriting = false;  // the field is being filled from the area
};
