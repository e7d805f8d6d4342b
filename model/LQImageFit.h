// How a picture fits an image area: the comparison of aspect ratios the image pool shows as a
// coloured mark and the drops onto the layout use, and the automatic cut that makes a picture
// fit an area's ratio.
#pragma once

#include <QRect>

#include "model/LQTmpl.h"

class TLQImage;

// The fit of a picture to the current area: no mark without an area; green when the ratios
// agree to two decimals, yellow when only to one, red otherwise and whenever the picture has
// no known size or the area is not an image area.
enum class TLQFit { None, Green, Yellow, Red };

// Ratios compared as the design of the pool and the drops does: Round(ratio × scale).
bool RatiosAgree(double a, double b, int scale);

// `area` may be null (no current area). The picture's ratio is its physical width / height.
TLQFit FitOf(const TLQTemplateArea* area, const TLQImage* image);
TLQFit FitOf(bool imageArea, double frameWidth, double frameHeight, double imageWidth, double imageHeight);

// The automatic cut of a picture of pixelWidth × pixelHeight (physical ratio imageRatio, 1
// when not known) to an area of frame ratio areaRatio: the rectangle (0, 0, w − 1, h − 1),
// right and bottom inclusive, with w = trunc(pixel height × area ratio) and h = pixel height
// when the picture is wider than the area, else w = pixel width, h = trunc(pixel width /
// area ratio). 3000 × 2000 into a square: (0, 0, 1999, 1999).
QRect AutomaticCut(int pixelWidth, int pixelHeight, double imageRatio, double areaRatio);
// The crop an area stores for a cut rectangle (left, top, width, height).
TLQCrop CropOfCut(const QRect& cut);
// A crop that shows the whole picture of width × height (it starts at the top left corner and
// reaches the right and bottom edges) is stored as no crop; any other stays as it is.
TLQCrop NormalizedCrop(const TLQCrop& crop, int width, int height);
