// TPFramesForm: the pool of image formats (named picture sizes such as 10 × 13 cm). The area
// measures, crop and arrangement steps and the pool bar show it; its formats are dragged onto
// the layout or assigned to the current area, and kept as set files (.qfs).
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/PoolStepLink.h"

class QMenu;
class QToolButton;
class TSetPoolGrid;

class TPFramesForm : public QWidget {
    Q_OBJECT
public:
    // `defaultSetFile` (may be null) is the configuration's default format set file; loading a
    // set makes the loaded file the default.
    TPFramesForm(TPoolStepLink link, QString* defaultSetFile, QWidget* parent = nullptr);
    ~TPFramesForm() override;

    TLQFrameList& List() { return FList; }
    const TLQFrameList& List() const { return FList; }
    // The format of the current cell; null on the extra cell or with nothing selected.
    const TLQFrame* CurrentFormat() const;
    void Relayout();
    // The grid sits in the pool bar (72-pixel columns) rather than the pool window.
    void SetInPoolBar(bool inBar);
    TSetPoolGrid* Grid() const { return FGrid; }
    QToolButton* Button(const char* name) const;
    QMenu* PoolPopUp() const { return FPopUp; }
    QMenu* PoolPopup2() const { return FPopup2; }
    // The largest format side in cm, at least 10: it scales every cell's outline.
    float LargestSide() const { return FLargest; }

    // ---- commands
    void AddFormat();     // AddBtn
    void EditFormat();    // EditBtn
    void DeleteFormat();  // DelBtn, the Delete key
    void TurnFormats();   // TurnBtn
    void LoadSet();       // LoadBtn
    void SaveSet();       // SaveBtn
    void TakeFormat();    // "&Auswählen", Enter, a double click: the shown step's "Auswahl"
    // Assigns the current format to the layout (steps 6 and 20): to the current area, or, when
    // there is none or the pool itself asks, to a new area of the format's size.
    void PoolFrameTakeBtnClick(QObject* sender);

    // The format a drag from the grid carries.
    std::optional<TLQFrame> DraggedFrame() const { return FDragged; }
    // Step 7: the crop format of the single-picture view, when it holds one, takes a copy of
    // the selected format. Unset: left out.
    std::function<void(const TLQFrame&)> SetCropFormat;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int Step() const;
    void CellSelected(int index);
    void PaintFormat(QPainter& painter, const QRect& cell, int index);
    void StartDrag(int index);
    void RightButton(int index, QPoint global);
    void Focus();

    TPoolStepLink FLink;
    QString* FDefaultSetFile;
    TLQFrameList FList;
    int FCurrent = -1;  // index of the current format, -1 none
    float FLargest = 10;
    bool FInPoolBar = false;
    std::optional<TLQFrame> FDragged;
    QWidget* FPoolPanel = nullptr;
    QWidget* FBtnPanel = nullptr;
    TSetPoolGrid* FGrid = nullptr;
    QMenu* FPopUp = nullptr;
    QMenu* FPopup2 = nullptr;
};
