// Where the cells of an image area lie on a device. The area control paints with it, the
// selector's drag arithmetic counts with it and the print routine draws with it, so a cell is
// in the same place on the screen, in an exported bitmap and on paper.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class TLQTemplateArea;

// A layout read from a file may ask for any count of rows and columns. No area lays out or
// paints more cells than this, so a hostile file cannot hang the program.
constexpr int kMaxCellsPerArea = 10000;

// The cells of an image area in centimetres.
struct TLQCellGrid {
    float CellWidth = 0;
    float CellHeight = 0;
    float GapX = 0;
    float GapY = 0;
    int Cols = 0;  // each at least 1, cols × rows at most kMaxCellsPerArea
    int Rows = 0;
};

// The area's own cells. Counts below 1 count as 1; when cols × rows exceeds kMaxCellsPerArea
// the columns are cut first to that bound, then the rows to what is left.
TLQCellGrid CellGridOf(const TLQTemplateArea& area);
// The page background: its cell repeated without gaps over the whole page, one cell more in
// each direction than fits whole, so that the last partial cell is covered too.
TLQCellGrid BackgroundGridOf(const TLQTemplateArea& area, float pageWidth, float pageHeight);

// The two ways a cell's pixel rectangle is rounded.
enum class TCellRounding {
    // The screen: the float cell step is rounded per cell, so rounding never accumulates and
    // the last cell ends where the area ends; cells may differ from each other by a pixel.
    Screen,
    // Printers and bitmaps: every cell has the same rounded size, so one resampled tile serves
    // every cell; only the gaps are rounded per cell.
    Device,
};

// The cell rectangles of an unturned grid whose top-left corner is `origin`, with `sx`, `sy`
// device pixels per centimetre, row by row.
std::vector<QRect> CellRects(const TLQCellGrid& grid, QPoint origin, double sx, double sy, TCellRounding rounding);

// The corners (left-top, right-top, right-bottom, left-bottom) of `cell` of an area turned
// about its centre: `area` is the unturned area rectangle and `polygon` its turned corners in
// the same order (RotatedCorners without ordering). Each corner keeps its place relative to the
// area's edges, so the cells of a turned area tile its turned polygon.
std::array<QPointF, 4> TurnedCell(const std::array<QPoint, 4>& polygon, const QRect& area, const QRect& cell);

// The smallest rectangle holding `corners` (right and bottom exclusive, as every rectangle here).
QRect BoundsOf(const std::array<QPoint, 4>& corners);

// ---- Shapes ----
// The diagonal of `rect` a line area runs along, chosen by its angle mod 360: 0..89 from the
// bottom-left to the top-right corner, 90..179 from the bottom-right to the top-left, 180..269
// from the top-right to the bottom-left, 270..359 from the top-left to the bottom-right. None
// for a negative remainder.
std::optional<std::pair<QPoint, QPoint>> LineDiagonal(const QRect& rect, int angle);
// The brush pattern of a shape's FillStyle: 0 solid, 1 clear, 2 horizontal, 3 vertical,
// 4 forward diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross (others clear).
Qt::BrushStyle FillPattern(int fillStyle);
