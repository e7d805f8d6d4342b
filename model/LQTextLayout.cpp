/*
 * Places a text area's lines character by character and draws them. PlaceText sizes a measuring
 * font at MeasureDpi and takes each character's advance from one shaping pass per line. It scales
 * those advances to device pixels, offsets them by the alignment, and turns each cell's corner
 * about the frame centre. DrawPlacedText then draws every glyph at its point with the device font,
 * turned by the same angle. DeviceFont and FontPixelHeight derive both fonts.
 */
#include "model/LQTextLayout.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "model/LQHelpers.h"
#include "model/LQMeasures.h"
#include "model/LQSets.h"

QFont DeviceFont(const TLQFont& font, int pixelHeight) {
    QFont f(font.Name);
    // The pixel size is kept at 1 or more, because QFont needs a positive size.
    f.setPixelSize(std::max(1, pixelHeight));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// For example, 12 pt at 118.11 px/cm gives 12 × 300 / 72 = 50 px.
int FontPixelHeight(int points, double pixelsPerCm) { return Round(points * pixelsPerCm * kCmPerInch / 72); }

QSizeF MeasureLines(const QStringList& lines, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return QSizeF(widest, metrics.height() * lines.size());
}

namespace {

// The advance from a line's start to the start of each of its characters and to its end, at
// the measuring font's size: one shaping pass, so kerning counts as it does for the whole line.
std::vector<qreal> advancesOf(const QString& line, const QFont& font) {
    // A single line with no width limit, so the whole line is shaped at once. The vector holds one
    // entry per UTF-16 index plus the end, and stays all zero if no line could be made.
    QTextLayout layout(line, font);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    std::vector<qreal> x(std::size_t(line.size()) + 1, 0);
    if (!textLine.isValid()) return x;
    for (qsizetype k = 0; k <= line.size(); ++k) x[std::size_t(k)] = textLine.cursorToX(int(k));
    return x;
}

}  // namespace

TLQTextPlacement PlaceText(const QStringList& lines, const TLQText& style, const TLQTextFrame& frame) {
    TLQTextPlacement placement;
    placement.Angle = frame.Angle;
    placement.Font = DeviceFont(style.Font, FontPixelHeight(style.Font.Size, frame.PixelsPerCmY));
    // A MeasureDpi of 0 or less falls back to 300.
    const int dpi = frame.MeasureDpi > 0 ? frame.MeasureDpi : 300;
    // For example, 12 pt measured at 300 dpi gives a 50 px measuring font.
    const QFont measuring = DeviceFont(style.Font, Round(style.Font.Size * double(dpi) / 72));
    // Measured pixels to device pixels; exactly 1 when the device is the output itself.
    double scale = frame.PixelsPerCmX * kCmPerInch / dpi;
    // Snapping to exactly 1 keeps Trunc from losing a pixel on products such as 49.99999 when the
    // device is the output itself.
    if (std::abs(scale - 1) < 1e-9) scale = 1;
    const auto onDevice = [scale](qreal measured) { return Trunc(measured * scale); };

    const QRect& box = frame.Box;
    const qsizetype n = lines.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QString& line = lines[k];
        // For example, a box 100 px high with 3 lines puts their tops at +0, +33 and +67.
        const int top = box.y() + Round(double(k) * box.height() / double(n));
        const std::vector<qreal> x = advancesOf(line, measuring);
        const qreal lineWidth = x.back();
        for (qsizetype c = 0; c < line.size(); ++c) {
            // A surrogate pair is one character: it is drawn from its first half.
            if (line[c].isLowSurrogate()) continue;
            const qsizetype length = line[c].isHighSurrogate() && c + 1 < line.size() ? 2 : 1;
            int left = 0;
            switch (style.Alignment) {
            case 1:
                // Right alignment subtracts the scaled width from this character to the line's
                // end, so the last character ends at the box's right edge.
                left = box.x() + box.width() - onDevice(lineWidth - x[std::size_t(c)]);
                break;
            case 2: {
                // This centre rounds up for odd widths; a box 101 px wide at x gives x + 51.
                const int centre = box.x() + box.width() - box.width() / 2;
                left = Round(centre - lineWidth * scale / 2) + onDevice(x[std::size_t(c)]);
                break;
            }
            // Any alignment other than 1 or 2 is placed as left-aligned.
            default:
                left = box.x() + onDevice(x[std::size_t(c)]);
            }
            // The corner is turned on its own, so every cell keeps its unturned position relative
            // to the others.
            const QPoint at = RotatePoint(QPoint(left, top), frame.Centre, frame.Angle);
            placement.Glyphs.push_back({line.mid(c, length), at});
        }
    }
    return placement;
}

void DrawPlacedText(QPainter& painter, const TLQTextPlacement& placement, const QColor& color) {
    painter.save();
    painter.setFont(placement.Font);
    painter.setPen(color);
    // Text is drawn at the ascent below the origin, so each glyph's point is the top of its cell,
    // not its baseline.
    const qreal ascent = QFontMetricsF(placement.Font).ascent();
    for (const TLQPlacedGlyph& glyph : placement.Glyphs) {
        // The save and restore around each glyph keep one glyph's translation and rotation from
        // adding onto the next.
        painter.save();
        painter.translate(glyph.TopLeft);
        // Positive angles turn counter-clockwise on a device whose y axis points down.
        if (placement.Angle != 0) painter.rotate(-placement.Angle);
        painter.drawText(QPointF(0, ascent), glyph.Text);
        painter.restore();
    }
    painter.restore();
}
