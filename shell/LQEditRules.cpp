/*
 * Plain calculations behind the image edit controls: slider positions turned into colour and
 * sharpen values, the red-eye test and its spreading correction around a clicked point, and the
 * placement of a cut frame in an image.
 */
#include "shell/LQEditRules.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "imaging/LQDib.h"
#include "model/LQMeasures.h"

int ColorFactor(int position) {
    // Negative positions lower the factor a tenth as fast: -55 gives 5 and -110 gives 0, while a
    // positive 5 gives 15.
    if (position < 0) return position / 11 + 10;  // C++ division truncates toward zero
    if (position == 0) return 10;
    return position + 10;
}

// Integer division: 55 gives 5, and -10 to 10 give 0.
int SharpenAmount(int position) { return position / 11; }

bool IsRedEye(int red, int green, int blue, int sensitivity) {
    // Example: red 200, green 60, blue 50 with sensitivity 100 gives limit max(120, 100) = 120;
    // blue and green differ by 10, so the pixel counts as red.
    const double limit = std::max(2.0 * std::max(green, blue), double(sensitivity));
    return std::abs(blue - green) < 35 && double(red) > limit;
}

namespace {

// Corrects (x, y) when it lies inside and passes the test; answers whether it did.
bool correctPixel(TLQDib& dib, int x, int y, int sensitivity, lqp::ColorRef colour) {
    if (x < 0 || y < 0 || x >= dib.Width() || y >= dib.Height()) return false;
    std::uint8_t b = 0, g = 0, r = 0;
    if (dib.GetPixelRGB(x, y, b, g, r) < 0) return false;
    if (!IsRedEye(r, g, b, sensitivity)) return false;
    dib.SetPixelColor(x, y, colour);
    return true;
}

}  // namespace

int AutoRedEye(TLQDib& dib, int x, int y, int sensitivity, lqp::ColorRef colour) {
    TLQDibLock lock(dib);
    int corrected = correctPixel(dib, x, y, sensitivity, colour) ? 1 : 0;
    std::array<bool, 4> active{true, true, true, true};  // top, bottom, left, right
    // Ring i is the square border at distance i from the click. Each side stays active until, from
    // ring 5 on (length 2i above 8), it corrects at most 20% of its length, and no ring goes past
    // 49.
    for (int i = 1; i < 50 && std::any_of(active.begin(), active.end(), [](bool a) { return a; }); ++i) {
        for (int side = 0; side < 4; ++side) {
            if (!active[side]) continue;
            int count = 0;
            for (int k = -i; k <= i; ++k) {
                const int px = side < 2 ? x + k : (side == 2 ? x - i : x + i);
                const int py = side < 2 ? (side == 0 ? y - i : y + i) : y + k;
                if (correctPixel(dib, px, py, sensitivity, colour)) ++count;
            }
            corrected += count;
            const int length = 2 * i;
            if (length > 8 && count <= 0.2 * length) active[side] = false;
        }
    }
    return corrected;
}

QRect CutFrameRect(QSize imageSize, float formatWidth, float formatHeight, int sizePercent, int fixPoint) {
    const int w = imageSize.width(), h = imageSize.height();
    // Example: a 1000-pixel width at 80% gives dx = 100 on each side and a box 800 wide.
    const int dx = (100 - sizePercent) * w / 200, dy = (100 - sizePercent) * h / 200;
    const QRect box(dx, dy, std::max(1, w - 2 * dx), std::max(1, h - 2 * dy));
    if (formatHeight <= 0 || formatWidth <= 0) return box;
    const double rw = Round(formatWidth * 100.0), rh = Round(formatHeight * 100.0);
    int fw = box.width(), fh = Round(box.width() * rh / rw);
    if (fh > box.height()) {
        fh = box.height();
        fw = Round(box.height() * rw / rh);
    }
    fw = std::clamp(fw, 1, box.width());
    fh = std::clamp(fh, 1, box.height());
    // fixPoint picks one of a 3×3 grid of anchors read row by row: 0 top-left, 4 centre, 8
    // bottom-right; values outside 0..8 are clamped.
    const int column = std::clamp(fixPoint, 0, 8) % 3, row = std::clamp(fixPoint, 0, 8) / 3;
    const int left = box.left() + (column == 0 ? 0 : column == 1 ? (box.width() - fw) / 2 : box.width() - fw);
    const int top = box.top() + (row == 0 ? 0 : row == 1 ? (box.height() - fh) / 2 : box.height() - fh);
    return {left, top, fw, fh};
}

bool KeepCutFrame(const QRect& previous, QSize imageSize, int arrange) {
    return (arrange == 1 || arrange == 2) && previous.width() > 0 && previous.height() > 0 &&
           QRect(QPoint(0, 0), imageSize).contains(previous);
}
