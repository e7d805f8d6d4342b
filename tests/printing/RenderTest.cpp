// The one renderer of layout pages, drawn into pictures: tiles and the progress they count,
// the resolution limit, unscaled tiles, the background's cells, turned areas, texts, shapes,
// stopping, images read for their area, and the schematic thumbnail.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>

#include <cmath>
#include <random>

#include "model/LQHelpers.h"
#include "model/LQImageFiles.h"
#include "model/LQMeasures.h"
#include "printing/LQExport.h"
#include "printing/LQTmplPrint.h"
#include "tests/model/PixelFixtures.h"
#include "tests/printing/PrintingFixtures.h"

namespace {

using fixture::imageArea;
using fixture::imageOf;
using fixture::picture;

// The settings of a printer of `dpi` whose page starts at the picture's corner.
TLQDrawSettings deviceAt(int dpi, const QSize& page, int tileResolution = 0, int filter = 4) {
    TLQDrawSettings s;
    s.PixelsPerCmX = s.PixelsPerCmY = dpi / kCmPerInch;
    s.Clip = QRect(QPoint(0, 0), page);
    s.DeviceResolution = dpi;
    s.TileResolution = tileResolution;
    s.MeasureDpi = dpi;
    s.FilterIndex = filter;
    return s;
}

struct Drawn {
    QImage page;
    bool ok = false;
    int tiles = 0;
    int total = 0;
    std::vector<int> progress;
    QString error;
    bool stopped = false;
};

// Draws the layout's page (its page size) at `dpi` on a white picture; `stopAt` > 0 answers
// "stop" at that progress report; `stopWhileReading` answers "stop" when asked while a picture
// is read.
Drawn draw(const TLQTemplate& layout, int dpi, int tileResolution = 0, int filter = 4, int stopAt = 0,
           bool stopWhileReading = false) {
    Drawn d;
    const QSize size(Round(dpi * layout.Page.Width * kInchPerCm), Round(dpi * layout.Page.Height * kInchPerCm));
    d.page = QImage(size, QImage::Format_RGB32);
    d.page.fill(Qt::white);
    QPainter painter(&d.page);
    TLQTemplateRenderer renderer(deviceAt(dpi, size, tileResolution, filter), [&](int percent) {
        if (percent < 0) return !stopWhileReading;  // only asked whether to stop
        d.progress.push_back(percent);
        return stopAt <= 0 || int(d.progress.size()) < stopAt;
    });
    d.total = renderer.ProgressTotal(layout);
    d.ok = renderer.DrawPage(painter, layout, layout.Page.Width, layout.Page.Height);
    d.tiles = renderer.TilesMade();
    d.error = renderer.ErrorText();
    d.stopped = renderer.Stopped();
    return d;
}

// A picture whose pixels tell their own coordinates: x in red and the low half of blue, y in
// green and the high half of blue.
std::unique_ptr<TLQDib> coordinatePicture(int w, int h) {
    return picture(w, h, [](int x, int y) { return qRgb(x & 255, y & 255, (x >> 8) | ((y >> 8) << 4)); });
}
QPoint coordinateOf(QRgb p) { return QPoint(qRed(p) | ((qBlue(p) & 15) << 8), qGreen(p) | ((qBlue(p) >> 4) << 8)); }

// A layout of 10 × 10 cm with one cell of 1024 × 700 device pixels at 600 dpi.
struct OneCell {
    TLQTemplate layout;
    TLQImageRef image;
    explicit OneCell(std::unique_ptr<TLQDib> picture) : image(imageOf(std::move(picture))) {
        layout.Page.Width = layout.Page.Height = 10;
        const double sx = 600 / kCmPerInch;
        imageArea(layout, 1, 1, float(1024 / sx), float(700 / sx)).SetImage(image);
    }
    QRect cell() const { return QRect(Round(600 / kCmPerInch), Round(600 / kCmPerInch), 1024, 700); }
};

TEST(Render, ACellIsCutIntoTilesThatJoinWithoutASeam) {
    // A picture of 256 × 175 pixels enlarged 4 times, nearest neighbour: every device pixel
    // names its source pixel.
    OneCell c(coordinatePicture(256, 175));
    const Drawn d = draw(c.layout, 600, 0, 1);
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    // 2 × 2 tiles (the third column and row have no size); the total counts
    // 5 + (2 × 2 + 2) × (1 + 1) units; each tile is one, then 100.
    EXPECT_EQ(d.tiles, 4);
    EXPECT_EQ(d.total, 17);
    EXPECT_EQ(d.progress, (std::vector<int>{0, 6, 12, 18, 24, 100}));
    // The tiles' parts of the picture follow each other without a gap or an overlap: along a
    // row and down a column the source goes up step by step and reaches every pixel once.
    const auto sourceAt = [&](int x, int y) { return coordinateOf(d.page.pixel(c.cell().x() + x, c.cell().y() + y)); };
    for (int y : {0, 300, 699}) {
        std::vector<int> columns;
        for (int x = 0; x < 1024; ++x)
            if (columns.empty() || columns.back() != sourceAt(x, y).x()) columns.push_back(sourceAt(x, y).x());
        ASSERT_EQ(columns.size(), 256u) << "row " << y;
        for (int i = 0; i < 256; ++i) EXPECT_EQ(columns[std::size_t(i)], i) << "row " << y;
    }
    for (int x : {0, 600, 1023}) {
        std::vector<int> rows;
        for (int y = 0; y < 700; ++y)
            if (rows.empty() || rows.back() != sourceAt(x, y).y()) rows.push_back(sourceAt(x, y).y());
        ASSERT_EQ(rows.size(), 175u) << "column " << x;
        for (int i = 0; i < 175; ++i) EXPECT_EQ(rows[std::size_t(i)], i) << "column " << x;
    }
    // And with a filter that reads beyond its tile, on a smooth picture: the rows and columns
    // at a tile border are as smooth as their neighbours.
    c.layout.Area(0).SetImage(imageOf(picture(2048, 1400, [](int x, int y) {
        return qRgb(int(127.5 + 127 * std::sin(x / 40.0)), int(127.5 + 127 * std::sin(y / 30.0)), 0);
    })));
    const Drawn bell = draw(c.layout, 600);
    const auto jump = [&](int x0, int y0, int dx, int dy) {
        const QRgb a = bell.page.pixel(c.cell().x() + x0, c.cell().y() + y0);
        const QRgb b = bell.page.pixel(c.cell().x() + x0 + dx, c.cell().y() + y0 + dy);
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b));
    };
    for (int y = 10; y < 500; y += 37) EXPECT_LE(jump(511, y, 1, 0), jump(509, y, 1, 0) + 2) << "row " << y;
    for (int x = 10; x < 250; x += 37) EXPECT_LE(jump(x, 511, 0, 1), jump(x, 509, 0, 1) + 2) << "column " << x;
}

TEST(Render, UnderAResolutionLimitTilesAreMadeSmallerAndStretched) {
    OneCell c(coordinatePicture(2048, 1400));
    const Drawn d = draw(c.layout, 600, 300);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.tiles, 4);
    // The first tile: 256 × 256 pixels made from its part of the picture, each drawn as a
    // block of 2 × 2 device pixels.
    const std::unique_ptr<TLQDib> tile = c.image->Dib()->MakeScaledPart(256, 256, QRect(0, 0, 1024, 1024), nullptr, 4);
    ASSERT_TRUE(tile);
    const QImage made = fixture::imageOfDib(*tile);
    const QImage drawn = d.page.copy(c.cell().x(), c.cell().y(), 512, 512);
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) wrong += drawn.pixel(x, y) != made.pixel(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

TEST(Render, WithoutResamplingTheCropIsStretchedByTheDevice) {
    // Every pixel of the picture has a colour of its own: its coordinates.
    TLQTemplate layout;
    layout.Page.Width = layout.Page.Height = 10;
    TLQImageRef image = imageOf(picture(100, 70, [](int x, int y) { return qRgb(x, y, 0); }));
    TLQTemplateArea& area = imageArea(layout, 1, 1, 8, 5);
    area.SetImage(image);
    area.Crop = {10, 20, 50, 35};
    const Drawn d = draw(layout, 100, 0, 0);
    ASSERT_TRUE(d.ok);
    const QRect cell(Round(100 / kCmPerInch), Round(100 / kCmPerInch), Round(8 * 100 / kCmPerInch), Round(5 * 100 / kCmPerInch));
    int outside = 0, far = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QRgb p = d.page.pixel(cell.x() + x, cell.y() + y);
            const int sx = qRed(p), sy = qGreen(p);
            outside += sx < 10 || sx >= 60 || sy < 20 || sy >= 55;
            far += std::abs(sx - (10 + x * 50.0 / cell.width())) > 1.01 || std::abs(sy - (20 + y * 35.0 / cell.height())) > 1.01;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(far, 0);
}

TEST(Render, TheBackgroundCellCoversThePage) {
    // A 5 × 5 cm cell on A4: 5 columns and 6 rows, the last ones cut by the page.
    TLQTemplate layout;
    layout.Page.Width = 21;
    layout.Page.Height = 29.7f;
    TLQTemplateArea& background = imageArea(layout, 0, 0, 5, 5);
    background.Name = QStringLiteral("Background");
    background.SetImage(imageOf(picture(50, 50, [](int x, int y) {
        return x == 0 || y == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 200);
    })));
    const Drawn d = draw(layout, 100, 0, 1);  // nearest neighbour keeps the red border red
    ASSERT_TRUE(d.ok);
    int white = 0;
    for (int y = 0; y < d.page.height(); ++y)
        for (int x = 0; x < d.page.width(); ++x) white += d.page.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_EQ(white, 0);
    const int step = Round(5 * 100 / kCmPerInch);  // 197
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(d.page.pixel(col * step + 5, row * step), qRgb(255, 0, 0)) << col << "," << row;
    EXPECT_EQ(d.page.pixel(d.page.width() - 1, d.page.height() - 1), qRgb(0, 0, 200));  // the last, cut cell
}

// The polygon of an area turned about its centre, on the device.
QPolygonF turnedPolygon(const TLQTemplateArea& area, int dpi) {
    const double s = dpi / kCmPerInch;
    const QRect rect(Round(s * area.Left), Round(s * area.Top), Round(s * area.Width), Round(s * area.Height));
    const std::array<QPoint, 4> corners = RotatedCorners(rect, area.Angle, false);
    QPolygonF polygon(QPolygon(corners.begin(), corners.end()));
    polygon << polygon.front();  // closed, so that its outline has all four sides
    return polygon;
}

// Pixels of `colourOf` outside the polygon grown by 2 pixels, and others inside it shrunk by 2.
std::pair<int, int> strayPixels(const QImage& page, const QPolygonF& polygon, const std::function<bool(QRgb)>& colourOf) {
    QPainterPath path;
    path.addPolygon(polygon);
    QPainterPathStroker stroker;
    stroker.setWidth(4);
    const QPainterPath border = stroker.createStroke(path);
    int outside = 0, missing = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            if (border.contains(p)) continue;
            const bool inside = path.contains(p);
            const bool coloured = colourOf(page.pixel(x, y));
            outside += !inside && coloured;
            missing += inside && !coloured;

        }
    return {outside, missing};
}

TEST(Render, ATurnedImageAreaFillsItsTurnedPolygon) {
    TLQTemplate layout;
    layout.Page.Width = 10;
    layout.Page.Height = 8;
    for (const int angle : {30, -6, 90, 200}) {
        layout.Areas.clear();
        // A blue ground below: the turned picture's white corners must not cover it.
        TLQTemplateArea& ground = layout.AddArea();
        ground.Kind = TLQTemplateArea::Rectangle;
        ground.Width = 10, ground.Height = 8;
        ground.FillStyle = 0;
        ground.LineWidth = 0;
        ground.LineColor = ground.FillColor = 0xFF0000;
        TLQTemplateArea& area = imageArea(layout, 2, 2, 6, 4);
        area.Angle = angle;
        area.SetImage(imageOf(picture(300, 200, [](int, int) { return qRgb(220, 20, 20); })));
        const Drawn d = draw(layout, 100);
        ASSERT_TRUE(d.ok);
        const auto [outside, missing] =
            strayPixels(d.page, turnedPolygon(area, 100), [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 100; });
        EXPECT_EQ(outside, 0) << angle;
        EXPECT_EQ(missing, 0) << angle;
        const int paintedOver =
            strayPixels(d.page, turnedPolygon(area, 100), [](QRgb p) { return p != qRgb(0, 0, 255); }).first;
        EXPECT_EQ(paintedOver, 0) << angle << ": the ground was painted over outside the turned area";
    }
}

TEST(Render, TextFollowsTheOutputResolutionAndTurnsWithItsArea) {
    // The same text at 300 and 600 dpi: the ink of the larger is the smaller's, doubled.
    TLQTemplate layout;
    layout.Page.Width = 12;
    layout.Page.Height = 8;
    TLQTemplateArea& text = layout.AddArea();
    text.Left = 1, text.Top = 2, text.Width = 10, text.Height = 3;
    text.Text.SetText(QStringLiteral("Urlaub am Wörthersee\nJuli 2026"));
    text.Text.Font.Name = QStringLiteral("Arial");
    text.Text.Font.Size = 24;
    text.Text.Alignment = 2;
    const auto inkOf = [](const QImage& page) {
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        return ink;
    };
    const QRect small = inkOf(draw(layout, 300).page), large = inkOf(draw(layout, 600).page);
    ASSERT_FALSE(small.isEmpty());
    EXPECT_NEAR(large.left(), 2 * small.left(), 3);
    EXPECT_NEAR(large.top(), 2 * small.top(), 3);
    EXPECT_NEAR(large.right(), 2 * small.right(), 3);
    EXPECT_NEAR(large.bottom(), 2 * small.bottom(), 3);

    // Turned, with its background: the background fills the turned area and the ink stays in it.
    text.Angle = 25;
    text.Text.BackColor = 0x00FFFF;  // yellow as the platform stores it (red in the low byte)
    const Drawn d = draw(layout, 300);
    const auto [outside, missing] = strayPixels(d.page, turnedPolygon(text, 300), [](QRgb p) { return p != qRgb(255, 255, 255); });
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(missing, 0);
}

TEST(Render, ShapesFollowTheirKindAngleAndFill) {
    TLQTemplate layout;
    layout.Page.Width = layout.Page.Height = 10;
    TLQTemplateArea& shape = layout.AddArea();
    shape.Left = 2, shape.Top = 2, shape.Width = 6, shape.Height = 4;
    shape.LineWidth = 0.1f;
    shape.LineColor = 0x0000FF;  // red
    shape.FillColor = 0xFF0000;  // blue
    const double s = 100 / kCmPerInch;
    const QPoint bottomLeft(Round(2 * s) + 3, Round(6 * s) - 3), topRight(Round(8 * s) - 3, Round(2 * s) + 3);
    const QPoint topLeft(Round(2 * s) + 3, Round(2 * s) + 3), bottomRight(Round(8 * s) - 3, Round(6 * s) - 3);
    const QPoint centre(Round(5 * s), Round(4 * s));
    const auto red = [](QRgb p) { return qRed(p) > 150 && qBlue(p) < 100; };
    // A line runs along the diagonal its angle chooses; a negative angle draws nothing.
    struct Line {
        int angle;
        bool rising;  // bottom-left to top-right
        bool drawn;
    } lines[] = {{45, true, true}, {135, false, true}, {200, true, true}, {300, false, true}, {-10, false, false}};
    shape.Kind = TLQTemplateArea::Line;
    for (const Line& l : lines) {
        shape.Angle = l.angle;
        const QImage page = draw(layout, 100).page;
        EXPECT_EQ(red(page.pixel(l.rising ? bottomLeft : topLeft)), l.drawn) << l.angle;
        EXPECT_EQ(red(page.pixel(l.rising ? topRight : bottomRight)), l.drawn) << l.angle;
        EXPECT_FALSE(red(page.pixel(l.rising ? topLeft : bottomLeft))) << l.angle;
    }
    // A solid rectangle: outline and fill; turned by 90 degrees it stands upright.
    shape.Kind = TLQTemplateArea::Rectangle;
    shape.FillStyle = 0;
    shape.Angle = 0;
    QImage page = draw(layout, 100).page;
    EXPECT_EQ(page.pixel(centre), qRgb(0, 0, 255));
    EXPECT_TRUE(red(page.pixel(Round(2 * s) + 1, Round(4 * s))));
    shape.Angle = 90;
    page = draw(layout, 100).page;
    EXPECT_EQ(page.pixel(Round(2.5 * s), Round(4 * s)), qRgb(255, 255, 255));  // left of the upright one
    EXPECT_EQ(page.pixel(Round(5 * s), Round(1.5 * s)), qRgb(0, 0, 255));      // above the lying one
    // An ellipse leaves the corners of its rectangle free; a hatch leaves white between its lines.
    shape.Kind = TLQTemplateArea::Ellipse;
    shape.Angle = 0;
    page = draw(layout, 100).page;
    EXPECT_EQ(page.pixel(centre), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(topLeft), qRgb(255, 255, 255));
    shape.FillStyle = 2;  // horizontal lines
    page = draw(layout, 100).page;
    int white = 0, blue = 0;
    for (int y = centre.y() - 10; y < centre.y() + 10; ++y) {
        white += page.pixel(centre.x(), y) == qRgb(255, 255, 255);
        blue += page.pixel(centre.x(), y) == qRgb(0, 0, 255);
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(blue, 0);
}

TEST(Render, AStopEndsThePageAtTheNextTile) {
    OneCell c(coordinatePicture(2048, 1400));
    const Drawn d = draw(c.layout, 600, 0, 4, 2);  // stop at the first tile's report
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.stopped);
    EXPECT_TRUE(d.error.isEmpty());
    EXPECT_EQ(d.tiles, 1);
    EXPECT_EQ(d.progress, (std::vector<int>{0, 6}));
    // A stop answered before anything is drawn draws nothing.
    const Drawn none = draw(c.layout, 600, 0, 4, 1);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.tiles, 0);
}

class RenderFiles : public fixture::PixelTest {
protected:
    fixture::GermanCatalog catalog;
    lqtest::TempDir files;
};

TEST_F(RenderFiles, AnImageIsReadForItsAreaAndLetGoAfterwards) {
    const QString file = fixture::pictureFile(files, "green.png", 200, 100, [](int, int) { return qRgb(0, 180, 0); });
    TLQTemplate layout;
    layout.Page.Width = layout.Page.Height = 10;
    imageArea(layout, 1, 1, 4, 2).SetImage(MakeImage(file));
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    const Drawn d = draw(layout, 100);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.page.pixel(Round(3 * 100 / kCmPerInch), Round(2 * 100 / kCmPerInch)), qRgb(0, 180, 0));
    EXPECT_FALSE(layout.Area(0).Image()->Dib()->HasPixels());

    // Pixels that do not come back fail the area at once, naming the file.
    QFile::remove(file);
    const Drawn failed = draw(layout, 100);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.stopped);
    EXPECT_EQ(failed.error, LangString(1512) + QLatin1Char(' ') + file);
}

TEST_F(RenderFiles, AStopWhileAPictureIsReadIsAStopNotAFailure) {
    const QString file = fixture::pictureFile(files, "big.png", 2400, 1800, [](int x, int y) { return qRgb(x % 256, y % 256, 0); });
    TLQTemplate layout;
    layout.Page.Width = layout.Page.Height = 10;
    imageArea(layout, 1, 1, 4, 3).SetImage(MakeImage(file));
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    const Drawn d = draw(layout, 100, 0, 4, 0, true);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.stopped);
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    EXPECT_FALSE(layout.Area(0).Image()->Dib()->HasPixels());
}

TEST_F(RenderFiles, ASleepingJpegReadSmallerForItsCellsShowsTheSameCrop) {
    // 1600 × 1200 with a crop of 1200 × 900 into cells of 4 × 3 cm at 100 dpi (157 × 118): read
    // at a quarter, the crop still has more pixels than the cell. Then drawn again from the
    // whole picture in memory: the two pages must agree (a crop not carried over to the smaller
    // copy would show another part of the picture).
    const QString file = fixture::pictureFile(files, "smooth.jpg", 1600, 1200, [](int x, int y) {
        return qRgb(int(127.5 + 120 * std::sin(x / 90.0)), int(127.5 + 120 * std::sin(y / 70.0)), (x + y) / 12);
    });
    TLQTemplate layout;
    layout.Page.Width = layout.Page.Height = 10;
    TLQTemplateArea& area = imageArea(layout, 1, 1, 4, 3);
    area.SetImage(MakeImage(file));
    area.Crop = TLQCrop{300, 200, 1200, 900};
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    const Drawn reduced = draw(layout, 100);
    ASSERT_TRUE(reduced.ok) << reduced.error.toStdString();
    const std::shared_ptr<TLQDib> dib = layout.Area(0).Image()->Dib();
    EXPECT_FALSE(dib->HasPixels());
    ASSERT_NE(dib->GetDibHandle(), nullptr);
    const Drawn whole = draw(layout, 100);
    ASSERT_TRUE(whole.ok);
    const QRect cell(Round(100 / kCmPerInch), Round(100 / kCmPerInch), Round(4 * 100 / kCmPerInch), Round(3 * 100 / kCmPerInch));
    double sum = 0;
    int largest = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb a = reduced.page.pixel(x, y), b = whole.page.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    EXPECT_LT(sum / (3.0 * cell.width() * cell.height()), 2.0);
    EXPECT_LE(largest, 24);
}

TEST(Schematic, ThumbnailsShowPageCellsTextsAndName) {
    TLQTemplate layout;
    layout.Name = QStringLiteral("Collage");
    layout.Page.Width = 20;
    layout.Page.Height = 10;
    imageArea(layout, 1, 1, 8, 8).SetImage(MakeImage(QStringLiteral("/photo.jpg")));
    imageArea(layout, 11, 1, 8, 4);
    TLQTemplateArea& text = layout.AddArea();
    text.Left = 11, text.Top = 6, text.Width = 8, text.Height = 3;
    text.Text.SetText(QStringLiteral("Hallo"));
    QImage thumb(200, 140, QImage::Format_RGB32);
    thumb.fill(Qt::gray);
    QPainter painter(&thumb);
    ASSERT_TRUE(DrawTemplate(painter, layout, thumb.rect(), TLQDrawMode::Schematic, Qt::gray));
    painter.end();
    const QColor caption = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The page is 200 wide (10 pixels per cm) and sits above the name line.
    EXPECT_EQ(thumb.pixel(50, 50), caption.rgb());             // the cell with a picture
    EXPECT_EQ(thumb.pixel(150, 30), qRgb(255, 255, 255));      // the empty cell
    EXPECT_EQ(thumb.pixel(150, 75), qRgb(255, 255, 255));      // inside the text area
    int ink = 0;
    for (int x = 0; x < 200; ++x) ink += qGray(thumb.pixel(x, 108)) < 60;
    EXPECT_GT(ink, 0) << "the name below the page";
    EXPECT_FALSE(DrawTemplate(painter, TLQTemplate(), thumb.rect(), TLQDrawMode::Schematic, Qt::gray));
}

TEST(Export, ThePageAtTheResolutionWhiteWhereNothingIs) {
    fixture::GermanCatalog catalog;
    TLQTemplate layout;
    layout.Page.Width = 10;
    layout.Page.Height = 15;
    imageArea(layout, 1, 1, 4, 3).SetImage(imageOf(picture(40, 30, [](int, int) { return qRgb(10, 20, 30); })));
    TLQCanvasOptions options;
    options.Resolution = 150;
    QString error;
    const std::unique_ptr<TLQDib> bitmap = RenderPageBitmap(layout, options, {}, &error);
    ASSERT_TRUE(bitmap) << error.toStdString();
    EXPECT_EQ(bitmap->Width(), 591);   // Round(150 × 10 / 2.54)
    EXPECT_EQ(bitmap->Height(), 886);  // Round(150 × 15 / 2.54)
    EXPECT_EQ(bitmap->Bits(), 24);
    const QImage page = fixture::imageOfDib(*bitmap);
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(590, 885), qRgb(255, 255, 255));
    // The cell at exactly 150 dpi: 59 pixels from the edge, 236 × 177 pixels.
    EXPECT_EQ(page.pixel(59, 59), qRgb(10, 20, 30));
    EXPECT_EQ(page.pixel(58, 59), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(59 + 235, 59 + 176), qRgb(10, 20, 30));
    EXPECT_EQ(page.pixel(59 + 236, 59 + 176), qRgb(255, 255, 255));
    // A page without size cannot be drawn.
    TLQTemplate empty;
    EXPECT_FALSE(RenderPageBitmap(empty, options, {}, &error));
    EXPECT_EQ(error, LangString(1286));
}

}  // namespace
