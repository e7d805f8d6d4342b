// TLQSelector: the selection of the layout view and the arithmetic of its drags. A drag of one
// area works on a private copy of the area (TDragAreaInfo) and writes it back on release;
// image areas grow by whole cells (edge handles), change their cell size (corners) or, with
// Ctrl+Shift, the gaps between cells. Pixels per centimetre are the view's exact scale, so
// that a band snapped to a 0.5 cm grid lands on 0.5 cm and a cell size read from a band is
// the size shown.
#include <QCursor>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

// The range tests depend on the order of TDragStyle: the four corner styles follow one another
// from dsSizeTopLeft to dsSizeBottomRight, and the four edge styles from dsSizeTop to dsSizeRight.
// Reordering the enum changes what these helpers answer.
bool isCorner(TDragStyle s) { return s >= dsSizeTopLeft && s <= dsSizeBottomRight; }
bool isEdge(TDragStyle s) { return s >= dsSizeTop && s <= dsSizeRight; }
// dsSize counts as a size style without being a corner or an edge, so it passes isSize but fails
// every movesLeft, movesTop, changesWidth and changesHeight test.
bool isSize(TDragStyle s) { return isCorner(s) || isEdge(s) || s == dsSize; }
bool movesLeft(TDragStyle s) { return s == dsSizeTopLeft || s == dsSizeBottomLeft || s == dsSizeLeft; }
bool movesTop(TDragStyle s) { return s == dsSizeTopLeft || s == dsSizeTopRight || s == dsSizeTop; }
bool changesWidth(TDragStyle s) { return isCorner(s) || s == dsSizeLeft || s == dsSizeRight; }
bool changesHeight(TDragStyle s) { return isCorner(s) || s == dsSizeTop || s == dsSizeBottom; }

// These give one past the last pixel (x + width), unlike QRect::right(), which is x + width − 1.
// All edge arithmetic below uses this form, so a rectangle rebuilt as QRect(left, top, right −
// left, bottom − top) keeps its size.
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }

// Degrees counter-clockwise, y pointing up, of `p` seen from `centre`.
double bearing(QPoint p, QPoint centre) {
    // Screen y grows downwards, so the y difference is taken as centre minus point to count
    // counter-clockwise. A point straight above the centre gives atan2(positive, 0), which is 90
    // degrees.
    return std::atan2(double(centre.y() - p.y()), double(p.x() - centre.x())) * 180 / std::numbers::pi;
}

// Starts from a null QRect, which QRect::united ignores, so an empty list yields a null box. With
// `areaRects` false it unites the items' Bounds, otherwise their AreaRect.
QRect unionOf(const std::vector<TBereich*>& items, bool areaRects) {
    QRect box;
    for (const TBereich* item : items) box = box.united(areaRects ? item->AreaRect() : item->Bounds());
    return box;
}

}  // namespace

// Defined out of line, so the unique_ptr to TLQTemplateArea is destroyed where that type is
// complete; the header only forward-declares it.
TDragAreaInfo::TDragAreaInfo() = default;
TDragAreaInfo::~TDragAreaInfo() = default;

TLQSelector::TLQSelector(TVorlage& view) : TSelector(view) {}
TLQSelector::~TLQSelector() = default;

// Items are compared by pointer identity, with a linear search over the selection.
bool TLQSelector::IsSelected(const TBereich* area) const { return std::find(FItems.begin(), FItems.end(), area) != FItems.end(); }

// ---- Selecting ------------------------------------------------------------------------------

void TLQSelector::Select(TBereich* area, bool exclusive) {
    // A null area means "select nothing", the same as Clear.
    if (!area) {
        Clear();
        return;
    }
    if (exclusive && !FItems.empty()) {
        // The old frame is invalidated while FBounds still describes it, before the items that
        // define it are dropped.
        Invalidate();
        FItems.clear();
    }
    // Selecting an area twice would make it two items (and delete it twice).
    if (!IsSelected(area)) FItems.push_back(area);
    // Fit must run before the Selection change is announced, so listeners read the new bounds.
    FVisible = true;
    Fit();
    FOverlay.Hide();
    FView.Change(lqchange::Selection);
    // Focus moves to the companion only when both the view and the companion are visible.
    if (FView.isVisible() && FView.FocusHandler().isVisible()) FView.FocusHandler().setFocus(Qt::OtherFocusReason);
    const QPoint pointer = FView.mapFromGlobal(QCursor::pos());
    // A buttonless move at the pointer's present spot updates the hover cursor for the new frame.
    // It is skipped during a drag so that it does not feed the running drag.
    if (FView.rect().contains(pointer) && !FAreaDrag) MouseMove(Qt::NoButton, Qt::NoModifier, pointer);
}

void TLQSelector::SelectAndDrag(TBereich* area, bool exclusive, QPoint at, Qt::KeyboardModifiers keys) {
    Select(area, exclusive);
    // Adding to the selection (not exclusive) or clearing it never starts a drag.
    if (!area || !exclusive) return;
    // Pressing on an unselected area and dragging moves it in one gesture.
    const TDragStyle style = HitStyle(at, nullptr);
    if (style == dsNone) return;
    // Marks the drag as begun here, not by a press on the frame itself.
    FFromSelect = true;
    BeginDrag(style, at, true, keys);
}

void TLQSelector::Deselect(TBereich* area) {
    // As in Select, null clears the whole selection.
    if (!area) {
        Clear();
        return;
    }
    const auto it = std::find(FItems.begin(), FItems.end(), area);
    if (it == FItems.end()) return;
    Invalidate();
    FItems.erase(it);
    // When the last item goes, the frame is only hidden; otherwise it is refitted around the
    // remaining items.
    if (FItems.empty()) FVisible = false;
    else Fit();
    FView.Change(lqchange::Selection);
}

void TLQSelector::Clear() {
    // Returns early on an empty selection, so no Selection change is reported for it.
    if (!Attached()) return;
    // The running drag is cancelled first, because it refers to the items about to be dropped.
    CancelDrag();
    FDrag.reset();
    Invalidate();
    FItems.clear();
    FVisible = false;
    FView.Change(lqchange::Selection);
}

void TLQSelector::Fit() {
    if (FItems.empty()) {
        Invalidate();
        FVisible = false;
        return;
    }
    // The base SetBounds is called directly. The override would push the bounds into a single area
    // and call Fit again, which would loop.
    TSelector::SetBounds(InflateBy(unionOf(FItems, false), kSelectorMargin));
    FVisible = true;
    // The zero-sized focus companion follows the frame's centre.
    FView.FocusHandler().move(FBounds.center());
    Invalidate();
}

void TLQSelector::SetBounds(const QRect& bounds) {
    // With zero or several items only the frame changes.
    if (FItems.size() != 1) {
        TSelector::SetBounds(bounds);
        return;
    }
    // With exactly one item the area itself takes the new bounds, less the margin. Fit then
    // rebuilds the frame from the area.
    FItems.front()->SetBounds(DeflateBy(bounds, kSelectorMargin));
    Fit();
}

QRect TLQSelector::StartBand() const {
    // A single item starts from its AreaRect, its own unturned rectangle, rather than from the
    // frame. So a turned area's drag begins in the area's own axes.
    if (FItems.size() == 1) return InflateBy(FItems.front()->AreaRect(), kSelectorMargin);
    return FBounds;
}

std::vector<QPoint> TLQSelector::HandlePoints() const {
    if (FItems.size() != 1) return TSelector::HandlePoints();
    // Handles sit halfway into the margin, on the area rectangle grown by 4. The order is TL, TR,
    // BL, BR, T, L, B, R; SizeBy relies on indices 0 and 3 being opposite corners. Midpoints round
    // down through integer division.
    const QRect r = InflateBy(FItems.front()->AreaRect(), 4);
    const int left = r.x(), top = r.y(), right = rightOf(r), bottom = bottomOf(r);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    return {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
            QPoint(midX, top), QPoint(left, midY), QPoint(midX, bottom), QPoint(right, midY)};
}

// Only a lone area turns the handles. Several areas share an unturned frame.
int TLQSelector::HandleAngle() const { return FItems.size() == 1 ? FItems.front()->TmplArea().Angle : 0; }

bool TLQSelector::OnSelectedArea(QPoint at) const {
    return std::any_of(FItems.begin(), FItems.end(), [at](const TBereich* item) { return item->HitTest(at); });
}

// The pointer is turned back by the area's angle about the area's centre, so the test runs in the
// area's own frame. Shrinking by 4 leaves out the strip where the handles sit. For a 100×50 area
// at (0,0), the interior is (4,4) 92×42.
bool TLQSelector::InEditInterior(QPoint at) const {
    return std::any_of(FItems.begin(), FItems.end(), [at](const TBereich* item) {
        const QRect r = item->AreaRect();
        const int angle = item->TmplArea().Angle;
        const QPoint p = angle != 0 ? RotatePoint(at, r.center(), -angle) : at;
        return DeflateBy(r, 4).contains(p);
    });
}

void TLQSelector::Paint(QPainter& p) const {
    TSelector::Paint(p);
    // The base draws frame and handles. Per-area outlines appear only when two or more areas are
    // selected.
    if (!FVisible || FItems.size() < 2) return;
    // Every item outlined, the last one selected in dash-dot.
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const TBereich* item : FItems) {
        // Shrinking by one pixel keeps the outline on the last row and column inside the bounds.
        // The solid white pen under the dashed black one keeps it visible on light and dark
        // backgrounds.
        const QRect r = item->Bounds().adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 0));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 0, item == FItems.back() ? Qt::DashDotLine : Qt::DashLine));
        p.drawRect(r);
    }
    p.restore();
}

// ---- Beginning a drag -----------------------------------------------------------------------

void TLQSelector::BeginDrag(TDragStyle style, QPoint at, bool pressed, Qt::KeyboardModifiers keys) {
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    // Ctrl without Shift calls neither the base BeginDrag nor the drag setup below. The press goes
    // to OnMouseDown only when exactly one area is selected and a handler is set.
    if (ctrl && !shift) {
        // Ctrl alone starts no drag: the holder decides what the press means.
        if (FItems.size() == 1 && FView.OnMouseDown) FView.OnMouseDown(&FView, FItems.front(), Qt::LeftButton, keys, at);
        return;
    }
    TSelector::BeginDrag(style, at, pressed, keys);
    // Ctrl+Shift resizes the gaps, an edge handle changes the cell counts, and every other style
    // scales the cells. For example, a corner without keys gives rmScale. Text areas are forced to
    // rmScale further down.
    FResizeMode = ctrl && shift ? rmGaps : isEdge(style) ? rmCounts : rmScale;
    // The selection box at the press; DragTo places each area inside the band relative to it.
    FBox = unionOf(FItems, false);
    // A multi-area drag keeps FDrag empty, which sends DragRect to MultiDragRect.
    FDrag.reset();
    if (FItems.size() != 1) return;

    TBereich& control = *FItems.front();
    const TLQTemplateArea& area = control.TmplArea();
    auto d = std::make_unique<TDragAreaInfo>();
    // The drag edits only this copy, built on the same Template and filled from the live area
    // through AssignSharing. The live area changes only in EndSingleDrag.
    d->Area = std::make_unique<TLQTemplateArea>(area.Template);
    d->Area->AssignSharing(area);
    // The scale is captured at the press, and the whole drag computes with it.
    d->PixelsPerCmX = FView.PixelsPerCmX();
    d->PixelsPerCmY = FView.PixelsPerCmY();
    d->ImagePixelWidth = control.HasImage() ? control.ImagePixelSize().width() : 0;
    // Snapping needs a shown grid, snapping switched on and two positive grid steps. Steps in cm
    // become pixels; for example 0.5 cm at 40 px/cm snaps every 20 px.
    const bool grid = FView.ShowGrid() && Snapping() && FView.GridWidth() > 0 && FView.GridHeight() > 0;
    d->GridX = grid ? d->PixelsPerCmX * FView.GridWidth() : 0;
    d->GridY = grid ? d->PixelsPerCmY * FView.GridHeight() : 0;
    d->IsImage = control.IsImageArea();
    // An area that is both image and text is handled as an image.
    d->IsText = control.IsTextArea() && !d->IsImage;
    d->FontSize = area.Text.Font.Size;
    // Counts are at least 1, so the cell arithmetic never divides by zero columns or rows.
    d->Cols = std::max(1, area.Cols);
    d->Rows = std::max(1, area.Rows);
    if (d->IsImage) {
        // For images the kept ratio is that of one cell, not of the whole area.
        d->Ratio = double(area.CellWidth) / area.CellHeight;
    } else {
        d->Cols = d->Rows = 1;
        // Other areas count as one cell. Their ratio is the whole area's, or 0 (free) when the
        // height is zero, which ApplyCellRules then treats as 1.
        d->Ratio = area.Height > 0 ? double(area.Width) / area.Height : 0;
        if (d->IsText) {
            // Text never snaps and always scales, whatever mode was chosen above.
            d->GridX = d->GridY = 0;
            FResizeMode = rmScale;
        }
    }
    d->Pressed = pressed;
    // A band that the cell rules refuse falls back to this rectangle.
    d->LastRect = control.AreaRect();
    FDrag = std::move(d);
    // In edit mode an area with an image announces the coming image change before the drag runs.
    if (FView.EditMode() == emEdit && control.HasImage()) FView.Change(lqchange::ImageAboutToChange);
}

// ---- The band -------------------------------------------------------------------------------

QRect TLQSelector::DragRect(QPoint at) {
    // The single-area arithmetic needs the drag copy; without it even one area takes the
    // multi-area path.
    if (FItems.size() == 1 && FDrag) return SingleDragRect(at);
    return MultiDragRect(at);
}

// Only the edges named by the style move by `delta`. Each moved edge is snapped to the grid on its
// own, in absolute view pixels. The result can have a negative width when an edge passes the
// opposite one.
QRect TLQSelector::SizedRect(const QRect& start, QPoint delta, TDragStyle style) const {
    const TDragAreaInfo& d = *FDrag;
    // With GridX 20 and an edge at 47, 47/20 = 2.35 rounds to 2, and the edge lands on 40.
    const auto snapX = [&](int v) { return d.GridX > 0 ? Round(Round(v / d.GridX) * d.GridX) : v; };
    const auto snapY = [&](int v) { return d.GridY > 0 ? Round(Round(v / d.GridY) * d.GridY) : v; };
    int left = start.x(), top = start.y(), right = rightOf(start), bottom = bottomOf(start);
    switch (style) {
    case dsSizeTopLeft:
        // Corner handles keep left and top at or above 0, but their right and bottom edges are not
        // limited.
        left = std::max(0, snapX(left + delta.x()));
        top = std::max(0, snapY(top + delta.y()));
        break;
    case dsSizeTopRight:
        right = snapX(right + delta.x());
        top = std::max(0, snapY(top + delta.y()));
        break;
    case dsSizeBottomLeft:
        left = std::max(0, snapX(left + delta.x()));
        bottom = snapY(bottom + delta.y());
        break;
    case dsSizeBottomRight:
        right = snapX(right + delta.x());
        bottom = snapY(bottom + delta.y());
        break;
    case dsSizeTop: top = snapY(top + delta.y()); break;
    case dsSizeLeft: left = snapX(left + delta.x()); break;
    // Edge handles for bottom and right are held inside the view's size; top and left edges are
    // not clamped.
    case dsSizeBottom: bottom = std::min(FView.height(), snapY(bottom + delta.y())); break;
    case dsSizeRight: right = std::min(FView.width(), snapX(right + delta.x())); break;
    default: break;
    }
    return QRect(left, top, right - left, bottom - top);
}

bool TLQSelector::ApplyCellRules(QRect& r, const QRect& start, TDragStyle style) {
    TDragAreaInfo& d = *FDrag;
    TLQTemplateArea& a = *d.Area;
    const double ppx = d.PixelsPerCmX, ppy = d.PixelsPerCmY;
    // Without a scale the band is refused, and the caller restores the last accepted rectangle.
    if (ppx <= 0 || ppy <= 0) return false;
    // Gaps count only for image areas; text is treated as a single cell without gaps.
    const double gapX = d.IsImage ? a.GapX : 0, gapY = d.IsImage ? a.GapY : 0;
    const int vw = FView.width(), vh = FView.height();

    if (FResizeMode == rmGaps) {
        // Cells and counts stay; the band's size decides the gaps.
        if (changesWidth(style)) {
            // Example: 3 columns of 4 cm at 25 px/cm with a 350 px band give (14 − 12)/2 = 1 cm. A
            // single column gives −1, so the width stays at the start's.
            const double gap = d.Cols >= 2 ? (r.width() / ppx - d.Cols * double(a.CellWidth)) / (d.Cols - 1) : -1;
            // The new gap goes into the copy; EndSingleDrag copies it into the live area.
            if (gap >= 0) a.GapX = float(gap);
            else r = QRect(start.x(), r.y(), start.width(), r.height());
        }
        if (changesHeight(style)) {
            const double gap = d.Rows >= 2 ? (r.height() / ppy - d.Rows * double(a.CellHeight)) / (d.Rows - 1) : -1;
            if (gap >= 0) a.GapY = float(gap);
            else r = QRect(r.x(), start.y(), r.width(), start.height());
        }
        return true;
    }

    if (FResizeMode == rmCounts) {
        // An edge adds or takes whole cells: any growth beyond the present cells is one more.
        if (style == dsSizeLeft || style == dsSizeRight) {
            // Example: cells of 4 cm, gap 1 cm, 10 px/cm, band 110 px: (11 + 1)/5 = 2.4 truncates
            // to 2, plus 1, giving 3 columns.
            const int cols = Trunc((r.width() / ppx + gapX) / (gapX + a.CellWidth)) + 1;
            // The width is rebuilt from the count: each cell plus its gap, less the one trailing
            // gap. Three columns give 10 × (5 × 3 − 1) = 140 px.
            const int w = Trunc(ppx * ((double(a.CellWidth) + gapX) * cols - gapX));
            // The right handle keeps the left edge; the left handle keeps the right edge.
            QRect n(style == dsSizeRight ? r.x() : rightOf(r) - w, r.y(), w, r.height());
            // With FitToPage, a band that would leave the view keeps the last accepted horizontal
            // extent, and the column count stays.
            if (FView.FitToPage && (n.x() < 0 || rightOf(n) > vw)) n = QRect(d.LastRect.x(), r.y(), d.LastRect.width(), r.height());
            else d.Cols = std::max(1, cols);
            r = n;
        } else if (style == dsSizeTop || style == dsSizeBottom) {
            // The same count arithmetic as for columns, applied to rows with the cell height and
            // GapY.
            const int rows = Trunc((r.height() / ppy + gapY) / (gapY + a.CellHeight)) + 1;
            const int h = Trunc(ppy * ((double(a.CellHeight) + gapY) * rows - gapY));
            QRect n(r.x(), style == dsSizeBottom ? r.y() : bottomOf(r) - h, r.width(), h);
            // With FitToPage, a band that would leave the view keeps the last accepted vertical
            // extent, and the row count stays.
            if (FView.FitToPage && (n.y() < 0 || bottomOf(n) > vh)) n = QRect(r.x(), d.LastRect.y(), r.width(), d.LastRect.height());
            else d.Rows = std::max(1, rows);
            r = n;
        }
        return true;
    }

    // Scale: the dragged dimension sets the cell size, the other follows the kept ratio.
    const double ratio = d.Ratio > 0 ? d.Ratio : 1;
    const int cols = d.Cols, rows = d.Rows;
    const auto widthDriven = [&](double& cw, double& ch, int& w, int& h) {
        // Band pixels plus one gap, divided by the columns, give one cell plus its gap; then the
        // gap is taken off. With ppx 10, gap 1, width 140 and 3 columns: (10 + 140)/3 = 50 px = 5
        // cm, less 1, gives 4 cm.
        cw = ((ppx * gapX + r.width()) / cols) / ppx - gapX;
        ch = cw / ratio;
        w = r.width();
        h = Round(ppy * ((ch + gapY) * rows - gapY));
    };
    double cw = 0, ch = 0;
    int w = 0, h = 0;
    bool fromHeight = style == dsSizeTop || style == dsSizeBottom;
    if (!fromHeight) {
        widthDriven(cw, ch, w, h);
        // A corner pulled further down (or up) than the width implies follows the height.
        if (isCorner(style) && r.height() > h) fromHeight = true;
    }
    if (fromHeight) {
        ch = ((ppy * gapY + r.height()) / rows) / ppy - gapY;
        cw = ch * ratio;
        h = r.height();
        w = Round(ppx * ((cw + gapX) * cols - gapX));
    }
    // Image cells below kMinCellCm refuse the band; other areas are refused only for negative
    // sizes.
    if (d.IsImage ? (cw < kMinCellCm || ch < kMinCellCm) : (cw < 0 || ch < 0)) return false;
    int x = r.x(), y = r.y();
    // Edge handles keep the opposite edge and stay centred on the other axis. Corners keep the
    // opposite corner.
    if (style == dsSizeLeft || style == dsSizeRight) {
        x = style == dsSizeLeft ? rightOf(start) - w : start.x();
        y = start.center().y() - h / 2;
    } else if (style == dsSizeTop || style == dsSizeBottom) {
        x = start.center().x() - w / 2;
        y = style == dsSizeTop ? bottomOf(start) - h : start.y();
    } else {
        // A corner: the opposite corner stays.
        x = movesLeft(style) ? rightOf(start) - w : start.x();
        y = movesTop(style) ? bottomOf(start) - h : start.y();
    }
    const QRect n(x, y, w, h);
    // With FitToPage, an image band leaving the view is refused as a whole.
    if (d.IsImage && FView.FitToPage && (n.x() < 0 || n.y() < 0 || rightOf(n) > vw || bottomOf(n) > vh)) return false;
    // Only images store a cell size; other areas take just the rectangle.
    if (d.IsImage) {
        a.CellWidth = float(cw);
        a.CellHeight = float(ch);
    }
    r = n;
    return true;
}

void TLQSelector::FitTextBand(QRect& r, TDragStyle style) {
    TDragAreaInfo& d = *FDrag;
    TLQTemplateArea& a = *d.Area;
    const int lines = std::max<qsizetype>(1, a.Text.Lines.size());
    // The font follows the band's height; the band then takes the text's own size.
    d.FontSize = std::max(1, Round(((r.height() + 1.0) / lines) * 72 / (d.PixelsPerCmY * kCmPerInch)));
    // A temporary copy is measured, so the drag copy's font stays untouched; d.FontSize carries
    // the size to the release.
    TLQTemplateArea sized(a.Template);
    sized.AssignSharing(a);
    sized.Text.Font.Size = d.FontSize;
    const QSize size = TBereich::MeasureTextOf(sized, FView);
    int x = r.x();
    // Left handles keep the right edge, top and bottom handles keep the centre, and top handles
    // keep the bottom edge.
    if (movesLeft(style)) x = rightOf(r) - size.width();
    else if (style == dsSizeTop || style == dsSizeBottom) x = r.center().x() - size.width() / 2;
    const int y = movesTop(style) ? bottomOf(r) - size.height() : r.y();
    r = QRect(QPoint(x, y), size);
}

QRect TLQSelector::SingleDragRect(QPoint at) {
    // Below the threshold the band stays where the drag began.
    if (!CheckMoved(at)) return FStartBand;
    TDragAreaInfo& d = *FDrag;
    const TDragStyle style = FDragStyle;
    // For a single area the start band is its unturned AreaRect grown by the margin, so this is
    // that rectangle again.
    const QRect start = DeflateBy(FStartBand, kSelectorMargin);
    const int angle = FItems.front()->TmplArea().Angle;
    const QPoint centre = start.center();
    // A turned area is dragged in its own frame: the points are turned back first.
    const bool turned = angle != 0 && style != dsRotate;
    const QPoint p = turned ? RotatePoint(at, centre, -angle) : at;
    // Both points are turned back, so `delta` runs along the area's own axes. A rotate drag is
    // never turned back; DragAngle handles it.
    const QPoint p0 = turned ? RotatePoint(FStart, centre, -angle) : FStart;
    const QPoint delta = p - p0;
    const int vw = FView.width(), vh = FView.height();

    QRect r = start;
    if (style == dsMove) {
        r.translate(delta);
        // Page clamping applies only to unturned areas. Text may overhang the right and bottom
        // edges but never the left or top.
        if (FView.FitToPage && angle == 0) {
            if (!d.IsText) {
                if (rightOf(r) > vw) r.moveLeft(vw - r.width());
                if (bottomOf(r) > vh) r.moveTop(vh - r.height());
            }
            if (r.x() < 0) r.moveLeft(0);
            if (r.y() < 0) r.moveTop(0);
        }
        // The top-left corner is snapped after the clamp.
        if (d.GridX > 0) r.moveLeft(Round(Round(r.x() / d.GridX) * d.GridX));
        if (d.GridY > 0) r.moveTop(Round(Round(r.y() / d.GridY) * d.GridY));
    } else if (isSize(style)) {
        r = SizedRect(start, delta, style);
    }
    if (style != dsRotate) {
        // At least 12 pixels of the area stay inside the view.
        if (rightOf(r) < 12) r.moveLeft(12 - r.width());
        if (bottomOf(r) < 12) r.moveTop(12 - r.height());
        if (r.x() > vw - 12) r.moveLeft(vw - 12);
        if (r.y() > vh - 12) r.moveTop(vh - 12);
    }
    // A refused band falls back to the last accepted rectangle, so the band stands still rather
    // than jumping.
    if (isSize(style) && (d.IsImage || d.IsText) && !ApplyCellRules(r, start, style)) r = d.LastRect;
    // Plain areas are normalised: an edge dragged past the opposite one flips the rectangle
    // instead of leaving a negative size.
    if (isSize(style) && !d.IsImage && !d.IsText) r = r.normalized();
    // Stored in the area's own frame, before the re-centring below.
    d.LastRect = r;
    if (turned) {
        // Back on the screen: the new centre turned about the old one.
        r.moveCenter(RotatePoint(r.center(), centre, angle));
    }
    // Text finally takes its measured size in place of the band's.
    if (d.IsText && isSize(style)) FitTextBand(r, style);
    d.GeometryChanged = true;
    return InflateBy(r, kSelectorMargin);
}

QRect TLQSelector::MultiDragRect(QPoint at) {
    // Several areas move and scale in plain view coordinates, with no turning, snapping or page
    // limits.
    if (!CheckMoved(at)) return FStartBand;
    const QRect box = DeflateBy(FStartBand, kSelectorMargin);
    const int dx = at.x() - FStart.x(), dy = at.y() - FStart.y();
    const TDragStyle style = FDragStyle;
    int left = box.x(), top = box.y(), right = rightOf(box), bottom = bottomOf(box);
    if (style == dsMove) {
        left += dx, right += dx, top += dy, bottom += dy;
    } else if (isSize(style)) {
        if (changesWidth(style)) (movesLeft(style) ? left : right) += dx;
        if (changesHeight(style)) (movesTop(style) ? top : bottom) += dy;
        // At least 5 × 5 pixels, and the box keeps its proportions.
        if (right - left < 5) (movesLeft(style) ? left = right - 5 : right = left + 5);
        if (bottom - top < 5) (movesTop(style) ? top = bottom - 5 : bottom = top + 5);
        // Proportions are kept. Top and bottom handles set the width from the height around the
        // old centre; every other size style sets the height from the width. A 200×100 box pulled
        // to 300 wide becomes 150 high, centred on its old middle.
        if (box.width() > 0 && box.height() > 0) {
            const double ratio = double(box.width()) / box.height();
            if (style == dsSizeTop || style == dsSizeBottom) {
                const int w = std::max(5, Round((bottom - top) * ratio));
                left = box.center().x() - w / 2;
                right = left + w;
            } else {
                const int h = std::max(5, Round((right - left) / ratio));
                if (style == dsSizeLeft || style == dsSizeRight) top = box.center().y() - h / 2, bottom = top + h;
                else if (movesTop(style)) top = bottom - h;
                else bottom = top + h;
            }
        }
    }
    return InflateBy(QRect(left, top, right - left, bottom - top), kSelectorMargin);
}

int TLQSelector::DragAngle(QPoint at) {
    // Several areas show no turn.
    if (FItems.size() != 1) return 0;
    const int own = FItems.front()->TmplArea().Angle;
    // Outside a moved rotate drag, the area's present angle is answered.
    if (FDragStyle != dsRotate || !FMoved || !FAreaDrag) return own;
    const QPoint centre = FItems.front()->AreaRect().center();
    // The turn since the press, between −180 and 180 degrees.
    const double turn = std::remainder(bearing(at, centre) - bearing(FStart, centre), 360.0);
    // The sum can leave 0…360; EndSingleDrag takes off one turn above 360.
    return own + Round(turn);
}

void TLQSelector::DragTo(QPoint at) {
    FCurrent = at;
    // The band is computed even below the threshold, which also lets CheckMoved set FMoved. The
    // overlay shows only once moved.
    FBand = DragRect(at);
    if (!FMoved) return;
    std::vector<QRect> items;
    // Each area keeps its place inside the box, scaled into the band. With the box at x 100 and
    // 200 wide, an area at x 150 and 50 wide goes into a band at x 300 and 400 wide as x 400 and
    // 100 wide.
    if (FItems.size() > 1 && FBox.width() > 0 && FBox.height() > 0) {
        // Every area placed in the band as it lies in the selection box.
        const QRect band = DeflateBy(FBand, kSelectorMargin);
        for (const TBereich* item : FItems) {
            const QRect r = item->Bounds();
            items.emplace_back(band.x() + Round(double(r.x() - FBox.x()) / FBox.width() * band.width()),
                               band.y() + Round(double(r.y() - FBox.y()) / FBox.height() * band.height()),
                               Round(double(band.width()) * r.width() / FBox.width()),
                               Round(double(band.height()) * r.height() / FBox.height()));
        }
    }
    FOverlay.SetBand(FBand, DragAngle(at), std::move(items));
    FView.Change(lqchange::Dragging);
}

// ---- Ending a drag --------------------------------------------------------------------------

void TLQSelector::CancelDrag() {
    TSelector::CancelDrag();
    // The drag copy goes too, so no later band computes from a stale copy.
    FDrag.reset();
}

void TLQSelector::EndDrag() {
    if (!FAreaDrag) return;
    // A press released below the threshold is a click: the drag is dropped and nothing is written.
    if (!FMoved) {
        CancelDrag();
        return;
    }
    if (FItems.size() == 1 && FDrag) EndSingleDrag();
    else EndMultiDrag();
}

void TLQSelector::EndCropDrag(TBereich& control) {
    TLQTemplateArea& a = control.TmplArea();
    const QSize image = control.ImagePixelSize();
    const QRect area = control.AreaRect();
    const QRect band = FBand;
    // The crop is in image pixels; a width or height of 0 or less means the whole picture.
    if (area.width() > 0 && area.height() > 0 && !image.isEmpty()) {
        // The band is the frame moved or resized over the picture: the crop follows it.
        TLQCrop crop = a.Crop;
        if (crop.Width <= 0) crop.Width = image.width();
        if (crop.Height <= 0) crop.Height = image.height();
        // The area's offset inside the band's inner rectangle (the band less the margin) shifts
        // the crop in picture pixels. With a crop 1000 px wide, an area 200 px wide at x 100 and a
        // band at x 72: 100 − 72 − 8 = 20, so Left drops by 100.
        crop.Left -= Round(crop.Width * double(area.x() - band.x() - kSelectorMargin) / area.width());
        crop.Top -= Round(crop.Height * double(area.y() - band.y() - kSelectorMargin) / area.height());
        // The crop's width scales with the band's inner width. An inner width of 240 against 200
        // makes 1000 become 1200, which the clamp below cuts to the picture's width.
        crop.Width = Round(crop.Width / double(area.width()) * (band.width() - 2 * kSelectorMargin));
        crop.Height = Round(crop.Height / double(area.height()) * (band.height() - 2 * kSelectorMargin));
        // Kept inside the picture, at least one pixel.
        crop.Width = std::clamp(crop.Width, 1, image.width());
        crop.Height = std::clamp(crop.Height, 1, image.height());
        // Left and Top are clamped after the sizes, so the crop ends inside the picture.
        crop.Left = std::clamp(crop.Left, 0, image.width() - crop.Width);
        crop.Top = std::clamp(crop.Top, 0, image.height() - crop.Height);
        a.Crop = crop;
        control.DropScaledImage();
    }
    // The area's own rectangle is left as it was; only the crop changes.
    CancelDrag();
    FDragStyle = dsMove;
    control.Invalidate();
    Fit();
    FView.Change(lqchange::CropChanged);
}

void TLQSelector::EndSingleDrag() {
    TBereich& control = *FItems.front();
    TLQTemplateArea& a = control.TmplArea();
    if (FView.EditMode() == emEdit && control.IsImageArea() && control.HasImage()) {
        EndCropDrag(control);
        return;
    }
    const TDragStyle style = FDragStyle;
    // Taking ownership of the copy keeps it alive while it is read below, after CancelDrag resets
    // FDrag.
    const std::unique_ptr<TDragAreaInfo> d = std::move(FDrag);
    // The angle that DragTo last gave the overlay.
    const int angle = FOverlay.BandAngle;
    // The band less the margin becomes the area's bounds; for a turned area it is the re-centred
    // band.
    control.SetBounds(DeflateBy(FBand, kSelectorMargin));
    const TLQTemplateArea& copy = *d->Area;
    // The copy's cells and gaps are written on every style; they differ from the area's only where
    // the cell rules changed them.
    a.CellWidth = copy.CellWidth;
    a.CellHeight = copy.CellHeight;
    a.GapX = copy.GapX;
    a.GapY = copy.GapY;
    if (d->GeometryChanged) control.StoreBounds();
    if (style == dsRotate) {
        // One turn is taken off above 360; for example 350 + 30 = 380 is stored as 20.
        a.Angle = angle > 360 ? angle - 360 : angle;
        if (control.IsTextArea()) a.Text.Angle = a.Angle;
    } else if (style != dsMove) {
        if (FResizeMode == rmGaps) {
            // Gaps are read again from the stored size. With Width 14, 3 columns and cells of 4:
            // (14 − 12)/2 = 1. Negative results become 0.
            if (a.Cols > 1) a.GapX = std::max(0.0f, (a.Width - a.Cols * a.CellWidth) / float(a.Cols - 1));
            if (a.Rows > 1) a.GapY = std::max(0.0f, (a.Height - a.Rows * a.CellHeight) / float(a.Rows - 1));
        } else if (FResizeMode == rmCounts) {
            a.Cols = d->Cols;
            a.Rows = d->Rows;
        }
        // The font the band was measured with: the area then holds its text as the band
        // showed it (a size computed again from the band's height would be larger than the
        // band, since a line is higher than its font's point size).
        if (d->IsText) a.Text.Font.Size = d->FontSize;
    }
    // The drag state is reset before UpdateBounds and the DragEnded change, so listeners see no
    // running drag.
    CancelDrag();
    control.UpdateBounds(int(style));
    FView.Change(lqchange::DragEnded);
    control.Invalidate();
    Fit();
}

void TLQSelector::EndMultiDrag() {
    // Band and box are read before CancelDrag clears the drag state; an empty box writes nothing.
    const QRect band = DeflateBy(FBand, kSelectorMargin);
    const QRect box = FBox;
    CancelDrag();
    if (box.width() <= 0 || box.height() <= 0) return;
    // Every area moved and scaled from the old selection box to the band.
    for (TBereich* control : FItems) {
        const QRect r = control->AreaRect();
        control->SetBounds(QRect(band.x() + Round(double(r.x() - box.x()) / box.width() * band.width()),
                                 band.y() + Round(double(r.y() - box.y()) / box.height() * band.height()),
                                 Round(double(band.width()) * r.width() / box.width()),
                                 Round(double(band.height()) * r.height() / box.height())));
        control->StoreBounds();
        TLQTemplateArea& a = control->TmplArea();
        if (control->IsImageArea()) {
            // The cells follow the area, but none becomes smaller than the smallest a drag makes.
            a.CellWidth = std::max(kMinCellCm, (a.Width + a.GapX) / float(std::max(1, a.Cols)) - a.GapX);
            a.CellHeight = std::max(kMinCellCm, (a.Height + a.GapY) / float(std::max(1, a.Rows)) - a.GapY);
        }
        control->UpdateBounds(1);
    }
    Fit();
    FView.Change(lqchange::DragEnded);
}

// ---- Status text and keyboard drags ---------------------------------------------------------

QString TLQSelector::DragStatusText() const {
    // Empty until a drag has passed the threshold.
    if (!FAreaDrag || !FMoved) return {};
    // A single-area drag reports with its captured scale; otherwise the view's present scale is
    // used.
    const double ppx = FDrag ? FDrag->PixelsPerCmX : FView.PixelsPerCmX();
    const double ppy = FDrag ? FDrag->PixelsPerCmY : FView.PixelsPerCmY();
    if (ppx <= 0 || ppy <= 0) return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Values are given in cm, converted to the display unit, with one decimal and no group
    // separator.
    const auto unit = [&](double cm) { return locale.toString(CmToDisplayUnit(cm), 'f', 1); };
    // The band is grown by the margin: it is added back to the position and taken twice off the
    // size. At 40 px/cm, a band at (32,72) of 216×116 reads "(1.0x2.0) 5.0x2.5" in cm.
    QString text = QLatin1Char('(') + unit((FBand.x() + kSelectorMargin) / ppx) + QLatin1Char('x') +
                   unit((FBand.y() + kSelectorMargin) / ppy) + QStringLiteral(") ") +
                   unit((FBand.width() - 2 * kSelectorMargin) / ppx) + QLatin1Char('x') +
                   unit((FBand.height() - 2 * kSelectorMargin) / ppy);
    if (FDrag && FDrag->IsImage && isSize(FDragStyle) && FDrag->ImagePixelWidth > 0) {
        // The stretch factor: the cell's width against the image's own width in cm.
        const double imageCm = FDrag->ImagePixelWidth / double(OutputResolution()) * kCmPerInch;
        text += QLatin1Char(' ') + QString::number(Round(FDrag->Area->CellWidth * 100 / imageCm)) + QLatin1Char('%');
    }
    return text;
}

void TLQSelector::KeyDrag(TDragStyle style, QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
    // Runs only with a selection and no drag under way.
    if (!Attached() || FAreaDrag) return;
    // The drag starts without a press and with Ctrl removed: BeginDrag never hands the press over,
    // and rmGaps cannot be chosen here.
    BeginDrag(style, from, false, keys & ~Qt::ControlModifier);
    if (!FAreaDrag) return;
    // The hold timer started by BeginDrag is stopped, so it cannot fire after this synchronous
    // drag.
    FHoldTimer.stop();
    // Steps of whole pixels: no snapping, no threshold.
    if (FDrag) FDrag->GridX = FDrag->GridY = 0;
    // Forced past the threshold; without it DragRect would answer the start band.
    FMoved = true;
    // An undo step is pushed only when the band really changes, and before DragTo and EndDrag
    // write the areas.
    if (DragRect(to) != FStartBand) FView.PushUndo();
    DragTo(to);
    EndDrag();
}

void TLQSelector::MoveBy(int dx, int dy, Qt::KeyboardModifiers keys) {
    // The frame's centre serves as the start; only the difference to `to` matters for a move.
    const QPoint from = FBounds.center();
    KeyDrag(dsMove, from, from + QPoint(dx, dy), keys);
}

void TLQSelector::SizeBy(int dx, int dy, Qt::KeyboardModifiers keys) {
    if (!Attached()) return;
    const std::vector<QPoint> points = HandlePoints();
    const int angle = HandleAngle();
    // The centre lies between handles 0 and 3, the top-left and bottom-right corners.
    const QPoint centre = (points[0] + points[3]) / 2;
    // For a turned area the bottom-right handle is turned onto the screen, where the pointer would
    // grip it; SingleDragRect turns it back.
    const QPoint from = angle != 0 ? RotatePoint(points[3], centre, angle) : points[3];
    KeyDrag(dsSizeBottomRight, from, from + QPoint(dx, dy), keys);
}
