// Pool images with real pixels, for the tests of the pixel side and of threads sharing images.
#pragma once

#include <gtest/gtest.h>

#include <QRgb>
#include <QSize>

#include <cstdlib>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "tests/support/TestSupport.h"

namespace fixture {

// A pool image of w × h pixels painted by `colour(x, y)`, rows written directly (fast enough
// for pictures of many megapixels).
template <class Colour>
TLQImageRef picture(const QString& name, int w, int h, Colour colour) {
    TLQImageRef image = MakeImage(name);
    const std::shared_ptr<TLQDib> dib = image->Dib();
    const TLQDibLock locked(*dib);
    dib->AttachHandle(rv::RVTDib::CreateDib(w, h, 24));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->Row(y);
        for (int x = 0; x < w; ++x, row += 3) {
            const QRgb c = colour(x, y);
            row[0] = std::uint8_t(qBlue(c));
            row[1] = std::uint8_t(qGreen(c));
            row[2] = std::uint8_t(qRed(c));
        }
    }
    dib->Changed();
    return image;
}

// A pool image of w × h pixels, every pixel the given colour.
inline TLQImageRef solidImage(const QString& name, int w, int h, QRgb colour) {
    return picture(name, w, h, [colour](int, int) { return colour; });
}

inline QRgb pixelOf(TLQDib& dib, int x, int y) {
    std::uint8_t b = 0, g = 0, r = 0;
    dib.GetPixelRGB(x, y, b, g, r);
    return qRgb(r, g, b);
}

// Temporary and dormant images in a cache folder of the test's own, a 1000 × 800 screen, and
// the settings and printer as they were afterwards.
class PixelTest : public testing::Test {
protected:
    PixelTest() {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        SetScreenSizeSource([] { return QSize(1000, 800); });
    }
    ~PixelTest() override {
        unsetenv("XDG_CACHE_HOME");
        SetScreenSizeSource({});
        SetPrinterMetricsSource(nullptr);
        SetModelSettings(TLQModelSettings());
    }
    lqtest::TempDir cache;
};

}  // namespace fixture
