// TLQFontDlg: the font of a text area or preset with its background colour. The dialog works
// on its own copy; the caller applies the result only when Execute answers true.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "model/LQSets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class TLQFontDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLQFontDlg(QWidget* parent = nullptr);
    // `backColor`: the platform's RGB value, negative for no background.
    bool Execute(const TLQFont& font, std::int32_t backColor);
    const TLQFont& Font() const { return FFont; }
    std::int32_t BackColor() const { return FBack; }

private:
    void ShowState();    // the controls from the working state
    void ShowSample();   // the sample and swatches from the working state
    void TakeSize();
    void ChooseFontColor();
    void ChooseBackColor();

    TLQFont FFont;
    std::int32_t FBack = -1;
    std::int32_t FSwatchBack = 0xFFFFFF;  // the background swatch's colour
    bool FShowing = false;
    QComboBox* FName;
    QSpinBox* FSize;
    QLabel* FFontSwatch;
    QLabel* FBackSwatch;
    QCheckBox* FTransparent;
    QLabel* FSample;
    QCheckBox* FBold;
    QCheckBox* FItalic;
    QCheckBox* FUnderline;
    QCheckBox* FStrikeOut;
};
