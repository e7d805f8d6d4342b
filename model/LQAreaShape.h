// The shapes of shape areas (lines, rectangles, ellipses) drawn on a device: the screen and the
// print routine draw them with the same call, so a shape looks the same in both.
#pragma once

#include <QPen>
#include <QBrush>
#include <QRect>

#include <array>
#include <optional>

class QPainter;
class TLQTemplateArea;

// The area's pen: width Round(LineWidth × pixelsPerCm) (0: a one-pixel line), LineColor, solid,
// round ends and joins.
QPen AreaPen(const TLQTemplateArea& area, double pixelsPerCm);
// The area's brush: FillColor in FillStyle (0 solid, 1 clear, 2 horizontal, 3 vertical,
// 4 forward and 5 backward diagonal hatch, 6 cross, 7 diagonal cross; other styles clear).
QBrush AreaBrush(const TLQTemplateArea& area);

// The diagonal of `rect` a line area runs along, chosen by its angle modulo 360: 0..89 from
// bottom-left to top-right, 90..179 bottom-right to top-left, 180..269 top-right to
// bottom-left, 270..359 top-left to bottom-right; none for a negative remainder.
std::optional<std::array<QPoint, 2>> LineEnds(const QRect& rect, int angle);

// Draws a shape area (Kind 3, 4 or 5) into its unturned device rectangle `rect`: a line along
// its diagonal; a rectangle shrunk by half the pen width on every side and turned by the angle
// about its centre; an ellipse inscribed in the rectangle shrunk likewise (never turned).
// Answers false, drawing nothing, for any other kind.
bool DrawAreaShape(QPainter& painter, const TLQTemplateArea& area, const QRect& rect, double pixelsPerCm);
