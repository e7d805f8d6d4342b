#include <gtest/gtest.h>

#include <set>

#include "model/LQAreaGeometry.h"
#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"

namespace {

void describe(TLQTemplateArea& area, float cellWidth, float cellHeight, int cols, int rows, float gap) {
    area.CellWidth = cellWidth;
    area.CellHeight = cellHeight;
    area.Cols = cols;
    area.Rows = rows;
    area.GapX = area.GapY = gap;
}

TLQCellGrid gridOf(float cellWidth, float cellHeight, int cols, int rows, float gap = 0.5f) {
    TLQTemplateArea area;
    describe(area, cellWidth, cellHeight, cols, rows, gap);
    return CellGridOf(area);
}

TEST(CellGrid, CountsAreAtLeastOneAndBoundedWhateverTheFileSays) {
    struct Case {
        int cols, rows, wantCols, wantRows;
    } cases[] = {
        {0, 0, 1, 1},
        {-5, 3, 1, 3},
        {4, 2, 4, 2},
        {2147483647, 2147483647, kMaxCellsPerArea, 1},
        {200, 200, 200, kMaxCellsPerArea / 200},
    };
    for (const Case& c : cases) {
        const TLQCellGrid grid = gridOf(3, 4, c.cols, c.rows);
        EXPECT_EQ(grid.Cols, c.wantCols) << c.cols << " x " << c.rows;
        EXPECT_EQ(grid.Rows, c.wantRows) << c.cols << " x " << c.rows;
        EXPECT_LE(grid.Cols * grid.Rows, kMaxCellsPerArea);
    }
}

TEST(CellGrid, BackgroundCellsCoverThePageWithoutGaps) {
    // A 5 x 5 cm background cell on A4 portrait: 5 columns and 6 rows, the last ones cut by the page.
    TLQTemplateArea background;
    describe(background, 5, 5, 1, 1, 0.5f);
    const TLQCellGrid grid = BackgroundGridOf(background, 21.0f, 29.7f);
    EXPECT_EQ(grid.Cols, 5);
    EXPECT_EQ(grid.Rows, 6);
    EXPECT_EQ(grid.GapX, 0);
    EXPECT_EQ(grid.GapY, 0);
}

TEST(CellRects, ScreenRoundingRoundsEachCellFromTheFloatStep) {
    // 4 cm cells with 0.5 cm gaps at 10.3 px/cm: the step is 46.35 px, never accumulated.
    const TLQCellGrid grid = gridOf(4, 4, 3, 1);
    const std::vector<QRect> cells = CellRects(grid, QPoint(7, 2), 10.3, 10.3, TCellRounding::Screen);
    ASSERT_EQ(cells.size(), 3u);
    const int lefts[] = {7, 53, 100};  // Round(7 + 46.35 i)
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cells[std::size_t(i)].left(), lefts[i]);
        EXPECT_EQ(cells[std::size_t(i)].x() + cells[std::size_t(i)].width(), Round(lefts[i] + 41.2));
        EXPECT_EQ(cells[std::size_t(i)].top(), 2);
    }
}

TEST(CellRects, DeviceRoundingGivesEveryCellTheSameSize) {
    // 3.3 cm cells at 300 dpi (118.11 px/cm): 389.76 px round to 390 for every cell, so one
    // resampled tile fits every cell; the 0.5 cm gaps are rounded per cell (59.06 px each).
    const TLQCellGrid grid = gridOf(3.3f, 3.3f, 4, 2);
    const double s = 300 / 2.54;
    const std::vector<QRect> cells = CellRects(grid, QPoint(100, 50), s, s, TCellRounding::Device);
    ASSERT_EQ(cells.size(), 8u);
    for (const QRect& cell : cells) EXPECT_EQ(cell.size(), QSize(390, 390));
    EXPECT_EQ(cells[3].left(), Round(s * 0.5 * 3) + 390 * 3 + 100);
    EXPECT_EQ(cells[4].top(), Round(s * 0.5) + 390 + 50);
    EXPECT_EQ(cells[4].left(), 100);  // row by row
}

TEST(TurnedCells, CellsOfATurnedAreaTileItsTurnedPolygon) {
    const TLQCellGrid grid = gridOf(4, 3, 2, 2, 0);
    const QRect area(100, 100, 80, 60);  // 10 px/cm, no gaps
    const std::vector<QRect> cells = CellRects(grid, area.topLeft(), 10, 10, TCellRounding::Device);
    for (int angle : {0, 30, 90, 180, 275}) {
        const std::array<QPoint, 4> polygon = RotatedCorners(area, angle, false);
        // Each corner of the area is a corner of exactly one cell; the shared inner corner
        // (the area's centre) belongs to all four.
        const std::array<QPointF, 4> first = TurnedCell(polygon, area, cells[0]);
        const std::array<QPointF, 4> last = TurnedCell(polygon, area, cells[3]);
        EXPECT_EQ(first[0], QPointF(polygon[0])) << angle;
        EXPECT_EQ(last[2], QPointF(polygon[2])) << angle;
        const QPointF centre = (QPointF(polygon[0]) + QPointF(polygon[2])) / 2;
        EXPECT_NEAR(first[2].x(), centre.x(), 1e-9) << angle;
        EXPECT_NEAR(first[2].y(), centre.y(), 1e-9) << angle;
        EXPECT_EQ(TurnedCell(polygon, area, cells[1])[3], first[2]) << angle;
    }
    // Unturned, a cell's corners are its own.
    const std::array<QPointF, 4> plain = TurnedCell(RotatedCorners(area, 0, false), area, cells[3]);
    EXPECT_EQ(plain[0], QPointF(140, 130));
    EXPECT_EQ(plain[2], QPointF(180, 160));
}

TEST(TurnedCells, BoundsOfCornersIsTheirEnclosingRectangle) {
    const std::array<QPoint, 4> corners = {QPoint(5, -3), QPoint(12, 4), QPoint(5, 11), QPoint(-2, 4)};
    EXPECT_EQ(BoundsOf(corners), QRect(-2, -3, 14, 14));
}

}  // namespace
