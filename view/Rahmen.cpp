// The selector's frame, hit zones, pointer handling and painting, the overlay band and the
// focus handler. The drag arithmetic of TLQSelector is in RahmenDrag.cpp.
#include "view/Rahmen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>

#include "model/LQHelpers.h"
#include "model/LQTmpl.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"

namespace {

QPen dashed(const QColor& colour, Qt::PenStyle style) {
    // A cosmetic pen is one device pixel wide whatever the painter's transform.
    QPen pen(colour, 0, style);
    pen.setCosmetic(true);
    return pen;
}

// Draws `shape` so that it shows on any background: a white line under black dashes.
void drawBandShape(QPainter& p, const QPolygon& shape) {
    // Two points draw an open line; three or more draw a closed outline.
    const bool closed = shape.size() > 2;
    for (const QPen& pen : {dashed(Qt::white, Qt::SolidLine), dashed(Qt::black, Qt::DashLine)}) {
        p.setPen(pen);
        if (closed) p.drawPolygon(shape);
        else p.drawPolyline(shape);
    }
}

QPolygon rectPolygon(const QRect& r) {
    // The outline of r's pixels: right and bottom are exclusive.
    return QPolygon({r.topLeft(), QPoint(r.x() + r.width() - 1, r.y()), QPoint(r.x() + r.width() - 1, r.y() + r.height() - 1),
                     QPoint(r.x(), r.y() + r.height() - 1)});
}

// The strips a rectangle's outline covers, so that a moving band repaints only its edges.
QRegion outlineRegion(const QPolygon& shape) {
    // The bounding box is grown by 2 pixels so the whole pen is covered.
    const QRect box = shape.boundingRect().adjusted(-2, -2, 2, 2);
    const bool axisAligned = shape.size() == 4 && shape[0].y() == shape[1].y() && shape[1].x() == shape[2].x() &&
                             shape[2].y() == shape[3].y() && shape[3].x() == shape[0].x();
    // Turned or non-rectangular shapes, and boxes under 12 pixels, repaint their whole box.
    if (!axisAligned || box.width() < 12 || box.height() < 12) return QRegion(box);
    QRegion region(box);
    // The result is a ring 4 pixels wide: a 100 × 100 box loses its inner 92 × 92.
    return region.subtracted(QRegion(box.adjusted(4, 4, -4, -4)));
}

// The handle cursors by how far they point: north-south, northwest-southeast, west-east,
// northeast-southwest.
constexpr Qt::CursorShape kTurnCycle[] = {Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor};

}  // namespace

// ---- TOverlay -------------------------------------------------------------------------------

void TOverlay::SetBand(const QRect& band, int angle, std::vector<QRect> items) {
    // The old outlines are invalidated before the change and the new ones after it, so both get
    // repainted.
    InvalidateShapes();
    // A band whose x or y is below -31999 clears the band and its items. The old outline has
    // already been invalidated above.
    if (band.x() < -31999 || band.y() < -31999) {
        BandRect = QRect();
        FItems.clear();
        return;
    }
    BandRect = band;
    BandAngle = angle;
    FItems = std::move(items);
    InvalidateShapes();
}

std::vector<QPolygon> TOverlay::Shapes() const {
    std::vector<QPolygon> shapes;
    if (BandRect.isNull()) return shapes;
    const QRect inner = DeflateBy(BandRect, kSelectorMargin);
    if (!RectMode) {
        // A line from where the band started to where the pointer is.
        shapes.push_back(QPolygon({inner.topLeft(), inner.topLeft() + QPoint(inner.width(), inner.height())}));
        return shapes;
    }
    // When items are given, their rectangles are drawn instead of the band.
    if (!FItems.empty()) {
        for (const QRect& item : FItems) shapes.push_back(rectPolygon(item));
        return shapes;
    }
    if (BandAngle != 0) {
        const std::array<QPoint, 4> corners = RotatedCorners(inner, BandAngle, false);
        shapes.push_back(QPolygon({corners[0], corners[1], corners[2], corners[3]}));
    } else {
        // Normalizing keeps a band dragged up or left at a positive size.
        shapes.push_back(rectPolygon(inner.normalized()));
    }
    return shapes;
}

void TOverlay::InvalidateShapes() const {
    QRegion region;
    for (const QPolygon& shape : Shapes()) region += outlineRegion(shape);
    if (!region.isEmpty()) FView.update(region);
}

void TOverlay::Paint(QPainter& p) const {
    const std::vector<QPolygon> shapes = Shapes();
    if (shapes.empty()) return;
    p.save();
    // save and restore leave the caller's painter state as it was.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    for (const QPolygon& shape : shapes) drawBandShape(p, shape);
    p.restore();
}

// ---- TAreaFocusHandler ----------------------------------------------------------------------

TAreaFocusHandler::TAreaFocusHandler(TVorlage& view) : QWidget(&view), FView(view) {
    setObjectName(QStringLiteral("AreaFocusHandler"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
}

bool TAreaFocusHandler::event(QEvent* event) {
    // Tab and Backtab belong to the selection while it has the focus, as the arrows do.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TAreaFocusHandler::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    // OnKeyDown runs first. SelectionKey runs only if OnKeyDown leaves handled false.
    if (FView.OnKeyDown) FView.OnKeyDown(&FView, event->key(), event->modifiers(), handled);
    if (!handled) FView.SelectionKey(event->key(), event->modifiers());
    event->accept();
}

void TAreaFocusHandler::focusInEvent(QFocusEvent*) { FView.Selector().SetFocused(true); }
void TAreaFocusHandler::focusOutEvent(QFocusEvent*) { FView.Selector().SetFocused(false); }

// ---- TSelector ------------------------------------------------------------------------------

TSelector::TSelector(TVorlage& view) : FView(view), FOverlay(view) {
    FHoldTimer.setSingleShot(true);
    // The timer fires once, kHoldMs after BeginDrag starts it.
    FHoldTimer.setInterval(kHoldMs);
    // Held still long enough, a press may make corrections below the drag threshold.
    QObject::connect(&FHoldTimer, &QTimer::timeout, [this] {
        // When no drag is running, the timeout does nothing. Otherwise setting FMoved makes DragTo
        // show the band even within the threshold.
        if (!FAreaDrag) return;
        FMoved = true;
        DragTo(FCurrent);
    });
}

TSelector::~TSelector() = default;

void TSelector::SetFocused(bool focused) {
    if (FFocused == focused) return;
    FFocused = focused;
    Invalidate();
}

void TSelector::SetBounds(const QRect& bounds) {
    // The old and new bounds are both invalidated, so both get repainted.
    Invalidate();
    FBounds = bounds;
    Invalidate();
}

void TSelector::Invalidate() const {
    // The rectangle is grown by one pixel on each side. Nothing is invalidated while the selector
    // is hidden.
    if (FVisible) FView.InvalidateRect(FBounds.adjusted(-1, -1, 1, 1));
}

QRect TSelector::StartBand() const { return FBounds; }

std::vector<QPoint> TSelector::HandlePoints() const {
    // The four corners come first (top-left, top-right, bottom-left, bottom-right), then the
    // middles of the top, left, bottom and right edges. HitStyle's kStyles and kBaseCursor follow
    // this order, and points[0] and points[3] give the centre.
    const QRect r = DeflateBy(FBounds, kSelectorMargin - 4);
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    return {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
            QPoint(midX, top), QPoint(left, midY), QPoint(midX, bottom), QPoint(right, midY)};
}

QCursor TSelector::RotateCursor() {
    // A ring with an arrow head: drawn once.
    static const QCursor cursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
            p.setPen(QPen(colour, width));
            // Qt angles are in sixteenths of a degree: the ring starts at 60 degrees and spans
            // 300, leaving a gap for the arrow head. The hotspot is the pixmap's centre.
            p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 300 * 16);
        }
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(21, 2), QPointF(28, 8), QPointF(19, 11)}));
        return QCursor(pixmap, 16, 16);
    }();
    return cursor;
}

TDragStyle TSelector::HitStyle(QPoint at, QCursor* cursor) const {
    if (cursor) *cursor = QCursor(Qt::ArrowCursor);
    if (!FVisible) return dsNone;
    TDragStyle style = dsNone;
    if (OnSelectedArea(at)) {
        style = dsMove;
        if (cursor) *cursor = QCursor(Qt::SizeAllCursor);
        // In edit mode, the interior of a selected area gives no drag style, so the click goes to
        // the area.
        if (FView.EditMode() == emEdit && InEditInterior(at)) {
            style = dsNone;
            if (cursor) *cursor = QCursor(Qt::ArrowCursor);
        }
    }
    // The handles of a turned area turn with it: the pointer is turned back instead.
    const int angle = HandleAngle();
    const std::vector<QPoint> points = HandlePoints();
    const QPoint centre = (points[0] + points[3]) / 2;
    // The pointer is turned back by -angle around the centre, so it can be compared with the
    // unturned handle points.
    const QPoint p = angle != 0 ? RotatePoint(at, centre, -angle) : at;
    static constexpr TDragStyle kStyles[] = {dsSizeTopLeft, dsSizeTopRight, dsSizeBottomLeft, dsSizeBottomRight,
                                             dsSizeTop,     dsSizeLeft,     dsSizeBottom,     dsSizeRight};
    static constexpr int kBaseCursor[] = {1, 3, 3, 1, 0, 2, 0, 2};
    int handle = -1;
    // Later handles win where reaches overlap, so on a small area the mid-edge handles take
    // precedence over the corners.
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - points[std::size_t(i)].x()) <= kHandleReach && std::abs(p.y() - points[std::size_t(i)].y()) <= kHandleReach)
            handle = i;
    if (handle < 0) return style;
    if (FView.EditMode() == emRotate) {
        if (cursor) *cursor = RotateCursor();
        return dsRotate;
    }
    // One step of the cursor cycle per 45 degrees the area is turned.
    const int a = ((angle % 180) + 180) % 180;
    const int steps = a <= 22 || a >= 158 ? 0 : a <= 67 ? 1 : a <= 112 ? 2 : 3;
    if (cursor) *cursor = QCursor(kTurnCycle[(kBaseCursor[handle] + steps) % 4]);
    return kStyles[handle];
}

bool TSelector::MousePress(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    if (button != Qt::LeftButton) return false;
    const TDragStyle style = HitStyle(at, nullptr);
    if (style == dsMove || style == dsNone) {
        // The topmost area under the pointer decides: a selected one is dragged, another one
        // takes the click itself, and without one the click belongs to the page.
        TBereich* top = FView.AreaAt(at);
        auto& selector = FView.Selector();
        if (!top) {
            FView.PageMouseDown(button, keys, at);
            return true;
        }
        if (!selector.IsSelected(top) || style == dsNone) {
            top->MouseDown(button, keys, at);
            return true;
        }
    }
    // The focus handler takes the focus before the drag, so the arrows and Tab then act on the
    // selection.
    FView.FocusHandler().setFocus(Qt::MouseFocusReason);
    BeginDrag(style, at, true, keys);
    return true;
}

void TSelector::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint at) {
    if (FAreaDrag) {
        DragTo(at);
        return;
    }
    QCursor cursor;
    FDragStyle = HitStyle(at, &cursor);
    FView.setCursor(cursor);
}

void TSelector::MouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    if (button != Qt::LeftButton || !FAreaDrag) return;
    FHoldTimer.stop();
    if (FMoved || FFromSelect) {
        // The edit is recorded before anything of it is written.
        if (DragRect(at) != FStartBand || DragAngle(at) != HandleAngle()) FView.PushUndo();
    }
    // FMoved is saved here because EndDrag clears it through CancelDrag.
    const bool moved = FMoved;
    DragTo(at);
    EndDrag();
    // A Shift-click without any move deselects the area under the pointer.
    if ((keys & Qt::ShiftModifier) && !moved) {
        if (TBereich* area = FView.AreaAt(at)) FView.Selector().Deselect(area);
    }
}

void TSelector::BeginDrag(TDragStyle style, QPoint at, bool, Qt::KeyboardModifiers keys) {
    // Holding Shift at the press turns snapping off for the whole drag.
    FSnapping = !(keys & Qt::ShiftModifier);
    FAreaDrag = true;
    FDragStyle = style;
    FStart = FCurrent = at;
    FMoved = false;
    FStartBand = FBand = StartBand();
    FHoldTimer.start();
}

void TSelector::DragTo(QPoint at) {
    FCurrent = at;
    FBand = DragRect(at);
    // Until the pointer has moved, only FBand is tracked; the overlay and the change notice wait.
    if (FMoved) {
        FOverlay.SetBand(FBand, DragAngle(at));
        FView.Change(lqchange::Dragging);
    }
}

void TSelector::EndDrag() {
    // A click without a move leaves the bounds as they were.
    if (FMoved) SetBounds(FBand);
    CancelDrag();
}

void TSelector::CancelDrag() {
    FHoldTimer.stop();
    FAreaDrag = false;
    FMoved = false;
    FFromSelect = false;
    FOverlay.Hide();
}

bool TSelector::CheckMoved(QPoint at) {
    // Movement counts only past kDragThreshold on either axis. Once set, FMoved stays true until
    // CancelDrag.
    if (!FMoved && std::abs(at.x() - FStart.x()) <= kDragThreshold && std::abs(at.y() - FStart.y()) <= kDragThreshold)
        return false;
    FMoved = true;
    return true;
}

QRect TSelector::DragRect(QPoint at) {
    // The start band is returned unchanged; CheckMoved only updates FMoved.
    CheckMoved(at);
    return FStartBand;
}

int TSelector::DragAngle(QPoint) { return 0; }

void TSelector::Paint(QPainter& p) const {
    if (!FVisible) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int angle = HandleAngle();
    const std::vector<QPoint> points = HandlePoints();
    const QPoint centre = (points[0] + points[3]) / 2;
    // A selection of more than one item also gets a dotted rectangle around the group.
    if (ItemCount() > 1) {
        p.setBrush(Qt::NoBrush);
        p.setPen(dashed(Qt::black, Qt::DotLine));
        p.drawRect(DeflateBy(FBounds, kSelectorMargin - 4).adjusted(0, 0, -1, -1));
    }
    // Filled squares in the handle colour, rimmed in white so that they show on a dark page.
    p.setPen(dashed(Qt::white, Qt::SolidLine));
    for (const QPoint& point : points) {
        // The handles turn with the area around the centre.
        const QPoint at = angle != 0 ? RotatePoint(point, centre, angle) : point;
        const QRect square(at - QPoint(4, 4), QSize(8, 8));
        p.fillRect(square, Color);
        p.setBrush(Qt::NoBrush);
        // The rim lies one pixel outside the 8 × 8 square on every side.
        p.drawRect(square.adjusted(-1, -1, 0, 0));
    }
    p.restore();
}
