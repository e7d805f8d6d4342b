/*
 * Puts a movable, resizable frame on a picture box and turns pointer drags into a new frame
 * rectangle. A press picks a zone from where it hits the frame. BeginDrag records the pointer and
 * the frame, each move recomputes a rectangle with BandFor and shows it on a TBand overlay on the
 * box, and the release hands that rectangle to SetFrame. StartAt begins such a drag while the
 * button is already down on the box, taking the box's pointer events through an event filter until
 * the release. A zero-sized TInFocusHandler on the box holds the keyboard focus for the handle and
 * reports keys and focus changes back to it.
 */
#include "view/ISHandle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "model/LQMeasures.h"

namespace {

// Shared by every handle and set only through SetHandlePen.
int gPenWidth = 1;
// While this stays invalid, a handle without its own Color is drawn with drawVisible.
QColor gPenColour;  // not set

// Draws `r` so that it shows on any picture: a white line under black dashes.
void drawVisible(QPainter& p, const QRect& r) {
    // The white solid pass goes first, so the gaps between the black dashes show white.
    for (const QPen& pen : {QPen(Qt::white, 0, Qt::SolidLine), QPen(Qt::black, 0, Qt::DashLine)}) {
        p.setPen(pen);
        p.drawRect(r);
    }
}

// The dashed band shown on the picture box while a frame is dragged; it lets the pointer through.
class TBand : public QWidget {
public:
    explicit TBand(QWidget* box) : QWidget(box) {
        // The band never takes the pointer, so the box keeps getting the moves of a drag begun by
        // StartAt.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    void Show(const QRect& band) {
        FBand = band;
        // The band widget covers the whole box, so the rectangle may lie anywhere on it. raise()
        // puts it above its siblings, the handle included.
        setGeometry(QRect(QPoint(0, 0), parentWidget()->size()));
        show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setBrush(Qt::NoBrush);
        // Same inset as the handle's own paintEvent, so the band's lines sit where the frame's
        // would.
        drawVisible(p, FBand.adjusted(2, 2, -3, -3));
    }

private:
    QRect FBand;
};

}  // namespace

// ---- TInFocusHandler ------------------------------------------------------------------------

TInFocusHandler::TInFocusHandler(TInStretchHandle& handle) : FHandle(handle) {
    setObjectName(QStringLiteral("Focus") + handle.objectName());
    setFocusPolicy(Qt::StrongFocus);
    // It is transparent to the pointer and zero-sized, so it never covers the picture and only
    // holds the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
}

void TInFocusHandler::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) OnKeyDown(event->key(), event->modifiers());
    // Keys are accepted even without OnKeyDown, so they never reach the box.
    event->accept();
}

void TInFocusHandler::focusInEvent(QFocusEvent*) { FHandle.SetFocused(true); }
void TInFocusHandler::focusOutEvent(QFocusEvent*) { FHandle.SetFocused(false); }

// ---- TInStretchHandle -----------------------------------------------------------------------

TInStretchHandle::TInStretchHandle(QWidget* parent) : QWidget(parent) {
    // The focus handler has no parent until Attach places it on the box.
    FFocus = new TInFocusHandler(*this);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    // With a parent, the handle attaches at once, so a window as parent throws here.
    if (parent) Attach(parent);
}

TInStretchHandle::~TInStretchHandle() {
    // Covers destruction in the middle of a StartAt drag, while the filter is still on the box.
    if (FBox) FBox->removeEventFilter(this);
    delete FBand;
    delete FFocus;
}

void TInStretchHandle::SetHandlePen(int width, const QColor& colour) {
    // Widths below 1 become 1, e.g. 0 or -3 give 1.
    gPenWidth = std::max(1, width);
    gPenColour = colour;
}

void TInStretchHandle::SetFocused(bool focused) {
    FFocused = focused;
    update();
}

void TInStretchHandle::Attach(QWidget* box) {
    // The check comes before any state change. Attaching to the current box again keeps its band
    // and state.
    if (!box || box->isWindow()) throw EInStretchHandle("Handles can not be attached to this component.");
    if (box == FBox) return;
    // Detaching from the previous box removes its filter and deletes its band before the new ones
    // are set up.
    Detach();
    FBox = box;
    setParent(box);
    FFocus->setParent(box);
    FFocus->show();
    FBand = new TBand(box);
}

void TInStretchHandle::Detach() {
    if (!FBox) return;
    FBox->removeEventFilter(this);
    delete FBand;
    // The handle and its focus handler leave the box. The drag flags are cleared so that no
    // half-done drag goes on after a later Attach.
    FFocus->setParent(nullptr);
    hide();
    setParent(nullptr);
    FBox = nullptr;
    FDragging = FFromStart = false;
}

void TInStretchHandle::SetFrame(const QRect& frame) {
    setGeometry(frame);
    // The focus handler follows the frame and stays at its centre.
    FFocus->move(frame.center());
    update();
}

void TInStretchHandle::StartAt(QWidget* box, double ratio, int x, int y) {
    StretchRatio = ratio;
    Attach(box);
    // With ratio 0.5 the first frame is 25 × 50. Without a ratio (0 or negative) it is 25 × 25.
    SetFrame(QRect(x, y, kMinSize, ratio > 0 ? Trunc(kMinSize / ratio) : kMinSize));
    show();
    raise();
    if (OnChange) OnChange(this);
    // The button is down on the box: its moves and its release now pull this frame open from
    // the bottom-right corner.
    FFromStart = true;
    FBox->installEventFilter(this);
    // The drag starts one pixel past the inclusive bottom-right corner, i.e. at the exclusive
    // right and bottom edges: a frame at (10, 10) starts the drag at (35, 35), so pointer moves
    // map straight onto those edges.
    BeginDrag(zBottomRight, geometry().bottomRight() + QPoint(1, 1));
}

TInStretchHandle::TZone TInStretchHandle::ZoneAt(QPoint p) const {
    if (!Sizable) return zMove;
    // The margins are kZone = 10 pixels: on a frame 100 wide, x < 10 is left and x >= 90 is right.
    // Corners are tested first, so they win over edges.
    const bool left = p.x() < kZone, right = p.x() >= width() - kZone;
    const bool top = p.y() < kZone, bottom = p.y() >= height() - kZone;
    if (top && left) return zTopLeft;
    if (top && right) return zTopRight;
    if (bottom && left) return zBottomLeft;
    if (bottom && right) return zBottomRight;
    if (top) return zTop;
    if (bottom) return zBottom;
    if (left) return zLeft;
    if (right) return zRight;
    return zMove;
}

// Opposite corners resize along the same diagonal and so share a cursor.
Qt::CursorShape TInStretchHandle::CursorOf(TZone zone) {
    switch (zone) {
    case zTopLeft: case zBottomRight: return Qt::SizeFDiagCursor;
    case zTopRight: case zBottomLeft: return Qt::SizeBDiagCursor;
    case zTop: case zBottom: return Qt::SizeVerCursor;
    case zLeft: case zRight: return Qt::SizeHorCursor;
    default: return Qt::SizeAllCursor;
    }
}

QRect TInStretchHandle::BandFor(QPoint inBox) const {
    // Every rectangle is computed from FStartFrame and the total movement d, so small moves cannot
    // build up an error.
    const QPoint d = inBox - FStart;
    const QRect s = FStartFrame;
    // The frame stays on the box, with 2 pixels to spare on every side.
    const int lo = -2, hiX = FBox->width() + 2, hiY = FBox->height() + 2;
    if (FZone == zMove) {
        QRect r = s.translated(d);
        // The std::max keeps the upper bound at least lo, because std::clamp needs lo <= hi. A
        // frame wider than the room is pinned at -2.
        r.moveLeft(std::clamp(r.x(), lo, std::max(lo, hiX - r.width())));
        r.moveTop(std::clamp(r.y(), lo, std::max(lo, hiY - r.height())));
        return r;
    }
    const bool moveLeft = FZone == zTopLeft || FZone == zBottomLeft || FZone == zLeft;
    const bool moveRight = FZone == zTopRight || FZone == zBottomRight || FZone == zRight;
    const bool moveTop = FZone == zTopLeft || FZone == zTopRight || FZone == zTop;
    const bool moveBottom = FZone == zBottomLeft || FZone == zBottomRight || FZone == zBottom;
    // right and bottom are exclusive edges.
    int left = s.x(), top = s.y(), right = s.x() + s.width(), bottom = s.y() + s.height();
    // A moved left or top edge stops kMinSize short of the opposite one, so the frame keeps at
    // least 25 pixels.
    if (moveLeft) left = std::clamp(left + d.x(), lo, right - kMinSize);
    if (moveRight) right = std::clamp(right + d.x(), left + kMinSize, std::max(left + kMinSize, hiX));
    if (moveTop) top = std::clamp(top + d.y(), lo, bottom - kMinSize);
    if (moveBottom) bottom = std::clamp(bottom + d.y(), top + kMinSize, std::max(top + kMinSize, hiY));
    int w = right - left, h = bottom - top;
    if (StretchRatio > 0) {
        // The dragged dimension decides; at a corner the larger of the two boxes wins.
        const bool horizontal = moveLeft || moveRight, vertical = moveTop || moveBottom;
        // Example with ratio 2: w 100 and h 80 at a corner give fromWidthH 50 (area 5000) and
        // fromHeightW 160 (area 12800), so w becomes 160 and h stays 80. A pure horizontal drag
        // with w 100 gives h 50.
        const int fromWidthH = Round(w / StretchRatio), fromHeightW = Round(h * StretchRatio);
        if (horizontal && (!vertical || w * fromWidthH >= fromHeightW * h)) h = fromWidthH;
        else w = fromHeightW;
        // Example with ratio 0.5: a width under 25 becomes 25 × 50.
        if (w < kMinSize) w = kMinSize, h = Round(kMinSize / StretchRatio);
        if (h < kMinSize) h = kMinSize, w = Round(kMinSize * StretchRatio);
        // Too large for the box: shrunk at the same ratio.
        const int roomX = moveLeft ? right - lo : hiX - left, roomY = moveTop ? bottom - lo : hiY - top;
        // fit is never above 1, so it only shrinks: room 120 across for 160 × 80 gives 0.75, i.e.
        // 120 × 60.
        const double fit = std::min({1.0, double(roomX) / w, double(roomY) / h});
        w = Round(w * fit);
        h = Round(h * fit);
        // After the shrink, the dragged left or top edge is set again from the fixed right or
        // bottom.
        if (moveLeft) left = right - w;
        if (moveTop) top = bottom - h;
    }
    return QRect(left, top, w, h);
}

void TInStretchHandle::BeginDrag(TZone zone, QPoint inBox) {
    FDragging = true;
    FZone = zone;
    FStart = inBox;
    // The band starts as the current frame, so a release without any move leaves the frame where
    // it was.
    FStartFrame = FBandRect = geometry();
}

void TInStretchHandle::DragTo(QPoint inBox) {
    if (!FDragging) return;
    FBandRect = BandFor(inBox);
    // FBand is only ever created as a TBand, in Attach.
    if (FBand) static_cast<TBand*>(FBand.data())->Show(FBandRect);
    if (OnChange) OnChange(this);
}

void TInStretchHandle::EndDrag() {
    if (!FDragging) return;
    FDragging = false;
    // Only StartAt installs the filter, so only its drags remove it.
    if (FFromStart && FBox) FBox->removeEventFilter(this);
    FFromStart = false;
    if (FBand) FBand->hide();
    // The last band becomes the frame.
    SetFrame(FBandRect);
    if (OnChange) OnChange(this);
}

void TInStretchHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setBrush(Qt::NoBrush);
    const QRect frame = rect().adjusted(2, 2, -3, -3);
    // The handle's own Color comes first, then the shared colour. Without either, the frame uses
    // drawVisible.
    const QColor colour = Color.isValid() ? Color : gPenColour;
    if (colour.isValid()) {
        p.setPen(QPen(colour, gPenWidth));
        p.drawRect(frame);
    } else {
        drawVisible(p, frame);
    }
    // The focus shows as a dotted rectangle 2 pixels inside the frame.
    if (FFocused) {
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawRect(frame.adjusted(2, 2, -2, -2));
    }
}

void TInStretchHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Focusing the focus handler calls SetFocused(true) through its focusInEvent.
    FFocus->setFocus(Qt::MouseFocusReason);
    // The zone is taken in handle coordinates and the start in box coordinates, the same as DragTo
    // and the event filter use.
    BeginDrag(ZoneAt(event->position().toPoint()), mapToParent(event->position().toPoint()));
}

void TInStretchHandle::mouseMoveEvent(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    // Mouse tracking is on, so without a drag the cursor follows the zone under the pointer.
    if (FDragging) DragTo(mapToParent(local));
    else setCursor(CursorOf(ZoneAt(local)));
}

void TInStretchHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FDragging) return;
    // The release position is applied first, so the last pixel moved counts.
    DragTo(mapToParent(event->position().toPoint()));
    EndDrag();
}

bool TInStretchHandle::eventFilter(QObject* watched, QEvent* event) {
    // Only the box's events during a StartAt drag are used. They are already in box coordinates.
    // Returning true keeps the box from handling them too.
    if (watched != FBox || !FFromStart) return false;
    if (event->type() == QEvent::MouseMove) {
        DragTo(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        DragTo(static_cast<QMouseEvent*>(event)->position().toPoint());
        EndDrag();
        return true;
    }
    return false;
}
