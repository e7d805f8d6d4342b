// One QApplication for the capture tests, the frame pattern check, and a message sink that
// records what the dialogs say.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "capture/TestFrameSource.h"
#include "imaging/LQDib.h"
#include "platform/Dib.h"
#include "platform/MemBlock.h"
#include "platform/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace capturetest {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "capture_test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline QString catalog(const char* code) {
    return QString::fromStdString(lqtest::binaryDir() + "/share/lumquil/lang/" + code + ".lang");
}

// Records every message and answers OK.
class RecordedMessages {
public:
    RecordedMessages() {
        FOld = lqp::setMessageSink([this](const lqp::Message& m) {
            Texts << QString::fromStdString(m.text);
            return lqp::MsgAnswer::Ok;
        });
    }
    ~RecordedMessages() { lqp::setMessageSink(FOld); }
    QStringList Texts;

private:
    lqp::MessageSink FOld;
};

// The pixels of a packed 24-bit DIB, read from its bytes: rows bottom-up, padded to 4 bytes,
// blue-green-red. Null when the DIB is not that.
inline QImage dibPixels(TLQDib& dib) {
    TLQDibLock lock(dib);
    HLQMEM handle = dib.GetDibHandle();
    auto* p = static_cast<const std::uint8_t*>(lqMemLock(handle));
    const lqp::DibHeader h = lqp::readDibHeader(p);
    QImage out;
    if (h.bitCount == 24 && h.height > 0) {
        out = QImage(h.width, h.height, QImage::Format_RGB888);
        const std::size_t rowSize = (std::size_t(h.width) * 3 + 3) / 4 * 4;
        for (int y = 0; y < h.height; ++y) {
            const std::uint8_t* row = p + 40 + std::size_t(h.height - 1 - y) * rowSize;
            for (int x = 0; x < h.width; ++x) out.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
    }
    lqMemUnlock(handle);
    return out;
}

// Compares every pixel with the test pattern (plus `offset` in every channel); answers the
// count of pixels off by more than `tolerance` and reports the first.
inline int patternMismatches(TLQDib& dib, int tolerance, int offset = 0) {
    const QImage got = dibPixels(dib);
    if (got.isNull()) {
        ADD_FAILURE() << "not a 24-bit DIB";
        return -1;
    }
    int bad = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QColor want = TLQTestFrameSource::PatternColor(x, y, got.width(), got.height());
            const QColor have = got.pixelColor(x, y);
            const auto off = [&](int a, int b) { return std::abs(std::clamp(a + offset, 0, 255) - b) > tolerance; };
            if (off(want.red(), have.red()) || off(want.green(), have.green()) || off(want.blue(), have.blue())) {
                if (bad++ == 0)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": want " << want.name().toStdString() << " got "
                                  << have.name().toStdString();
            }
        }
    return bad;
}

}  // namespace capturetest
