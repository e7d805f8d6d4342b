// TPTextForm: the pool of text presets. The text step and the pool bar show it; a preset is
// dragged onto the layout or taken by the text step, a new one is made from the current
// area's text, and the pool is kept as set files (.qxs).
#pragma once

#include <QWidget>

#include <optional>

#include "model/LQSets.h"
#include "shell/PoolStepLink.h"

class QAbstractButton;
class QMenu;
class QToolButton;
class TSetPoolGrid;

class TPTextForm : public QWidget {
    Q_OBJECT
public:
    // `defaultSetFile` (may be null) is the configuration's default text set file; loading a set
    // makes the loaded file the default.
    TPTextForm(TPoolStepLink link, QString* defaultSetFile, QWidget* parent = nullptr);
    ~TPTextForm() override;

    TLQTextList& List() { return FList; }
    const TLQTextList& List() const { return FList; }
    // The text in the current cell, null when there is none.
    const TLQText* CurrentText() const;
    int CurrentIndex() const;
    void Relayout();
    void SetInPoolBar(bool inBar);
    // Enables the buttons by the selection and the layout's current area; the layout's changes
    // of its current area call it.
    void UpdateButtons();
    TSetPoolGrid* Grid() const { return FGrid; }
    QToolButton* Button(const char* name) const;
    QMenu* PoolTextPopUp() const { return FPopUp; }
    QMenu* PoolTextPopup2() const { return FPopup2; }

    // ---- commands
    void AddText();     // AddBtn, "Als Textvorlage &speichern": needs a current area
    void RenameText();  // EditBtn
    void DeleteText();  // DelBtn, the Delete key
    void LoadSet();     // LoadBtn
    void SaveSet();     // SaveBtn
    void TakeText();    // "&Auswählen", Enter: the text step's "Auswahl" when enabled

    // The text a drag from the grid carries.
    std::optional<TLQText> DraggedText() const { return FDragged; }

    // The fitted box of a text in a cell's square (the text measured at 16 pixels in its own
    // font, `lineHeight` per line), and the font height that fills it.
    static QRect FitTextBox(const TLQText& text, const QRect& square, int lineHeight, int* fontHeight = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int Step() const;
    QAbstractButton* StepTake() const;
    void PaintText(QPainter& painter, const QRect& cell, int index);
    void PaintEmpty(QPainter& painter, const QRect& cell);
    void RightButton(int index, QPoint global);
    void LeftRelease(int index);
    void StartDrag(int index);

    TPoolStepLink FLink;
    QString* FDefaultSetFile;
    TLQTextList FList;
    bool FInPoolBar = false;
    bool FDoubleClick = false;
    std::optional<TLQText> FDragged;
    QWidget* FPoolPanel = nullptr;
    QWidget* FBtnPanel = nullptr;
    TSetPoolGrid* FGrid = nullptr;
    QMenu* FPopUp = nullptr;
    QMenu* FPopup2 = nullptr;
};
