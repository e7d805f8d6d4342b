// TInStretchHandle: a frame with handles that marks a rectangle on a picture box (a child
// widget showing a picture), optionally with a fixed aspect ratio. The single-picture view and
// the image cutting tool use it. The frame is a widget of its own on the box; while it is
// dragged, the new frame is shown as a dashed band on the box and the handle takes it when
// the button is released.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <stdexcept>

class TInStretchHandle;

// Attaching a handle to something that is not a picture box inside a window.
class EInStretchHandle : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The zero-sized companion that takes the keyboard focus for a stretch handle.
class TInFocusHandler : public QWidget {
public:
    explicit TInFocusHandler(TInStretchHandle& handle);
    std::function<void(int key, Qt::KeyboardModifiers keys)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TInStretchHandle& FHandle;
};

class TInStretchHandle : public QWidget {
public:
    // Dragging never makes the frame smaller than this in either direction.
    static constexpr int kMinSize = 25;
    // Width of the margins that resize (corners and edges).
    static constexpr int kZone = 10;

    explicit TInStretchHandle(QWidget* parent = nullptr);
    ~TInStretchHandle() override;

    QColor Color;               // not set (invalid): the global handle colour, else black on white
    bool Sizable = true;        // false: the frame only moves
    double StretchRatio = 0;    // width / height kept while resizing; 0 = free
    std::function<void(TInStretchHandle*)> OnChange;  // the frame changed (also during a drag)

    // The frame's look for every handle: pen width (default 1) and colour (default: not set).
    static void SetHandlePen(int width, const QColor& colour);

    // True while the handle is attached to a picture box.
    bool Attached() const { return FBox != nullptr; }
    QWidget* Box() const { return FBox; }
    bool Focused() const { return FFocused; }
    void SetFocused(bool focused);
    // A drag of the frame is running.
    bool ImgDrag() const { return FDragging; }
    TInFocusHandler& FocusHandler() const { return *FFocus; }

    // Attaches to `box`; a window (a form) cannot take handles: EInStretchHandle.
    void Attach(QWidget* box);
    void Detach();
    // Starts a frame at (x, y) on `box` while the user's button is down there: 25 pixels wide
    // and 25 / ratio high (25 × 25 without a ratio), shown, OnChange; the user's drag then
    // pulls it open from its bottom-right corner.
    void StartAt(QWidget* box, double ratio, int x, int y);

    // The frame in the box's coordinates.
    QRect Frame() const { return geometry(); }
    void SetFrame(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TZone { zMove, zTopLeft, zTopRight, zBottomLeft, zBottomRight, zTop, zBottom, zLeft, zRight };
    TZone ZoneAt(QPoint local) const;
    static Qt::CursorShape CursorOf(TZone zone);
    void BeginDrag(TZone zone, QPoint inBox);
    void DragTo(QPoint inBox);
    void EndDrag();
    QRect BandFor(QPoint inBox) const;

    QWidget* FBox = nullptr;
    QPointer<QWidget> FBand;       // the dashed band on the box while dragging
    QPointer<TInFocusHandler> FFocus;
    bool FFocused = false;
    bool FDragging = false;
    bool FFromStart = false;       // the drag began with StartAt: the box's pointer events are ours
    TZone FZone = zMove;
    QPoint FStart;
    QRect FStartFrame;
    QRect FBandRect;
};
