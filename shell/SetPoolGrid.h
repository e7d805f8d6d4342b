// TSetPoolGrid: the grid the set pool windows (templates, pages, image formats, texts) share.
// It owns no elements: the pool tells it how many it holds and paints each cell's own content
// through a callback; the grid lays the cells out, draws their common frame and fill, keeps the
// current cell and turns mouse and keys into the pool's actions.
#pragma once

#include <QAbstractScrollArea>

#include <functional>

class TLPreviewForm;
class TBereich;
struct TPoolStepLink;

class TSetPoolGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // IndexAt's answer outside every cell and CurrentIndex's with no current cell.
    static constexpr int kNoCell = -2;
    // The index of the extra first cell.
    static constexpr int kExtraCell = -1;

    explicit TSetPoolGrid(QWidget* parent = nullptr);

    // ---- what the pool tells the grid (each takes effect at the next Relayout)
    void SetCount(int elements) { FCount = elements < 0 ? 0 : elements; }
    int Count() const { return FCount; }
    // An extra first cell before the elements; it has index −1 and the elements move on by one.
    void SetExtraCell(bool on) { FExtra = on; }
    bool ExtraCell() const { return FExtra; }
    // In the pool bar the columns are 72 pixels wide and as many as fit; else the pool column
    // setting (1..5) divides the width.
    void SetInPoolBar(bool on) { FInPoolBar = on; }
    bool InPoolBar() const { return FInPoolBar; }
    void SetColumnSetting(int columns);

    // Recomputes column width, columns and rows, keeps the current cell on an element (else
    // cell (0, 0)), runs OnSelect for it and repaints.
    void Relayout();

    int ColumnWidth() const { return FColumnWidth; }
    int RowHeight() const { return FColumnWidth + 20; }
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    // Cells laid out: the elements (plus the extra cell), an empty pool counting 1.
    int CellCount() const;

    // ---- cells and indexes
    // The element index of cell (column, row): row × columns + column, one less with the extra
    // cell. May lie beyond the elements.
    int IndexOfCell(int column, int row) const;
    // The cell rectangle of an index (kExtraCell for the extra cell) in viewport coordinates.
    QRect CellRect(int index) const;
    // The index under a viewport point (which may hold no element), kNoCell outside the cells.
    int IndexAt(QPoint viewportPos) const;
    // An element, or the extra cell when there is one.
    bool HoldsElement(int index) const;
    int CurrentIndex() const { return FCurrent; }
    // Selects the cell when it holds an element (else the selection stays); then runs OnSelect
    // for the current cell either way. Answers whether the cell became current.
    bool SelectIndex(int index);

    // ---- what the pool supplies
    struct TCellPaint {
        int Index;           // element index, kExtraCell for the extra cell
        QRect Cell;          // the whole cell
        bool Selected;
        QColor Writing;      // white on the selection, black otherwise
        QColor Fill;
    };
    // Paints an element's (or the extra cell's) own content over the common frame and fill.
    std::function<void(QPainter&, const TCellPaint&)> PaintCell;
    // Paints the empty pool's one cell (frame and fill done); unset: the red cross over the
    // cell shrunk by EmptyInset with text 1020 centred over EmptyTextWidth pixels at the bottom.
    std::function<void(QPainter&, const TCellPaint&)> PaintEmpty;
    int EmptyInset = 8;
    int EmptyTextWidth = 56;
    // After every selection attempt, with the current cell (kNoCell when there is none).
    std::function<void(int index)> OnSelect;
    // The right button over `index` (kNoCell or an empty cell: elsewhere). A cell that holds an
    // element has been selected before. On press, or on release with RightOnRelease.
    std::function<void(int index, QPoint global)> OnRightButton;
    bool RightOnRelease = false;
    // A double click on a cell (it was selected by the first click of the pair).
    std::function<void(int index)> OnDoubleClick;
    // A left-button release that ended no drag.
    std::function<void(int index)> OnLeftRelease;
    // Enter (on press, or on release with EnterOnRelease) and Delete (on release).
    std::function<void()> OnEnter;
    bool EnterOnRelease = false;
    std::function<void()> OnDelete;
    // Moving with the left button held over a cell that holds an element, once per press.
    std::function<void(int index)> OnStartDrag;

    // The fonts of the cell labels: "Arial" 8 points.
    static QFont LabelFont();
    // The red cross over a square of the cell's width from the upper corners.
    static void DrawCross(QPainter& painter, const QRect& square);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBar();
    void PaintOne(QPainter& painter, int cellNo);

    int FCount = 0;
    bool FExtra = false;
    bool FInPoolBar = false;
    int FSetting = 5;
    int FColumnWidth = 72;
    int FColumns = 1;
    int FRows = 1;
    int FCurrent = kNoCell;
    bool FArmed = false;   // a left press that may still start a drag
    bool FDragged = false; // this press started one
};

// A drag out of a set pool grid onto the layout: while it runs, the layout preview's current
// area (when the preview is shown and has one) leaves the selection, and it is selected again
// when the drag ends. `run` performs the drag (QDrag::exec).
void RunSetPoolDrag(const TPoolStepLink& link, const std::function<void()>& run);
