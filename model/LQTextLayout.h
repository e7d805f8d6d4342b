// Text of a text area placed character by character. Widths are measured once, with the font
// at the output resolution, and scaled to whatever device draws: so the screen, an exported
// bitmap and the printer put every character of a line in the same place relative to the area,
// and a line that fits on paper fits on the screen.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QColor;
struct TLQFont;
struct TLQText;

// `font` at a height of `pixelHeight` device pixels (its em size), with bold, italic,
// underline and strike-out. Hinting is off so that widths scale with the size.
QFont DeviceFont(const TLQFont& font, int pixelHeight);
// Points at `pixelsPerCm` as a device pixel height: Round(points × pixelsPerCm × 2.54 / 72).
int FontPixelHeight(int points, double pixelsPerCm);

// The widest of `lines` and the height of all of them (line height × count), in pixels of
// `font`'s own size.
QSizeF MeasureLines(const QStringList& lines, const QFont& font);

// Where the text goes on one device.
struct TLQTextFrame {
    QRect Box;            // the unturned text box on the device
    QPoint Centre;        // the turning point (the area's centre)
    int Angle = 0;        // degrees, counter-clockwise
    double PixelsPerCmX = 0;  // device pixels per centimetre
    double PixelsPerCmY = 0;
    int MeasureDpi = 300;     // the output resolution the widths are measured at
};

// One character and the top-left corner of its cell on the device, already turned.
struct TLQPlacedGlyph {
    QString Text;
    QPoint TopLeft;
};

struct TLQTextPlacement {
    QFont Font;  // the font at the device's size
    int Angle = 0;
    std::vector<TLQPlacedGlyph> Glyphs;
};

// Places `lines` in `frame` with `style`'s font and alignment (0 left, 1 right, 2 centred):
// line k of n starts at box top + Round(k × box height / n); a character's offset along the
// line is the width of the characters before it at the output resolution, scaled to the
// device and cut to whole pixels.
TLQTextPlacement PlaceText(const QStringList& lines, const TLQText& style, const TLQTextFrame& frame);

// Draws a placement in `color`, each character turned with the text.
void DrawPlacedText(QPainter& painter, const TLQTextPlacement& placement, const QColor& color);
