/*
 * Compares an area's frame ratio with a picture's physical ratio to grade the fit, and cuts a
 * picture to an area's ratio. The cut comes out as a rectangle, which CropOfCut turns into a
 * stored crop and NormalizedCrop reduces to no crop when the whole picture is kept.
 */
#include "model/LQImageFit.h"

#include <cmath>

#include "model/LQImage.h"
#include "model/LQMeasures.h"

// For example, 1.5 and 1.52 give 150 and 152 at scale 100, so they differ, but both give 15 at
// scale 10, so the fit is yellow.
bool RatiosAgree(double a, double b, int scale) { return Round(a * scale) == Round(b * scale); }

TLQFit FitOf(bool imageArea, double frameWidth, double frameHeight, double imageWidth, double imageHeight) {
    if (!imageArea || frameWidth <= 0 || frameHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return TLQFit::Red;
    const double area = frameWidth / frameHeight, picture = imageWidth / imageHeight;
    if (RatiosAgree(area, picture, 100)) return TLQFit::Green;
    if (RatiosAgree(area, picture, 10)) return TLQFit::Yellow;
    return TLQFit::Red;
}

TLQFit FitOf(const TLQTemplateArea* area, const TLQImage* image) {
    if (!area) return TLQFit::None;
    if (!image) return TLQFit::Red;
    return FitOf(area->IsImageArea(), area->CellWidth, area->CellHeight, image->GetCMWidth(), image->GetCMHeight());
}

QRect AutomaticCut(int pixelWidth, int pixelHeight, double imageRatio, double areaRatio) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || areaRatio <= 0) return {};
    int w = pixelWidth, h = pixelHeight;
    // The side to trim is chosen by the physical ratio but cut in pixels. For example, 2000 × 3000
    // pixels (ratio 0.667) into an area of ratio 0.5 gives w = 1500 and h = 3000.
    if (imageRatio > areaRatio) w = int(std::trunc(pixelHeight * areaRatio));
    else h = int(std::trunc(pixelWidth / areaRatio));
    // Corner points are inclusive, so the width stays w; CropOfCut reads back width w and height
    // h.
    return QRect(QPoint(0, 0), QPoint(w - 1, h - 1));
}

TLQCrop CropOfCut(const QRect& cut) { return {cut.left(), cut.top(), cut.width(), cut.height()}; }

TLQCrop NormalizedCrop(const TLQCrop& crop, int width, int height) {
    // A whole-picture crop is stored as the empty TLQCrop{}, the same value as no crop at all.
    const bool whole = crop.Left == 0 && crop.Top == 0 && crop.Width == width && crop.Height == height;
    return whole ? TLQCrop{} : crop;
}
