#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "model/LQMeasures.h"
#include "model/LQSets.h"
#include "model/LQTextLayout.h"

namespace {

// Fonts need a GUI application; offscreen is enough.
class GuiApplication : public testing::Environment {
public:
    void SetUp() override { app = std::make_unique<QGuiApplication>(argc, argv); }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[5] = "test";
    char* argv[1] = {name};
    std::unique_ptr<QGuiApplication> app;
};
[[maybe_unused]] testing::Environment* const guiApplication = testing::AddGlobalTestEnvironment(new GuiApplication);

TLQText caption(int alignment) {
    TLQText text;
    text.Font.Name = QStringLiteral("Arial");
    text.Font.Size = 14;
    text.Alignment = std::uint8_t(alignment);
    return text;
}

// A frame on a device with `dpi` pixels per inch, measured at 300 dpi, for a box of the given
// size in centimetres at the origin.
TLQTextFrame frameAt(double dpi, double widthCm, double heightCm, int angle = 0) {
    TLQTextFrame frame;
    frame.PixelsPerCmX = frame.PixelsPerCmY = dpi / kCmPerInch;
    frame.Box = QRect(0, 0, Round(widthCm * frame.PixelsPerCmX), Round(heightCm * frame.PixelsPerCmY));
    frame.Centre = frame.Box.center();
    frame.Angle = angle;
    frame.MeasureDpi = 300;
    return frame;
}

const QStringList kLines = {QStringLiteral("Urlaub am Wörthersee"), QStringLiteral("Juli 2026"), QString()};

TEST(TextLayout, OnTheOutputDeviceCharactersFollowTheFontsOwnAdvances) {
    const TLQTextPlacement p = PlaceText(kLines, caption(0), frameAt(300, 12, 3));
    const QFontMetricsF metrics(p.Font);
    const QString& line = kLines[0];
    ASSERT_EQ(p.Glyphs.size(), std::size_t(line.size() + kLines[1].size()));
    for (qsizetype c = 0; c < line.size(); ++c) {
        EXPECT_EQ(p.Glyphs[std::size_t(c)].Text, line.mid(c, 1));
        EXPECT_NEAR(p.Glyphs[std::size_t(c)].TopLeft.x(), metrics.horizontalAdvance(line.left(c)), 1.0) << c;
        EXPECT_EQ(p.Glyphs[std::size_t(c)].TopLeft.y(), 0);
    }
    // Three lines share the box height: the second starts a third of the way down.
    EXPECT_EQ(p.Glyphs[std::size_t(line.size())].TopLeft.y(), Round(354.0 / 3));
}

TEST(TextLayout, TheScreenPutsEachCharacterWhereThePrinterDoes) {
    // The same caption on paper at 300 dpi and on a screen at a quarter of that: every
    // character lands at a quarter of its printed offset (within the pixel the cut can lose),
    // for every alignment, so a line that fits on paper fits on the screen and vice versa.
    for (int alignment : {0, 1, 2}) {
        const TLQTextFrame paper = frameAt(300, 12, 3), screen = frameAt(75, 12, 3);
        const TLQTextPlacement printed = PlaceText(kLines, caption(alignment), paper);
        const TLQTextPlacement shown = PlaceText(kLines, caption(alignment), screen);
        ASSERT_EQ(printed.Glyphs.size(), shown.Glyphs.size());
        for (std::size_t g = 0; g < printed.Glyphs.size(); ++g) {
            const double scale = double(screen.Box.width()) / paper.Box.width();
            EXPECT_NEAR(shown.Glyphs[g].TopLeft.x(), printed.Glyphs[g].TopLeft.x() * scale, 1.5)
                << "alignment " << alignment << " glyph " << g;
        }
    }
}

TEST(TextLayout, AlignmentPlacesTheLineAtTheLeftRightOrCentreOfTheBox) {
    const TLQTextFrame frame = frameAt(300, 12, 3);
    const QString& line = kLines[0];
    const qreal width = QFontMetricsF(PlaceText(kLines, caption(0), frame).Font).horizontalAdvance(line);
    const TLQTextPlacement right = PlaceText(kLines, caption(1), frame);
    const TLQTextPlacement centred = PlaceText(kLines, caption(2), frame);
    EXPECT_NEAR(right.Glyphs[0].TopLeft.x(), frame.Box.width() - width, 1.0);
    EXPECT_NEAR(centred.Glyphs[0].TopLeft.x(), (frame.Box.width() - width) / 2, 1.0);
}

TEST(TextLayout, ATurnedTextTurnsEveryCharacterAboutTheCentre) {
    const TLQTextFrame flat = frameAt(300, 12, 3), turned = frameAt(300, 12, 3, 90);
    const TLQTextPlacement a = PlaceText(kLines, caption(0), flat);
    const TLQTextPlacement b = PlaceText(kLines, caption(0), turned);
    ASSERT_EQ(a.Glyphs.size(), b.Glyphs.size());
    EXPECT_EQ(b.Angle, 90);
    for (std::size_t g = 0; g < a.Glyphs.size(); ++g) {
        // A quarter turn counter-clockwise on a y-down device: (dx, dy) becomes (dy, -dx).
        const QPoint d = a.Glyphs[g].TopLeft - flat.Centre;
        EXPECT_NEAR(b.Glyphs[g].TopLeft.x(), flat.Centre.x() + d.y(), 1) << g;
        EXPECT_NEAR(b.Glyphs[g].TopLeft.y(), flat.Centre.y() - d.x(), 1) << g;
    }
}

TEST(TextLayout, DrawnTextInksTheBoxWhereItWasPlaced) {
    const TLQTextFrame frame = frameAt(150, 10, 2);
    const TLQTextPlacement p = PlaceText({QStringLiteral("MMMM")}, caption(1), frame);
    QImage image(frame.Box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPlacedText(painter, p, Qt::black);
    painter.end();
    // Right-aligned: the ink sits in the right part of the box, none in the left half.
    int leftmostInk = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) leftmostInk = std::min(leftmostInk, x);
    EXPECT_GT(leftmostInk, image.width() / 2);
    EXPECT_LT(leftmostInk, image.width());
}

TEST(TextLayout, MeasuredLinesAreTheWidestLineAndTheirStackedHeight) {
    const QFont font = DeviceFont(caption(0).Font, 50);
    const QFontMetricsF metrics(font);
    const QSizeF size = MeasureLines(kLines, font);
    EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance(kLines[0]));
    EXPECT_DOUBLE_EQ(size.height(), metrics.height() * 3);
    EXPECT_EQ(FontPixelHeight(12, 300 / 2.54), 50);
}

}  // namespace
