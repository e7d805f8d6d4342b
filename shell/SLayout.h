// The layout step (3) of the layout assistant, TSLayoutForm ("Bilder zuweisen und
// vervielfältigen"): the current pool image into the current image area (with the cut menu
// when the shapes differ), a new image area of the image's size, more or fewer columns and
// rows of repeated frames, the selection or the background made larger or smaller.
#pragma once

#include <QSizeF>

#include <functional>

#include "model/LQImage.h"
#include "shell/StepForm.h"

class QAction;
class QMenu;
class TBereich;
class TLPreviewForm;
class TLQTemplateArea;

class TSLayoutForm : public TStepForm {
public:
    explicit TSLayoutForm(TLPreviewForm& preview, QWidget* parent = nullptr);

    QPushButton* NewBtn;      // "Neu"
    QPushButton* DeleteBtn;   // "Löschen"
    QPushButton* LeftBtn;     // one column less
    QPushButton* RightBtn;    // one column more
    QPushButton* UpBtn;       // one row less
    QPushButton* DownBtn;     // one row more
    QPushButton* GrowBtn;     // "größer"
    QPushButton* ShrinkBtn;   // "kleiner"
    QPushButton* StartBtn;    // "Start"
    QPushButton* DoneBtn;     // "Fertig"
    QMenu* CutPopup;
    QAction* AutoCutItem;     // "Bild automatisch zuschneiden"
    QAction* ManualCutItem;   // "Bild manuell zuschneiden"
    QAction* StretchItem;     // "Bild strecken"
    QAction* KeepSizeItem;    // "Bildgröße bleibt erhalten"

    // The image pool: its current image (null: none) and whether it holds any.
    std::function<TLQImage*()> CurrentPoolImage;
    std::function<bool()> PoolHasImages;
    // Opens `image` in the crop step with a crop frame of `frameCm` (the area's frame size).
    std::function<void(TLQImageRef image, QSizeF frameCm)> ManualCut;

    void Take() override;                 // "Auswahl"
    void NewArea();                       // "Neu"
    void ColumnsRows(int dx, int dy);     // the arrows: columns ±1, rows ±1
    void Resize(int grow);                // "größer" (+1), "kleiner" (−1)
    // The cut menu for `image` going into `area`, dropped down at `global`.
    void OpenCutMenu(TBereich& area, TLQImageRef image, QPoint global, bool autoDefault);
    void Refresh() override;

    // Whether `columns` repeated frames of `area` fit into `pageWidth`:
    // (frame width + gap) × columns + left − gap ≤ page width. Likewise rows.
    static bool ColumnsFit(const TLQTemplateArea& area, int columns, double pageWidth);
    static bool RowsFit(const TLQTemplateArea& area, int rows, double pageHeight);

private:
    void AssignWithCut(int choice);
    TBereich* LiveArea(TBereich* area) const;

    TLPreviewForm& FPreview;
    TBereich* FCutArea = nullptr;  // the area the open cut menu is for
    TLQImageRef FCutImage;
    double FSizeStep = 1;          // "größer"/"kleiner": pixels per repeat
};
