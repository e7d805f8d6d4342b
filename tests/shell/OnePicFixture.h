// What the single-picture view's tests share: a host that records what the view hands it,
// and pictures as image objects.
#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

#include "imaging/LQDib.h"
#include "shell/ULOnePic.h"
#include "tests/shell/ShellFixture.h"

namespace onepictest {

// The rest of the shell as the view sees it: records what it is handed.
class TestHost : public TOnePicHost {
public:
    void AddEditedImage(TLQImageRef image, int originStep) override {
        added.push_back(image);
        origins.push_back(originStep);
    }
    void LeaveTo(int step) override { left.push_back(step); }
    std::optional<TLQFrame> SelectedFormat() override { return format; }

    std::vector<TLQImageRef> added;
    std::vector<int> origins;
    std::vector<int> left;
    std::optional<TLQFrame> format;
};

inline std::unique_ptr<TLQDib> dibOf(const QImage& image) {
    auto dib = std::make_unique<TLQDib>();
    dib->AttachHandle(rv::RVTDib::DdbtoDib(image.convertToFormat(QImage::Format_RGB32)));
    return dib;
}

inline QImage pixelsOf(TLQDib& dib) {
    TLQDibLock lock(dib);
    return dib.ToQImage(0, dib.Height());
}

// A colourful picture: gradients in each channel, so every effect changes it.
inline QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 + x * 170 / w, 60 + y * 150 / h, 30 + (x + y) * 100 / (w + h)));
    return image;
}

}  // namespace onepictest
