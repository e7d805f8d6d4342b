// The layout view: its properties, edit modes, areas, page, jobs and drops.
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "model/LQHelpers.h"
#include "tests/view/ViewFixtures.h"

namespace {

using viewtest::Photo;
using viewtest::ViewTest;

// Adds change-code recording and a polling wait to ViewTest, whose SetUp shows a 20 × 30 cm page
// at 20 pixels per cm, i.e. 400 × 600 pixels.
class View : public ViewTest {
protected:
    // Records the change codes from now on.
    void Codes() {
        codes.clear();
        // Replaces any earlier OnChange handler, so only codes fired after this call are seen; the
        // bool out-parameter is left untouched.
        view.OnChange = [this](TVorlage*, int code, bool&) { codes.push_back(code); };
    }
    // Runs the event loop until `done` holds or a second has passed.
    template <class Done>
    static void WaitFor(Done done) {
        // At most 100 waits of 10 ms. It returns quietly on timeout, so callers check the
        // condition again afterwards with an EXPECT.
        for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(10);
    }
    // Tells only whether a code occurred; tests that need how many times use std::count on codes.
    bool Fired(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
};

TEST_F(View, ZoomIsClampedAndAnEqualValueFiresNothing) {
    Codes();
    struct Case {
        float set, want;
        bool fires;
    };
    // Order matters, since whether a case fires depends on the zoom left by the previous one. 0.5
    // is raised to 1, which equals the start zoom, so nothing fires. 12 is cut to 10 and fires,
    // and 10 again fires nothing. 3.5 is kept, and NaN falls back to 1 and fires because the zoom
    // was 3.5.
    for (const Case c : {Case{0.5f, 1, false}, Case{12, 10, true}, Case{10, 10, false}, Case{3.5f, 3.5f, true}, Case{NAN, 1, true}}) {
        // Cleared for each case so that Fired sees only this SetZoom.
        codes.clear();
        view.SetZoom(c.set);
        EXPECT_FLOAT_EQ(view.Zoom(), c.want) << c.set;
        EXPECT_EQ(Fired(lqchange::Zoom), c.fires) << c.set;
    }
}

TEST_F(View, NewAreasWithoutAPlaceCascadeAndStartAgain) {
    // At 20 pixels per cm this page is 100 × 160 pixels.
    ShowPage(5, 8, 20);  // the cascade turns back past 5 − 3.5 = 1.5 cm across and 8 − 4.5 = 3.5 down
    std::vector<std::pair<float, float>> at;
    for (int i = 0; i < 5; ++i) {
        // A zero size and position leave the place and the 3.5 × 4.5 cm size to the view; each
        // call also selects its new area.
        const TLQTemplateArea& a = view.NewArea(0, 0, 0, 0)->TmplArea();
        at.emplace_back(a.Left, a.Top);
        EXPECT_FLOAT_EQ(a.Width, 3.5f);
        EXPECT_FLOAT_EQ(a.Height, 4.5f);
        EXPECT_EQ(a.Name, "NewAreaX");
    }
    // Positions step by 0.5 cm on both axes; the fifth area starts again at 1.0 cm across while
    // its top keeps stepping to 2.5 cm.
    const std::vector<std::pair<float, float>> want = {{0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.5f}, {2.0f, 2.0f}, {1.0f, 2.5f}};
    EXPECT_EQ(at, want);
    // The last area made is the selection.
    EXPECT_EQ(view.SingleSelected(), view.AreaControl(4));
}

TEST_F(View, RenumberGoesInReadingOrderAndOrderModeCountsFromOne) {
    // Left, top, width and height in cm, then a 2 cm cell in 1 × 1 cells, which makes these image
    // areas.
    TBereich* a = Area(1, 5, 2, 2, 2, 2, 1, 1);
    TBereich* b = Area(9, 1, 2, 2, 2, 2, 1, 1);
    TBereich* c = Area(2, 1, 2, 2, 2, 2, 1, 1);
    // Reading order is by top, then left: c (2, 1) and b (9, 1) share a top, so c comes first and
    // a at top 5 last; the controls are reordered to match, so index 0 is c.
    view.Renumber();
    EXPECT_EQ(a->TmplArea().AreaNumber, 3);
    EXPECT_EQ(b->TmplArea().AreaNumber, 2);
    EXPECT_EQ(c->TmplArea().AreaNumber, 1);
    EXPECT_EQ(view.AreaControl(0), c);
    EXPECT_EQ(view.AreaControl(2), a);
    // Clicks in emOrder number 1, 2, 3 in click order; switching to the mode starts at 1 again.
    view.SetEditMode(emOrder);
    // In the first round a gets 1 and b gets 2.
    for (TBereich* area : {a, b}) QTest::mouseClick(&view, Qt::LeftButton, {}, area->AreaRect().center());
    // Setting emOrder again restarts the count although the mode does not change.
    view.SetEditMode(emOrder);
    // The second round gives b 1 and c 2, while a keeps its 1 from the first round.
    for (TBereich* area : {b, c}) QTest::mouseClick(&view, Qt::LeftButton, {}, area->AreaRect().center());
    EXPECT_EQ(a->TmplArea().AreaNumber, 1);
    EXPECT_EQ(b->TmplArea().AreaNumber, 1);
    EXPECT_EQ(c->TmplArea().AreaNumber, 2);
}

TEST_F(View, DrawingModesClearTheSelectionAndEveryModeChangeIsReported) {
    TBereich* a = Area(1, 1, 2, 2);
    for (TLQEditMode mode : {emSelect, emRotate, emEdit, emMark, emZoomIn, emFrame, emText, emOrder, emLine, emRectangle, emEllipse}) {
        // Selected again on every pass, because a drawing mode in the previous pass cleared the
        // selection.
        view.Selector().Select(a, true);
        Codes();
        view.SetEditMode(mode);
        // Only these four modes keep the selection; every drawing mode must detach the selector.
        const bool keeps = mode == emSelect || mode == emRotate || mode == emEdit || mode == emMark;
        EXPECT_EQ(view.Selector().Attached(), keeps) << mode;
        EXPECT_TRUE(Fired(lqchange::EditMode));
    }
}

TEST_F(View, BandsDrawNewImageAreasAndShapes) {
    struct Case {
        TLQEditMode mode;
        QPoint from, to;
        int kind, angle;
        bool image;
    };
    // Pixel points at 20 pixels per cm: x from 40 to 140 gives Left 2 cm and Width 5 cm in every
    // case, including the ellipse dragged from bottom right to top left.
    const Case cases[] = {
        {emFrame, QPoint(40, 60), QPoint(140, 120), TLQTemplateArea::Ordinary, 0, true},
        {emLine, QPoint(40, 160), QPoint(140, 60), TLQTemplateArea::Line, 45, false},    // drawn up and right
        {emLine, QPoint(40, 60), QPoint(140, 160), TLQTemplateArea::Line, 315, false},   // down and right
        {emRectangle, QPoint(40, 60), QPoint(140, 120), TLQTemplateArea::Rectangle, 0, false},
        {emEllipse, QPoint(140, 120), QPoint(40, 60), TLQTemplateArea::Ellipse, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view.SetEditMode(c.mode);
        Drag(c.from, c.to);
        // Called after the drag; it must build the area from the band just drawn, select it and
        // return to emSelect.
        TBereich* area = view.NewAreaFromBand();
        ASSERT_NE(area, nullptr);
        const TLQTemplateArea& a = area->TmplArea();
        EXPECT_EQ(a.Kind, c.kind);
        EXPECT_EQ(a.Angle, c.angle);
        EXPECT_EQ(area->IsImageArea(), c.image);
        EXPECT_FLOAT_EQ(a.Left, 2);
        EXPECT_FLOAT_EQ(a.Width, 5);
        EXPECT_EQ(view.EditMode(), emSelect);
        EXPECT_EQ(view.SingleSelected(), area);
        // Removed so that the cases do not pile up areas on the page.
        view.DeleteArea(area);
    }
}

// The point 200, 300 pixels is 10 × 15 cm, and the image's centre lands there: Left = 10 − 5.08 /
// 2.
TEST_F(View, DroppedImagesAreCentredOnThePointerAndKeptOnThePage) {
    // 600 × 300 pixels at 300 dpi: 5.08 × 2.54 cm.
    TBereich* centred = view.DropImage(Photo("a.bmp", 600, 300), 200, 300);
    ASSERT_NE(centred, nullptr);
    EXPECT_NEAR(centred->TmplArea().Left, 10 - 2.54, 1e-4);
    EXPECT_NEAR(centred->TmplArea().Top, 15 - 1.27, 1e-4);
    // 395, 595 pixels is 19.75 × 29.75 cm, so a centred image would overhang the page; it is moved
    // in until its right and bottom edges meet the page's edges.
    TBereich* corner = view.DropImage(Photo("b.bmp", 600, 300), 395, 595);
    EXPECT_NEAR(corner->TmplArea().Left, 20 - 5.08, 1e-4);
    EXPECT_NEAR(corner->TmplArea().Top, 30 - 2.54, 1e-4);
    // 4800 × 2400 pixels (40.6 cm) on a 20 cm page: 80 % of the page's width at the aspect.
    TBereich* large = view.DropImage(Photo("c.bmp", 4800, 2400), 200, 300);
    // 80 % of 20 cm is 16 cm, and the 2:1 aspect gives 8 cm.
    EXPECT_NEAR(large->TmplArea().CellWidth, 16, 1e-4);
    EXPECT_NEAR(large->TmplArea().CellHeight, 8, 1e-4);
    EXPECT_EQ(large->TmplArea().Image()->FileName, "c.bmp");
    // An image without a size makes no area.
    EXPECT_EQ(view.DropImage(MakeImage("none.bmp"), 100, 100), nullptr);
}

TEST_F(View, DroppedTextsTakeTheirAreaSizeAndTheSelection) {
    TLQText text;
    text.SetText("Gruß");
    text.AreaWidth = 6;
    // The point 100, 100 pixels is 5 cm, which becomes Left; text areas get no horizontal gap.
    TBereich* area = view.DropText(text, 100, 100);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsTextArea());
    EXPECT_FALSE(area->IsImageArea());
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5);
    EXPECT_FLOAT_EQ(area->TmplArea().GapX, 0);
    EXPECT_EQ(view.SingleSelected(), area);
    // The area takes its text's size.
    EXPECT_EQ(area->AreaRect().size(), area->MeasureText());
}

TEST_F(View, APageFormatIsTheViewsOwnCopyAndAreasOutsideANewPageArePulledInOrDeleted) {
    TBereich* inside = Area(1, 1, 2, 2);
    Area(16, 25, 3, 3);
    {
        // Made in an inner block, so it is gone before the checks and the view must keep its own
        // copy.
        TLQPage format;
        format.Width = 10;
        format.Height = 15;
        view.SetPageFormat(format);
    }
    EXPECT_FLOAT_EQ(view.PageWidth(), 10);
    // The view keeps its 400 pixel width, so a 10 cm page gives 40 pixels per cm and the 1 cm
    // square at (1, 1) covers 40..120 pixels.
    EXPECT_FLOAT_EQ(view.PixelsPerCmX(), 40);
    EXPECT_EQ(inside->AreaRect(), QRect(40, 40, 80, 80));
    // nullopt drops the page override and returns to the template's 20 cm page.
    view.SetPageFormat(std::nullopt);
    EXPECT_FLOAT_EQ(view.PageWidth(), 20);

    TLQPage small;
    small.Width = 12;
    small.Height = 20;
    // The second area, at (16, 25) and 3 cm in size, reaches 19 × 28 cm, beyond the 12 × 20 page.
    EXPECT_FALSE(view.FitsPage(small));
    // With true, outside areas are pulled in: Left 12 − 3 = 9, Top 20 − 3 = 17.
    view.ApplyPageFormat(small, true);
    ASSERT_EQ(view.AreaCount(), 2);
    EXPECT_FLOAT_EQ(view.AreaControl(1)->TmplArea().Left, 9);
    EXPECT_FLOAT_EQ(view.AreaControl(1)->TmplArea().Top, 17);
    EXPECT_TRUE(view.FitsPage(small));
    Area(11, 18, 3, 3);
    TLQPage tiny;
    tiny.Width = 5;
    tiny.Height = 5;
    // With false, areas that do not fit are deleted. On a 5 × 5 page only the area spanning 1..3
    // cm stays; the areas at (9, 17) and (11, 18) go.
    view.ApplyPageFormat(tiny, false);
    EXPECT_EQ(view.AreaCount(), 1);
    EXPECT_EQ(view.AreaControl(0), inside);
}

// Answers every metric query from a fixed set of values; it is installed through
// SetPrinterMetricsSource.
class FixedPrinter : public TLQPrinterMetricsSource {
public:
    explicit FixedPrinter(TLQPrinterMetrics m) : metrics(m) {}
    std::optional<int> Metric(TPrinterMetric which) const override { return metrics.Metric(which); }
    TLQPrinterMetrics metrics;
};

TEST_F(View, ThePrintersPaperGivesAPageAndItsMarginsAreHatched) {
    // Before this test sets a source, the printer page is 21 × 29.7 cm.
    EXPECT_NEAR(TVorlage::PageFromPrinter().Width, 21.0, 0.01);
    EXPECT_NEAR(TVorlage::PageFromPrinter().Height, 29.7, 0.01);
    // A letter sheet at 600 dpi printing all but 1 cm (236 pixels) on every side.
    TLQPrinterMetrics m;
    m.ResolutionX = m.ResolutionY = 600;
    // 5100 × 6600 pixels at 600 dpi is 8.5 × 11 inches, i.e. 21.59 × 27.94 cm; 236 pixels is 236 /
    // 600 × 2.54 ≈ 1 cm.
    m.PaperWidth = 5100;
    m.PaperHeight = 6600;
    m.PrintableWidth = 5100 - 2 * 236;
    m.PrintableHeight = 6600 - 2 * 236;
    m.OffsetX = m.OffsetY = 236;
    SetPrinterMetricsSource(std::make_shared<FixedPrinter>(m));
    EXPECT_NEAR(TVorlage::PageFromPrinter().Width, 21.59, 0.01);
    view.SetShowPrintable(true);
    // At 20 pixels per cm the 1 cm margin is 20 pixels, and row 300 is mid-page. The checks leave
    // a tolerance of 2 pixels on each side of the margin's edge.
    const QImage shot = Render();
    // Red hatching in the outer 20 pixels, none further in.
    bool red = false;
    for (int x = 0; x < 18; ++x) red |= shot.pixel(x, 300) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
    for (int x = 22; x < 60; ++x) EXPECT_EQ(shot.pixel(x, 300), qRgb(255, 255, 255)) << x;
}

// Counts how often the printer is asked.
class CountingPrinter : public FixedPrinter {
public:
    using FixedPrinter::FixedPrinter;
    // Metric is const, hence the mutable counter.
    std::optional<int> Metric(TPrinterMetric which) const override {
        ++asked;
        return FixedPrinter::Metric(which);
    }
    mutable int asked = 0;
};

TEST_F(View, AViewWithoutATemplateLeavesThePrinterUnaskedUntilATemplatePaints) {
    // Asking a print system may wait on it; the program's start shows an empty view.
    TLQPrinterMetrics m;
    m.PrintableWidth = 2480 - 2 * 118;  // 1 cm unprintable at each side of A4 at 300 dpi
    m.OffsetX = 118;
    auto printer = std::make_shared<CountingPrinter>(m);
    SetPrinterMetricsSource(printer);
    // A second view with no template loaded, only a size and printable margins switched on.
    TVorlage empty;
    empty.resize(420, 594);
    empty.SetShowPrintable(true);
    empty.show();
    // Lets the event loop deliver the paint of the empty view before the printer count is read.
    QTest::qWait(20);
    QImage shot(empty.size(), QImage::Format_RGB32);
    empty.render(&shot);
    EXPECT_EQ(printer->asked, 0);
    // A template shown later is hatched by the printer's margins all the same.
    TLQTemplate page;
    page.Page.Width = 21;
    page.Page.Height = 29.7f;
    // A 21 × 29.7 cm page in a 420 × 594 view gives 20 pixels per cm, so the 1 cm margin is 20
    // pixels.
    empty.LoadTemplate(page, false);
    empty.resize(420, 594);
    empty.show();
    shot.fill(Qt::magenta);
    empty.render(&shot);
    EXPECT_GT(printer->asked, 0);
    bool red = false;  // the hatching of the left margin (20 pixels)
    for (int x = 0; x < 18; ++x) red |= shot.pixel(x, 300) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
    // Removes the counting source so that later tests do not ask it.
    SetPrinterMetricsSource(nullptr);
}

TEST_F(View, GridDotsSitAtEveryGridStep) {
    // A 0.5 cm grid is 10 pixels, so dots fall at multiples of 10: (10, 10) and (30, 20) are dots,
    // (15, 10) lies between them.
    view.SetGrid(0.5f, 0.5f);
    view.SetShowGrid(true);
    const QImage shot = Render();
    EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(30, 20), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(15, 10), qRgb(255, 255, 255));
    // None on the top and left edges of the page.
    EXPECT_EQ(shot.pixel(0, 10), qRgb(255, 255, 255));
}

TEST_F(View, TheBackgroundIsTiledFromOneCachedCell) {
    auto background = std::make_unique<TLQTemplateArea>();
    // 5 cm cells at 20 pixels per cm are 100 pixels, and the 1000-pixel image is scaled into each
    // cell.
    background->CellWidth = background->CellHeight = 5;
    background->SetImage(Photo("bg.bmp", 1000, 1000));
    view.SetBackground(std::move(background));
    ASSERT_TRUE(view.HasBackground());
    EXPECT_EQ(view.AreaCount(), 0);  // the background has no control
    const QImage shot = Render();
    // Cells of 100 pixels: the green band at the top of every cell, red below it on the left.
    for (const QPoint cell : {QPoint(0, 0), QPoint(100, 0), QPoint(300, 500)}) {
        // 10 pixels down lies inside the 25-pixel green quarter of a cell; (20, 60) lies below it
        // in the left half, so it is red.
        EXPECT_EQ(shot.pixel(cell + QPoint(50, 10)), qRgb(0, 255, 0));
        EXPECT_EQ(shot.pixel(cell + QPoint(20, 60)), qRgb(255, 0, 0));
    }
    view.SetBackground(nullptr);
    EXPECT_FALSE(view.HasBackground());
    EXPECT_EQ(Render().pixel(50, 10), qRgb(255, 255, 255));
}

TEST_F(View, UndoAndRedoRestoreWholeTemplates) {
    view.Undo();  // nothing to undo: nothing happens
    EXPECT_EQ(view.AreaCount(), 0);
    TBereich* a = Area(1, 1, 2, 2);
    // Snapshot taken before the move; Undo brings it back.
    view.PushUndo();
    a->TmplArea().Left = 5;
    a->UpdateBounds(0);
    Codes();
    view.Undo();
    EXPECT_TRUE(Fired(lqchange::TemplateReplaced));
    EXPECT_FLOAT_EQ(view.AreaControl(0)->TmplArea().Left, 1);
    // Undoing still counts as a change. Only one snapshot was pushed, so nothing is left to undo.
    EXPECT_TRUE(view.Modified());
    EXPECT_FALSE(view.CanUndo());
    view.Redo();
    EXPECT_FLOAT_EQ(view.AreaControl(0)->TmplArea().Left, 5);
    EXPECT_FALSE(view.CanRedo());
    view.ClearUndo();
    EXPECT_FALSE(view.CanUndo());
}

TEST_F(View, LoadingATemplateReportsAndResets) {
    // A zoom, an area and an undo step that loading must all reset.
    view.SetZoom(4);
    Area(1, 1, 2, 2);
    view.PushUndo();
    TLQTemplate source;
    source.FileName = "/vorlagen/Pass.qts";
    source.Page.Width = 10;
    source.Page.Height = 15;
    // Of the two source areas, the one named Background gets no control, so only the 3 cm cell
    // area is counted.
    TLQTemplateArea& bg = source.AddArea();
    bg.Name = "Background";
    TLQTemplateArea& cell = source.AddArea();
    cell.Left = cell.Top = 1;
    cell.CellWidth = cell.CellHeight = 3;
    Codes();
    view.LoadTemplate(source, true);
    EXPECT_EQ(codes.front(), lqchange::TemplateLoading);
    EXPECT_EQ(codes.back(), lqchange::TemplateReplaced);
    EXPECT_FLOAT_EQ(view.Zoom(), 1);
    EXPECT_FALSE(view.CanUndo());
    EXPECT_FALSE(view.Modified());
    EXPECT_EQ(view.AreaCount(), 1);
    // SourceName keeps the loaded path, while FileName gets a numbered new name.
    EXPECT_EQ(view.Template().SourceName, "/vorlagen/Pass.qts");
    // New layouts carry the word for new, numbered: the main window shows "(Neu)" for unnamed.
    const QString first = view.Template().FileName;
    // The whole name must be "(Neu", digits and ")", taken from the German catalog the fixture
    // loads.
    EXPECT_TRUE(QRegularExpression("^\\(Neu\\d+\\)$").match(first).hasMatch()) << first.toStdString();
    view.NewLayout();
    EXPECT_EQ(view.Template().Name, view.Template().FileName);
    EXPECT_TRUE(QRegularExpression("^\\(Neu\\d+\\)$").match(view.Template().Name).hasMatch());
    // Each new layout gets a different number.
    EXPECT_NE(view.Template().Name, first);
    EXPECT_EQ(view.AreaCount(), 0);
}

TEST_F(View, AReadOnlyViewIgnoresThePointer) {
    TBereich* a = Area(2, 2, 2, 2);
    view.Selector().Select(a, true);
    view.SetReadOnly(true);
    EXPECT_FALSE(view.Selector().Attached());
    // A 40-pixel (2 cm) drag from the area's centre must neither move nor reselect it.
    Drag(a->AreaRect().center(), a->AreaRect().center() + QPoint(40, 0));
    EXPECT_FLOAT_EQ(a->TmplArea().Left, 2);
    EXPECT_FALSE(view.Selector().Attached());
}

TEST_F(View, ARightClickOnAnAreaSelectsItAndOpensTheAreaMenu) {
    QMenu areaMenu, pageMenu;
    areaMenu.addAction("Bereich löschen");
    pageMenu.addAction("Neuer Bereich");
    // The view is given pointers to both menus; they live on the test's stack for its whole run.
    view.AreaPopupMenu = &areaMenu;
    view.PagePopupMenu = &pageMenu;
    TBereich* a = Area(2, 2, 2, 2);
    Area(6, 2, 2, 2);
    // The right click first selects the area under the pointer, then shows the area menu.
    QTest::mouseClick(&view, Qt::RightButton, {}, a->AreaRect().center());
    EXPECT_EQ(view.SingleSelected(), a);
    EXPECT_TRUE(areaMenu.isVisible());
    areaMenu.hide();
    // 300, 500 pixels is 15 × 25 cm, away from both areas (2..4 and 6..8 cm across), so the page
    // menu opens.
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(300, 500));
    EXPECT_TRUE(pageMenu.isVisible());
    pageMenu.hide();
}

TEST_F(View, FilesDroppedFromAFileManagerArriveOneByOneInTheirOrder) {
    QStringList dropped;
    view.OnDropFile = [&](TVorlage*, const QString& file) { dropped << file; };
    const auto drop = [&] {
        QMimeData data;
        // Two local files and one web address; only the local files reach OnDropFile, in the given
        // order, not sorted.
        data.setUrls({QUrl::fromLocalFile("/fotos/b.jpg"), QUrl::fromLocalFile("/fotos/a.jpg"), QUrl("https://example.de/c.jpg")});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        // The lambda reports whether the enter event was accepted; the drop event is sent either
        // way.
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop());
    EXPECT_EQ(dropped, (QStringList{"/fotos/b.jpg", "/fotos/a.jpg"}));
    // Once disabled, the enter event is refused and the drop reports no file.
    view.SetDropFilesEnabled(false);
    dropped.clear();
    EXPECT_FALSE(drop());
    EXPECT_TRUE(dropped.isEmpty());
}

// ---- Jobs -----------------------------------------------------------------------------------

class RecordingService : public TLQViewPrintService {
public:
    // Records the job's page size and area count. It ends the job at once or, when threaded, on
    // the next event-loop turn, like a job whose end comes back from another thread.
    bool Print(std::unique_ptr<TLQTemplate> job, const TLQJobSettings&, std::unique_ptr<TLQViewPrinter>, bool threaded,
               std::function<void(bool)> ended) override {
        pages.push_back(QSizeF(job->Page.Width, job->Page.Height));
        areas.push_back(job->AreaCount());
        if (threaded) QTimer::singleShot(0, [ended] { ended(true); });
        else ended(true);
        return true;
    }
    // Records the path, size and dpi; no file is written.
    bool ExportBitmap(const TLQTemplate& page, const TLQJobSettings&, const QString& path, int width, int height, int dpi) override {
        exports.push_back({path, QSize(width, height), dpi});
        pages.push_back(QSizeF(page.Page.Width, page.Page.Height));
        return true;
    }
    struct Export {
        QString path;
        QSize size;
        int dpi;
    };
    std::vector<QSizeF> pages;
    std::vector<int> areas;
    std::vector<Export> exports;
};

class Jobs : public View {
protected:
    // Clears the service after each test so that no RecordingService stays installed.
    ~Jobs() override { SetViewPrintService(nullptr); }
};

TEST_F(Jobs, WithoutPrintingThereIsAClearMessageAndNoJob) {
    // With no service installed, Print and ExportBitmap each show one message: catalog entry 1330,
    // a line break, then the German reason.
    EXPECT_FALSE(view.Print());
    EXPECT_FALSE(view.ExportBitmap("/tmp/x.bmp", 300));
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& m : messages.shown)
        EXPECT_EQ(m.text, LangString(1330) + "\n" + "das Drucken ist in diesem Programm nicht verfügbar.");
    EXPECT_EQ(view.PrintCount(), 0);
}

TEST_F(Jobs, APrintJobCountsFromStartToItsEnd) {
    auto service = std::make_shared<RecordingService>();
    SetViewPrintService(service);
    Area(1, 1, 2, 2);
    {
        TLQPage format;
        format.Width = 10;
        format.Height = 12;
        view.SetPageFormat(format);
    }
    Codes();
    EXPECT_TRUE(view.Print());
    // One unthreaded print is expected to fire PrintEnded exactly twice; std::count checks the
    // number, which Fired cannot.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), lqchange::PrintEnded), 2);
    EXPECT_EQ(view.PrintCount(), 0);
    // The job printed the view's page size, a copy of the areas.
    EXPECT_EQ(service->pages.back(), QSizeF(10, 12));
    EXPECT_EQ(service->areas.back(), 1);
    // Threaded: counted until the end arrives on the interface thread.
    view.ThreadedPrinting = true;
    EXPECT_TRUE(view.Print());
    // Still printing right after Print returns, because the end waits on the zero-delay timer.
    EXPECT_TRUE(view.IsPrinting());
    WaitFor([&] { return view.PrintCount() == 0; });
    EXPECT_EQ(view.PrintCount(), 0);
    // PrintTemplate prints the template passed in, whose page is 20 × 30, not the 10 × 12
    // override.
    EXPECT_TRUE(view.PrintTemplate(view.Template()));
    EXPECT_EQ(service->pages.back(), QSizeF(20, 30));
    WaitFor([&] { return view.PrintCount() == 0; });
    EXPECT_EQ(view.PrintCount(), 0);
}

TEST_F(Jobs, TheBitmapExportRefusesSizesThatDoNotFitABitmap) {
    auto service = std::make_shared<RecordingService>();
    SetViewPrintService(service);
    // 21 × 29.7 cm at 10 pixels per cm.
    ShowPage(21, 29.7f, 10);
    struct Case {
        int dpi;
        bool ok;
        QSize size;
    };
    // 300 dpi: 2480 × 3508 pixels. 10000 dpi: 82677 × 116929 × 3 bytes, far beyond what a
    // BMP file holds (its sizes are 32-bit); the old 32-bit product wrapped into a small size.
    for (const Case c : {Case{300, true, QSize(2480, 3508)}, Case{10000, false, {}}, Case{0, false, {}}, Case{-5, false, {}}}) {
        SCOPED_TRACE(c.dpi);
        messages.shown.clear();
        service->exports.clear();
        // Zero and negative dpi are refused like the oversize case: message 1286 and no export
        // call.
        EXPECT_EQ(view.ExportBitmap("/tmp/seite.bmp", c.dpi), c.ok);
        if (c.ok) {
            ASSERT_EQ(service->exports.size(), 1u);
            EXPECT_EQ(service->exports[0].size, c.size);
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_TRUE(service->exports.empty());
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, LangString(1286));
        }
    }
}

}  // namespace
