// The rules of photo editing that do not depend on a window: how the effect sliders map to the
// values of the image operations, the red-eye test and the automatic red-eye correction, and
// where the cut-out frame first lies. The single-picture view and its step forms use them.
#pragma once

#include <QRect>

#include "platform/Color.h"

class TLQDib;

// Colour slider position (-99..99) to the colour factor of AdjustColors: p div 11 + 10 below
// 0 (truncated toward zero: -99 gives 1, -1 gives 10), 10 at 0, p + 10 above (up to 109).
int ColorFactor(int position);
// Sharpness slider position to the amount of Sharpen: p div 11 truncated toward zero (-9..9).
int SharpenAmount(int position);

// A pixel is red-eye when |B - G| < 35 and R > max(2 × max(G, B), sensitivity).
bool IsRedEye(int red, int green, int blue, int sensitivity);

// Corrects the red area around (x, y) on `dib`: the point itself, then square rings at
// distance 1, 2, ... up to 49, each side examined while it still finds red (a side longer
// than 8 pixels whose share of red pixels is at most a fifth stops). Every red-eye pixel gets
// `colour`; pixels outside the image are skipped. Answers the number of corrected pixels.
int AutoRedEye(TLQDib& dib, int x, int y, int sensitivity, lqp::ColorRef colour);

// The first place of the cut-out frame on an image of `imageSize` for a format of
// formatWidth × formatHeight cm (a height <= 0: no format, the whole shrunk rectangle): the
// image's rectangle shrunk by (100 - sizePercent) × extent / 200 on each side, the largest
// rectangle of the format's proportions inside it, aligned by fixPoint (0..8: left, centre,
// right in each row; top, middle, bottom rows).
QRect CutFrameRect(QSize imageSize, float formatWidth, float formatHeight, int sizePercent, int fixPoint);
// The previous cut-out frame is kept for the next "Auswahl" when the arrangement setting is 1
// or 2 and it has a positive size inside the image.
bool KeepCutFrame(const QRect& previous, QSize imageSize, int arrange);
