/*
 * Builds a pen and a brush from an area's line and fill settings and draws a line, rectangle or
 * ellipse area with them into a device rectangle. DrawAreaShape is the entry point: it calls
 * AreaPen, AreaBrush, and then LineEnds or RotatedCorners, depending on the kind.
 */
#include "model/LQAreaShape.h"

#include <QPainter>
#include <QPolygon>

#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "platform/qt/QtColor.h"

QPen AreaPen(const TLQTemplateArea& area, double pixelsPerCm) {
    QPen pen(lqp::toQColor(lqp::ColorRef(area.LineColor)));
    // Example: LineWidth 0.05 cm at 40 px/cm gives 2 px. The max keeps the width from going
    // negative; Qt draws width 0 as a one-pixel cosmetic line.
    pen.setWidth(std::max(0, Round(area.LineWidth * pixelsPerCm)));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QBrush AreaBrush(const TLQTemplateArea& area) {
    static constexpr Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern,  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Styles past the table's end fall back to NoBrush instead of reading beyond it.
    const Qt::BrushStyle style = area.FillStyle < std::size(kStyles) ? kStyles[area.FillStyle] : Qt::NoBrush;
    return QBrush(lqp::toQColor(lqp::ColorRef(area.FillColor)), style);
}

std::optional<std::array<QPoint, 2>> LineEnds(const QRect& rect, int angle) {
    const int a = angle % 360;
    if (a < 0) return std::nullopt;
    const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    if (a < 90) return std::array{QPoint(left, bottom), QPoint(right, top)};
    if (a < 180) return std::array{QPoint(right, bottom), QPoint(left, top)};
    if (a < 270) return std::array{QPoint(right, top), QPoint(left, bottom)};
    return std::array{QPoint(left, top), QPoint(right, bottom)};
}

bool DrawAreaShape(QPainter& painter, const TLQTemplateArea& area, const QRect& rect, double pixelsPerCm) {
    if (area.Kind != TLQTemplateArea::Line && area.Kind != TLQTemplateArea::Rectangle && area.Kind != TLQTemplateArea::Ellipse)
        return false;
    const QPen pen = AreaPen(area, pixelsPerCm);
    // The stroke is centred on the outline, so shrinking by half the pen width keeps it inside
    // `rect`. A 6 px pen shrinks the rectangle by 3 on each side.
    const int half = pen.width() / 2;
    const QRect inner = DeflateBy(rect, half);
    // save and restore return the caller's pen and brush unchanged after drawing.
    painter.save();
    painter.setPen(pen);
    painter.setBrush(AreaBrush(area));
    switch (area.Kind) {
    case TLQTemplateArea::Line:
        // The line runs along the full `rect`, not the shrunk one, and is drawn only when LineEnds
        // answers ends.
        if (const auto ends = LineEnds(rect, area.Angle)) painter.drawLine((*ends)[0], (*ends)[1]);
        break;
    case TLQTemplateArea::Rectangle: {
        // Unordered corners keep the drawing order; sorting them by x would make the polygon cross
        // itself.
        const std::array<QPoint, 4> corners = RotatedCorners(inner, area.Angle, false);
        painter.drawPolygon(corners.data(), int(corners.size()));
        break;
    }
    default:
        painter.drawEllipse(inner);
    }
    painter.restore();
    return true;
}
