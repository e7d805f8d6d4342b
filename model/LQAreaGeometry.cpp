/*
 * Turns a template area's cell counts into a bounded grid, lays that grid out as device-pixel
 * rectangles, maps the cells of a turned area onto its turned polygon, and answers the shape
 * helpers (line diagonal, brush pattern). CellGridOf and BackgroundGridOf both go through
 * boundedGrid, so every grid that CellRects lays out keeps the cell cap. TurnedCell takes a cell
 * rectangle from CellRects together with the area's unturned rectangle and its turned corners.
 */
#include "model/LQAreaGeometry.h"

#include <algorithm>

#include "model/LQMeasures.h"
#include "model/LQTmpl.h"

namespace {

// Columns are clamped first, then rows to what the cap leaves, so Cols × Rows never exceeds
// kMaxCellsPerArea. For example, 200 × 100 becomes 200 × 50 = 10000. The clamping happens in long
// long, before narrowing to int.
TLQCellGrid boundedGrid(float cellWidth, float cellHeight, float gapX, float gapY, long long cols, long long rows) {
    TLQCellGrid grid{cellWidth, cellHeight, gapX, gapY, 1, 1};
    grid.Cols = int(std::clamp<long long>(cols, 1, kMaxCellsPerArea));
    grid.Rows = int(std::clamp<long long>(rows, 1, kMaxCellsPerArea / grid.Cols));
    return grid;
}

}  // namespace

TLQCellGrid CellGridOf(const TLQTemplateArea& area) {
    return boundedGrid(area.CellWidth, area.CellHeight, area.GapX, area.GapY, area.Cols, area.Rows);
}

TLQCellGrid BackgroundGridOf(const TLQTemplateArea& area, float pageWidth, float pageHeight) {
    const auto count = [](float page, float cell) -> long long {
        // Whole cells that fit, plus one. Page 21 with cell 4 gives 5 + 1 = 6, and an exact fit of
        // 20 with 4 also gives 6. A zero or negative cell size answers a single cell.
        return cell > 0 ? Trunc(double(page) / cell) + 1LL : 1LL;
    };
    return boundedGrid(area.CellWidth, area.CellHeight, 0, 0, count(pageWidth, area.CellWidth),
                       count(pageHeight, area.CellHeight));
}

std::vector<QRect> CellRects(const TLQCellGrid& grid, QPoint origin, double sx, double sy, TCellRounding rounding) {
    std::vector<QRect> cells;
    cells.reserve(std::size_t(grid.Cols) * std::size_t(grid.Rows));
    // Each cell's left and top come from the unrounded step (gap + cell) × index and are rounded
    // on their own. With p = 12.3 and no gap, the lefts are 0, 12, 25 and 37, so the last cell
    // ends where the area does.
    if (rounding == TCellRounding::Screen) {
        const double p = grid.CellWidth * sx, q = grid.CellHeight * sy;
        for (int j = 0; j < grid.Rows; ++j) {
            for (int i = 0; i < grid.Cols; ++i) {
                const double left = (sx * grid.GapX + p) * i + origin.x();
                const double top = (sy * grid.GapY + q) * j + origin.y();
                const int l = Round(left), t = Round(top);
                // This QRect constructor takes an inclusive bottom-right corner, hence the −1: the
                // width is Round(l + p) − l.
                cells.emplace_back(QPoint(l, t), QPoint(Round(l + p) - 1, Round(t + q) - 1));
            }
        }
        return cells;
    }
    // One rounded size serves every cell, and only the gaps are rounded per cell. With CellWidth
    // 1.23 and sx 10, cw = 12, so three cells end at 36 instead of 36.9.
    const int cw = Round(grid.CellWidth * sx), ch = Round(grid.CellHeight * sy);
    for (int j = 0; j < grid.Rows; ++j) {
        for (int i = 0; i < grid.Cols; ++i) {
            const int left = Round(sx * grid.GapX * i) + cw * i + origin.x();
            const int top = Round(sy * grid.GapY * j) + ch * j + origin.y();
            cells.emplace_back(left, top, cw, ch);
        }
    }
    return cells;
}

// A zero-width or zero-height area divides by 1 instead of 0. For example, area (0,0,100,50) with
// cell (50,0,50,50) maps x fractions 0.5 and 1.0 along `across`.
std::array<QPointF, 4> TurnedCell(const std::array<QPoint, 4>& polygon, const QRect& area, const QRect& cell) {
    // The turned area is the image of the unturned one under one affine map: its left-top
    // corner plus fractions of its two edge vectors.
    const QPointF origin = polygon[0];
    const QPointF across = QPointF(polygon[1] - polygon[0]);
    const QPointF down = QPointF(polygon[3] - polygon[0]);
    const double w = area.width() > 0 ? area.width() : 1;
    const double h = area.height() > 0 ? area.height() : 1;
    const auto carry = [&](int x, int y) {
        return origin + across * ((x - area.x()) / w) + down * ((y - area.y()) / h);
    };
    // Right and bottom are exclusive edges, so neighbouring cells share the corners they map to
    // and the turned cells leave no seams.
    const int right = cell.x() + cell.width(), bottom = cell.y() + cell.height();
    return {carry(cell.x(), cell.y()), carry(right, cell.y()), carry(right, bottom), carry(cell.x(), bottom)};
}

QRect BoundsOf(const std::array<QPoint, 4>& corners) {
    int left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPoint& c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    // Width is right − left, matching the exclusive right and bottom edges.
    return QRect(left, top, right - left, bottom - top);
}

std::optional<std::pair<QPoint, QPoint>> LineDiagonal(const QRect& rect, int angle) {
    const int left = rect.x(), top = rect.y();
    const int right = left + rect.width(), bottom = top + rect.height();
    // In C++ `%` keeps the dividend's sign: −90 stays −90 and answers none, while 450 becomes 90
    // and takes the second branch.
    const int a = angle % 360;
    if (a < 0) return std::nullopt;
    if (a < 90) return std::pair{QPoint(left, bottom), QPoint(right, top)};
    if (a < 180) return std::pair{QPoint(right, bottom), QPoint(left, top)};
    if (a < 270) return std::pair{QPoint(right, top), QPoint(left, bottom)};
    return std::pair{QPoint(left, top), QPoint(right, bottom)};
}

Qt::BrushStyle FillPattern(int fillStyle) {
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    // Style 1 lands here, which gives the clear brush the header lists for it.
    default: return Qt::NoBrush;
    }
}
