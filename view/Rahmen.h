// The selector: the frame with eight handles that the layout view lays over the selected
// areas. From the pointer's position it decides whether a drag moves, resizes or turns the
// selection, shows the drag as a band on the overlay, snaps to the grid and, on release,
// writes the new geometry into the areas, with the cell arithmetic that grows image areas by
// whole cells, changes their cell size or the gaps between cells. A small focusable
// companion widget gives the selection the keyboard focus.
//
// Everything here works in view pixels. An area's band is its own (unturned) rectangle grown
// by 8 pixels; the handles sit on that rectangle grown by 4.
#pragma once

#include <QCursor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TBereich;
class TLQTemplateArea;
class TVorlage;

enum TDragStyle {
    dsMove,
    dsSize,
    dsSizeTopLeft,
    dsSizeTopRight,
    dsSizeBottomLeft,
    dsSizeBottomRight,
    dsSizeTop,
    dsSizeLeft,
    dsSizeBottom,
    dsSizeRight,
    dsRotate,
    dsNone,
};

// How a resize treats the cells of an image area.
enum TResizeMode { rmCounts = 1, rmScale = 2, rmGaps = 3 };

// Pixels between an area and the selector's edge, and the pointer's reach around a handle.
constexpr int kSelectorMargin = 8;
constexpr int kHandleReach = 8;
// A press turns into a drag once the pointer is more than this far from where it started,
// or once it has been held still this long.
constexpr int kDragThreshold = 5;
constexpr int kHoldMs = 800;
// No cell is made smaller than this by dragging (cm).
constexpr float kMinCellCm = 0.25f;

// The band of a drag or of the view's rubber band, drawn on top of everything as a dashed
// outline that stays visible on any background.
class TOverlay {
public:
    explicit TOverlay(TVorlage& view) : FView(view) {}
    bool RectMode = true;        // false: a line (emLine)
    QRect BandRect;              // the band now shown; empty: none
    int BandAngle = 0;
    // Shows `band` turned by `angle` (repainting what the old band covered); a band whose
    // left or top lies below −31999 only hides it. `items` are the rectangles drawn inside
    // the band (one per selected area, in view pixels); empty: one rectangle 8 pixels inside.
    void SetBand(const QRect& band, int angle, std::vector<QRect> items = {});
    void Hide() { SetBand(QRect(-32000, -32000, 0, 0), 0); }
    void Paint(QPainter& p) const;

private:
    // The shapes drawn for the current band.
    std::vector<QPolygon> Shapes() const;
    void InvalidateShapes() const;

    TVorlage& FView;
    std::vector<QRect> FItems;
};

// The zero-sized companion that takes the keyboard focus for the selection; it sits at the
// selector's centre. Arrow keys and Tab come to it too.
class TAreaFocusHandler : public QWidget {
public:
    explicit TAreaFocusHandler(TVorlage& view);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TVorlage& FView;
};

// The state of a drag of one area.
struct TDragAreaInfo {
    std::unique_ptr<TLQTemplateArea> Area;  // a private copy
    bool IsText = false;
    int FontSize = 0;
    double PixelsPerCmX = 0, PixelsPerCmY = 0;
    int ImagePixelWidth = 0;
    double GridX = 0, GridY = 0;  // grid step in pixels; 0: no snapping
    double Ratio = 0;             // width / height to keep; 0: free
    int Cols = 1, Rows = 1;
    bool IsImage = false;
    bool GeometryChanged = false;
    bool Pressed = false;
    QRect LastRect;  // the last accepted area rectangle, before a turned area is re-centred

    TDragAreaInfo();
    ~TDragAreaInfo();
};

// The frame, its hit zones, the common drag rules and the multi-area band.
class TSelector {
public:
    explicit TSelector(TVorlage& view);
    virtual ~TSelector();
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;

    QColor Color = Qt::black;   // of the handles
    bool Focused() const { return FFocused; }
    void SetFocused(bool focused);
    bool AreaDrag() const { return FAreaDrag; }
    TDragStyle DragStyle() const { return FDragStyle; }
    bool Moved() const { return FMoved; }
    int ResizeMode() const { return FResizeMode; }
    bool Visible() const { return FVisible; }
    // The selector's rectangle: the selected areas' boxes grown by 8.
    QRect Bounds() const { return FBounds; }
    virtual void SetBounds(const QRect& bounds);
    TOverlay& Overlay() { return FOverlay; }

    // ---- the drag ----
    virtual void BeginDrag(TDragStyle style, QPoint at, bool pressed, Qt::KeyboardModifiers keys);
    virtual void DragTo(QPoint at);
    virtual void EndDrag();
    virtual void CancelDrag();
    virtual QRect DragRect(QPoint at);
    virtual int DragAngle(QPoint at);

    // ---- the pointer, in view coordinates ----
    // The style a press at `at` would start, with the cursor that shows it.
    TDragStyle HitStyle(QPoint at, QCursor* cursor) const;
    // Answers true when the press is the selector's (a drag began or the click was passed to
    // an area or the page by the selector's own rules).
    bool MousePress(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint at);
    void MouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at);

    virtual void Paint(QPainter& p) const;
    // The rotate cursor (a turning arrow).
    static QCursor RotateCursor();

protected:
    // The handle points (top-left, top-right, bottom-left, bottom-right, top, left, bottom,
    // right), unturned, and the angle they are turned by about the selector's centre.
    virtual std::vector<QPoint> HandlePoints() const;
    virtual int HandleAngle() const { return 0; }
    virtual bool OnSelectedArea(QPoint at) const = 0;
    virtual bool InEditInterior(QPoint at) const = 0;
    virtual int ItemCount() const = 0;
    // Past the drag threshold (or held long enough)? Sets Moved once it is.
    bool CheckMoved(QPoint at);
    // The box the band of a drag starts from: the selected areas' rectangle grown by 8.
    virtual QRect StartBand() const;
    void Invalidate() const;
    bool Snapping() const { return FSnapping; }

    TVorlage& FView;
    bool FFocused = false;
    bool FVisible = false;
    bool FAreaDrag = false;
    TDragStyle FDragStyle = dsNone;
    QRect FBounds;
    QPoint FStart;
    QPoint FCurrent;
    QRect FBand;           // the last band computed
    QRect FStartBand;
    bool FMoved = false;
    bool FFromSelect = false;  // the press came from SelectAndDrag
    int FResizeMode = rmGaps;
    bool FSnapping = true;
    QTimer FHoldTimer;
    TOverlay FOverlay;
};

// The selector of the layout view.
class TLQSelector : public TSelector {
public:
    explicit TLQSelector(TVorlage& view);
    ~TLQSelector() override;

    // The selected areas in selection order.
    const std::vector<TBereich*>& Items() const { return FItems; }
    bool Attached() const { return !FItems.empty(); }
    bool IsSelected(const TBereich* area) const;

    // Selects `area` (after clearing the selection when `exclusive`); an area already
    // selected is not added twice. Null clears the selection. Change 10.
    void Select(TBereich* area, bool exclusive);
    // As Select; with `exclusive` a press at `at` follows, so that pressing on an unselected
    // area and dragging moves it in one gesture.
    void SelectAndDrag(TBereich* area, bool exclusive, QPoint at, Qt::KeyboardModifiers keys = {});
    void Deselect(TBereich* area);
    void Clear();
    // Bounds from the items, grown by 8; the focus handler follows.
    void Fit();
    void SetBounds(const QRect& bounds) override;
    // "(left x top) width x height" of the running drag in the display unit, and the stretch
    // factor of an image area being resized; empty while no drag runs.
    QString DragStatusText() const;
    // Moves (resizes from the bottom-right corner) the selection by whole pixels as a drag
    // would, with an undo step: the holder's move and size buttons and the arrow keys.
    void MoveBy(int dx, int dy, Qt::KeyboardModifiers keys = {});
    void SizeBy(int dx, int dy, Qt::KeyboardModifiers keys = {});

    void BeginDrag(TDragStyle style, QPoint at, bool pressed, Qt::KeyboardModifiers keys) override;
    void DragTo(QPoint at) override;
    void EndDrag() override;
    void CancelDrag() override;
    QRect DragRect(QPoint at) override;
    int DragAngle(QPoint at) override;
    void Paint(QPainter& p) const override;

    // The running drag's copy of the area (tests and status texts).
    const TDragAreaInfo* DragInfo() const { return FDrag.get(); }

protected:
    std::vector<QPoint> HandlePoints() const override;
    int HandleAngle() const override;
    bool OnSelectedArea(QPoint at) const override;
    bool InEditInterior(QPoint at) const override;
    int ItemCount() const override { return int(FItems.size()); }
    QRect StartBand() const override;

private:
    QRect SingleDragRect(QPoint at);
    QRect MultiDragRect(QPoint at);
    // The band of one area for a size style, before the cell rules.
    QRect SizedRect(const QRect& start, QPoint delta, TDragStyle style) const;
    // The cell rules of an image or text area; answers false when the band is refused.
    bool ApplyCellRules(QRect& r, const QRect& start, TDragStyle style);
    void FitTextBand(QRect& r, TDragStyle style);
    void EndSingleDrag();
    void EndMultiDrag();
    void EndCropDrag(TBereich& area);
    void KeyDrag(TDragStyle style, QPoint from, QPoint to, Qt::KeyboardModifiers keys);

    std::vector<TBereich*> FItems;
    std::unique_ptr<TDragAreaInfo> FDrag;
    QRect FBox;  // the selection box when a multi-area drag began
};
