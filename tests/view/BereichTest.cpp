// The area control: laying an area out at the view's size, its content and how it paints.
#include <thread>
#include <atomic>

#include "imaging/LQDib.h"
#include "tests/view/ViewFixtures.h"

namespace {

using viewtest::Photo;
using viewtest::ViewTest;

class AreaControl : public ViewTest {};

// ---- Layout ---------------------------------------------------------------------------------

TEST_F(AreaControl, LaysOutWholeCellsAndKeepsAreasOnThePage) {
    struct Case {
        const char* what;
        float left, top, width, height, cellWidth, cellHeight;
        int angle;
        float wantLeft, wantTop, wantWidth, wantHeight;
        int wantCols, wantRows, wantAngle;
    };
    // Page 20 × 30 cm, fit to page on.
    const Case cases[] = {
        {"10 cm with 4 cm cells and 0.5 gaps", 2, 2, 10, 4, 4, 4, 0, 2, 2, 8.5f, 4, 2, 1, 0},
        {"cells wider than the area still give one", 2, 2, 3, 3, 4, 3, 0, 2, 2, 4, 3, 1, 1, 0},
        {"left of the page moves to 0", -1, 2, 4, 4, 4, 4, 0, 0, 2, 4, 4, 1, 1, 0},
        {"2 cm past the right edge: narrower and lower", 18, 2, 4, 4, 4, 4, 0, 18, 2, 2, 2, 1, 1, 0},
        {"turned by 370 degrees is stored as 10", 2, 2, 4, 4, 4, 4, 370, 2, 2, 4, 4, 1, 1, 10},
        {"turned by -6 degrees is stored as 354", 2, 2, 4, 4, 4, 4, -6, 2, 2, 4, 4, 1, 1, 354},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBereich* area = Area(c.left, c.top, c.width, c.height);
        TLQTemplateArea& a = area->TmplArea();
        a.Left = c.left;
        a.CellWidth = c.cellWidth;
        a.CellHeight = c.cellHeight;
        a.Angle = c.angle;
        a.Cols = a.Rows = 0;
        area->UpdateBounds(1);
        EXPECT_FLOAT_EQ(a.Left, c.wantLeft);
        EXPECT_FLOAT_EQ(a.Top, c.wantTop);
        EXPECT_FLOAT_EQ(a.Width, c.wantWidth);
        EXPECT_FLOAT_EQ(a.Height, c.wantHeight);
        EXPECT_EQ(a.Cols, c.wantCols);
        EXPECT_EQ(a.Rows, c.wantRows);
        EXPECT_EQ(a.Angle, c.wantAngle);
        // 20 pixels per cm: the area rectangle is the centimetres × 20.
        EXPECT_EQ(area->AreaRect(), QRect(Round(a.Left * 20), Round(a.Top * 20), Round(a.Width * 20), Round(a.Height * 20)));
        view.DeleteArea(area);
    }
}

TEST_F(AreaControl, StoringBoundsGivesTheCentimetresOfThePixels) {
    TBereich* area = Area(1, 1, 4, 3);
    area->SetBounds(QRect(30, 50, 90, 70));
    area->StoreBounds();
    const TLQTemplateArea& a = area->TmplArea();
    EXPECT_FLOAT_EQ(a.Left, 1.5f);
    EXPECT_FLOAT_EQ(a.Top, 2.5f);
    EXPECT_FLOAT_EQ(a.Width, 4.5f);
    EXPECT_FLOAT_EQ(a.Height, 3.5f);
}

TEST_F(AreaControl, TurnedAreasAreHitInsideTheirTurnedCornersLinesAndEllipsesByTheirShape) {
    TBereich* turned = Area(5, 5, 6, 2);
    turned->TmplArea().Angle = 90;
    turned->UpdateBounds(0);
    const QPoint centre = turned->AreaRect().center();
    // A 6 × 2 cm area turned upright is 2 cm wide and 6 cm high on screen.
    EXPECT_TRUE(turned->HitTest(centre + QPoint(0, 50)));
    EXPECT_FALSE(turned->HitTest(centre + QPoint(50, 0)));

    TBereich* ellipse = Area(2, 15, 4, 4);
    ellipse->TmplArea().Kind = TLQTemplateArea::Ellipse;
    ellipse->UpdateBounds(0);
    const QRect e = ellipse->AreaRect();
    EXPECT_TRUE(ellipse->HitTest(e.center()));
    EXPECT_FALSE(ellipse->HitTest(e.topLeft() + QPoint(2, 2)));

    // A horizontal line has no height; it is reached within its pen's reach.
    TBereich* line = Area(2, 25, 8, 0.01f);
    line->TmplArea().Kind = TLQTemplateArea::Line;
    line->TmplArea().Height = 0;
    line->UpdateBounds(0);
    EXPECT_TRUE(line->HitTest(QPoint(100, 501)));
    EXPECT_FALSE(line->HitTest(QPoint(100, 510)));
}

// ---- Content --------------------------------------------------------------------------------

TEST_F(AreaControl, AnImageWithoutASizeIsRefusedAndTheAreaKeepsItsImage) {
    TBereich* area = Area(1, 1, 5, 5, 5, 5, 1, 1);
    TLQImageRef first = Photo("first.bmp", 300, 300);
    ASSERT_TRUE(area->SetImage(first));
    TLQImageRef empty = MakeImage("empty.bmp");  // no pixels, no stored size: 0 × 0 cm
    int changes = 0;
    view.OnChange = [&](TVorlage*, int code, bool&) { changes += code == lqchange::ImageAboutToChange; };
    EXPECT_FALSE(area->SetImage(empty));
    EXPECT_EQ(area->TmplArea().Image(), first.get());
    EXPECT_EQ(changes, 0);
    // Into an empty area it is not taken either.
    TBereich* other = Area(8, 1, 5, 5);
    EXPECT_FALSE(other->SetImage(empty));
    EXPECT_EQ(other->TmplArea().Image(), nullptr);
}

TEST_F(AreaControl, AnImageGivesAnEmptyAreaItsSizeShrunkToThePage) {
    // 3000 × 1500 pixels at 300 dpi: 25.4 × 12.7 cm, wider than the 20 cm page.
    TBereich* area = Area(2, 1, 3, 3);
    ASSERT_TRUE(area->SetImage(Photo("wide.bmp", 3000, 1500)));
    const TLQTemplateArea& a = area->TmplArea();
    EXPECT_EQ(a.Cols, 1);
    EXPECT_EQ(a.Rows, 1);
    EXPECT_NEAR(a.CellWidth, 18, 1e-4);      // page width − left
    EXPECT_NEAR(a.CellHeight, 9, 1e-4);      // at the image's ratio
}

TEST_F(AreaControl, ACropIsKeptInsideTheImage) {
    TBereich* area = Area(1, 1, 5, 5, 5, 5, 1, 1);
    ASSERT_TRUE(area->SetImageCropped(Photo("p.bmp", 400, 300), TLQCrop{350, -20, 200, 500}));
    EXPECT_EQ(area->TmplArea().Crop, (TLQCrop{350, 0, 50, 300}));
}

TEST_F(AreaControl, NumbersGoToEmptyImageAreasAndPlaceholdersFollowSetNumber) {
    TBereich* first = Area(1, 1, 4, 4, 4, 4, 1, 1);
    TBereich* second = Area(6, 1, 4, 4, 4, 4, 1, 1);
    TBereich* text = Area(1, 10, 8, 2);
    EXPECT_EQ(first->TmplArea().AreaNumber, 1);
    EXPECT_EQ(second->TmplArea().AreaNumber, 2);
    EXPECT_EQ(text->TmplArea().AreaNumber, 0);
    text->TmplArea().Text.SetText("<Bild1_Datum> und <Bild12_Name>\r\n<Bild_Name> <Bild123_Pfad>");
    text->SetNumber(7);
    EXPECT_EQ(text->TmplArea().Text.Text(), "<Bild7_Datum> und <Bild7_Name>\r\n<Bild_Name> <Bild123_Pfad>");
    text->RenumberPlaceholders(7, 3);
    EXPECT_EQ(text->TmplArea().Text.Lines.first(), "<Bild3_Datum> und <Bild3_Name>");
}

TEST_F(AreaControl, ZOrderMovesTheAreaInTheTemplateBehindABackground) {
    Area(1, 1, 2, 2);
    TBereich* b = Area(2, 2, 2, 2);
    TBereich* c = Area(3, 3, 2, 2);
    auto background = std::make_unique<TLQTemplateArea>();
    view.SetBackground(std::move(background));
    c->SetZOrder(false);
    EXPECT_EQ(&view.Template().Area(1), &c->TmplArea());
    EXPECT_TRUE(view.Template().Area(0).IsBackground());
    b->SetZOrder(true);
    EXPECT_EQ(&view.Template().Area(view.Template().AreaCount() - 1), &b->TmplArea());
    // The topmost area under a point is the last one painted.
    EXPECT_EQ(view.AreaAt(QPoint(50, 50)), b);
}

// ---- Painting -------------------------------------------------------------------------------

TEST_F(AreaControl, PaintsCellsWithTheImageOutlinesWithoutAndTheNumberLabel) {
    TBereich* filled = Area(1, 1, 8.5f, 4, 4, 4, 2, 1);
    TBereich* empty = Area(1, 10, 4, 4, 4, 4, 1, 1);
    ASSERT_TRUE(filled->SetImage(Photo("p.bmp", 400, 400)));
    QImage shot = Render();
    const QRect cell0 = QRect(20, 20, 80, 80), cell1 = QRect(110, 20, 80, 80);
    for (const QRect& cell : {cell0, cell1}) {
        // Green band on top, red left and blue right below it: the picture fills each cell.
        EXPECT_EQ(QColor(shot.pixel(cell.center().x(), cell.y() + 8)), QColor(0, 255, 0));
        EXPECT_EQ(QColor(shot.pixel(cell.x() + 20, cell.y() + 60)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(shot.pixel(cell.x() + 60, cell.y() + 60)), QColor(0, 0, 255));
    }
    // The gap between the cells shows the page.
    EXPECT_EQ(QColor(shot.pixel(105, 60)), QColor(Qt::white));
    // The empty area: silver inside, a black outline, the label "Bild2" at its top left.
    const QRect e = empty->AreaRect();
    EXPECT_EQ(QColor(shot.pixel(e.center())), QColor(Qt::lightGray));
    EXPECT_EQ(QColor(shot.pixel(e.x(), e.center().y())), QColor(Qt::black));
    bool labelInk = false;
    for (int x = e.x() + 2; x < e.x() + 40; ++x)
        for (int y = e.y() + 2; y < e.y() + 14; ++y) labelInk |= qGray(shot.pixel(x, y)) < 100;
    EXPECT_TRUE(labelInk);
    // Without help lines the empty cell is not shown on an editable page (white), nor its label.
    view.SetHelpLines(false);
    shot = Render();
    EXPECT_EQ(QColor(shot.pixel(e.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(e.x() + 5, e.y() + 7)), QColor(Qt::white));
    // In outline mode no picture is drawn.
    view.SetHelpLines(true);
    view.SetOutlineMode(true);
    shot = Render();
    EXPECT_EQ(QColor(shot.pixel(cell0.x() + 20, cell0.y() + 60)), QColor(Qt::white));
}

TEST_F(AreaControl, TheScaledImageIsKeptWithinThreePixelsAndMadeOnlyForSmallCells) {
    TBereich* area = Area(1, 1, 4, 4, 4, 4, 1, 1);
    ASSERT_TRUE(area->SetImage(Photo("p.bmp", 600, 600)));
    Render();
    ASSERT_FALSE(area->ScaledImage().isNull());
    EXPECT_EQ(area->ScaledImage().size(), QSize(80, 80));
    const qint64 made = area->ScaledImage().cacheKey();
    // 3 pixels more: the same cache.
    view.resize(403, 603);
    Render();
    EXPECT_EQ(area->ScaledImage().cacheKey(), made);
    // 10 pixels more: made again at the new size.
    view.resize(450, 675);
    Render();
    EXPECT_NE(area->ScaledImage().cacheKey(), made);
    EXPECT_EQ(area->ScaledImage().size(), QSize(90, 90));
    // A cell larger than the image is drawn from the screen copy, without a cache.
    view.resize(4000, 6000);
    Render();
    EXPECT_TRUE(area->ScaledImage().isNull());
}

TEST_F(AreaControl, AnImageAJobHoldsIsNeverWaitedFor) {
    TBereich* area = Area(1, 1, 4, 4, 4, 4, 1, 1);
    TLQImageRef image = Photo("p.bmp", 200, 200);
    ASSERT_TRUE(area->SetImage(image));
    const std::shared_ptr<TLQDib> dib = image->Dib();
    std::atomic<bool> held{false}, release{false};
    std::thread job([&] {
        const TLQDibLock lock(*dib);
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // Never drawn before: the cell shows as an empty one.
    QImage shot = Render();
    EXPECT_EQ(QColor(shot.pixel(area->AreaRect().center())), QColor(Qt::lightGray));
    release = true;
    job.join();
    // Drawn once, then held by a job again: the copy taken before is drawn.
    Render();
    area->DropScaledImage();
    held = release = false;
    std::thread again([&] {
        const TLQDibLock lock(*dib);
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    shot = Render();
    release = true;
    again.join();
    EXPECT_EQ(QColor(shot.pixel(area->AreaRect().x() + 10, area->AreaRect().y() + 60)), QColor(255, 0, 0));
}

TEST_F(AreaControl, HighDensityScreensGetPicturesAtDevicePixelsAndOnePixelOutlines) {
    TBereich* area = Area(1, 1, 4, 4, 4, 4, 1, 1);
    // Stripes of 5 pixels: at 2 device pixels per view pixel the cache is made at 160 × 160.
    TLQImageRef stripes = fixture::picture("stripes.bmp", 1600, 1600, [](int x, int) { return x % 10 < 5 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
    ASSERT_TRUE(area->SetImage(stripes));
    TBereich* empty = Area(10, 1, 4, 4, 4, 4, 1, 1);
    const QImage shot = Render(2);
    EXPECT_EQ(area->ScaledImage().size(), QSize(160, 160));
    EXPECT_EQ(area->ScaledImage().devicePixelRatio(), 2.0);
    // The outline of the empty area: one device pixel black, the next silver.
    const QRect e = empty->AreaRect();
    EXPECT_EQ(QColor(shot.pixel(2 * e.x(), 2 * e.center().y())), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(2 * e.x() + 1, 2 * e.center().y())), QColor(Qt::lightGray));
}

TEST_F(AreaControl, ALineRunsAlongTheDiagonalItsAngleChooses) {
    struct Case {
        int angle;
        bool risingLeftToRight;  // bottom-left to top-right (or the reverse)
    };
    for (const Case c : {Case{0, true}, Case{180, true}, Case{90, false}, Case{300, false}}) {
        SCOPED_TRACE(c.angle);
        TBereich* line = Area(2, 2, 5, 5);
        line->TmplArea().Kind = TLQTemplateArea::Line;
        line->TmplArea().LineWidth = 0;
        line->TmplArea().Angle = c.angle;
        line->UpdateBounds(0);
        const QImage shot = Render();
        const QRect r = line->AreaRect();
        const QPoint nearBottomLeft(r.x() + 10, r.y() + r.height() - 10), nearTopLeft(r.x() + 10, r.y() + 10);
        EXPECT_EQ(viewtest::DarkNear(shot, nearBottomLeft), c.risingLeftToRight);
        EXPECT_EQ(viewtest::DarkNear(shot, nearTopLeft), !c.risingLeftToRight);
        view.DeleteArea(line);
    }
}

TEST_F(AreaControl, TextIsDrawnWhereItsMeasuredPlacementSays) {
    TBereich* text = Area(2, 2, 10, 2);
    TLQText t;
    t.SetText("HHHH");
    t.Font.Name = "Arial";
    t.Font.Size = 36;
    t.BackColor = int(lqp::rgb(255, 255, 0));
    text->ApplyText(t);
    const QImage shot = Render();
    const QRect r = text->AreaRect();
    // The background fills the area; the letters start at its left edge.
    EXPECT_EQ(QColor(shot.pixel(r.x() + r.width() / 2, r.y() + 1)), QColor(255, 255, 0));
    int firstInk = -1;
    for (int x = r.x(); x < r.x() + r.width() && firstInk < 0; ++x)
        for (int y = r.y(); y < r.y() + r.height(); ++y)
            if (qGray(shot.pixel(x, y)) < 80) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, r.x());
    EXPECT_LE(firstInk, r.x() + 8);
    // The area took the text's size (measured at the output resolution).
    EXPECT_EQ(r.size(), text->MeasureText());
}

TEST_F(AreaControl, AHostileCellCountPaintsAtMostTheBoundedCells) {
    TBereich* area = Area(1, 1, 1, 1, 0.3f, 0.3f, 1, 1, 0, 0);
    area->TmplArea().Cols = 1 << 30;
    area->TmplArea().Rows = 1 << 30;
    area->UpdateBounds(0);
    // Ten thousand cells of 6 × 6 pixels at most, not a billion squared: one row of them
    // (the columns take the whole bound).
    const QImage shot = Render();
    EXPECT_EQ(QColor(shot.pixel(143, 23)), QColor(Qt::lightGray));
    EXPECT_EQ(QColor(shot.pixel(143, 33)), QColor(Qt::white));
}

TEST_F(AreaControl, AreasFarOffOrHugeAreKeptInPixelRangeAndTheOthersStillPaint) {
    // What a layout file or a paste may hold: places and sizes no page has, gaps larger than
    // the page or stepping backwards, fonts of a million points. Laying out and painting them
    // must end without leaving the range of int, and the ordinary area keeps being drawn.
    TBereich* ordinary = Area(1, 1, 3, 3, 3, 3, 1, 1);
    struct Case {
        float left, top, cellWidth, gapX;
        int cols, fontSize;
    };
    // (All start below the ordinary area, which ends 4 cm down.)
    for (const Case c : {Case{1e30f, 10, 3, 0.5f, 2, 0}, Case{2, 10, 1e30f, 0.5f, 2, 0},
                         Case{2, 10, 1, 1e30f, 50, 0}, Case{2, 10, 1, -1e30f, 50, 0},
                         Case{-3e8f, 10, 1e9f, 1e9f, 3, 0}, Case{2, 10, 0, 0, 0, 1000000},
                         Case{1e30f, 1e30f, 0, 0, 0, 1000000}}) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.cellWidth << " " << c.gapX << " " << c.fontSize);
        TBereich* far = c.fontSize ? Area(c.left, c.top, 1e30f, 1e30f) : Area(c.left, c.top, 3, 3, c.cellWidth, 3, c.cols, 1, c.gapX);
        if (c.fontSize) {
            TLQText t;
            t.SetText("Weit");
            t.Font.Size = c.fontSize;
            far->ApplyText(t);
        }
        for (const QRect& r : {far->AreaRect(), far->Bounds()}) {
            EXPECT_LE(std::abs(qint64(r.left())), qint64(kFarPixels));
            EXPECT_LE(std::abs(qint64(r.right())), 2 * qint64(kFarPixels));
        }
        const QImage shot = Render();
        const QRect o = ordinary->AreaRect();
        EXPECT_EQ(QColor(shot.pixel(o.x(), o.center().y())), QColor(Qt::black));
        view.DeleteArea(far);
    }
    // Lines and frames with a pen of any width are drawn and hit.
    for (const auto kind : {TLQTemplateArea::Line, TLQTemplateArea::Rectangle, TLQTemplateArea::Ellipse}) {
        TBereich* shape = Area(2, 10, 3, 3);
        shape->TmplArea().Kind = kind;
        shape->TmplArea().LineWidth = 1e30f;
        shape->UpdateBounds(0);
        Render();
        EXPECT_TRUE(shape->HitTest(shape->AreaRect().center()));
        QTest::mouseMove(&view, shape->AreaRect().center());
        view.DeleteArea(shape);
    }
}

}  // namespace
