// The selector as a hand uses it: presses, drags and keys on the real view. The page is
// 20 × 30 cm at 20 pixels per cm, so 1 cm is 20 pixels and 0.05 cm is one pixel.
#include <QLocale>

#include "model/LQHelpers.h"
#include "tests/view/ViewFixtures.h"

namespace {

using viewtest::Photo;
using viewtest::ViewTest;

class Selector : public ViewTest {
protected:
    // The handle points (unturned): the area rectangle grown by 4.
    static QPoint RightHandle(const TBereich* a) {
        const QRect r = a->AreaRect().adjusted(-4, -4, 4, 4);
        return QPoint(r.x() + r.width(), r.y() + r.height() / 2);
    }
    static QPoint BottomRightHandle(const TBereich* a) {
        const QRect r = a->AreaRect().adjusted(-4, -4, 4, 4);
        return QPoint(r.x() + r.width(), r.y() + r.height());
    }
    void Click(QPoint at, Qt::KeyboardModifiers keys = {}) { QTest::mouseClick(&view, Qt::LeftButton, keys, at); }
};

TEST_F(Selector, APressBecomesADragPastFivePixelsOrAfterHoldingStill) {
    TBereich* area = Area(5, 5, 4, 4, 4, 4, 1, 1);
    const QPoint centre = area->AreaRect().center();
    Drag(centre, centre + QPoint(5, 5));
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5);
    EXPECT_FLOAT_EQ(area->TmplArea().Top, 5);
    EXPECT_FALSE(view.CanUndo());
    Drag(centre, centre + QPoint(6, 0));
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5.3f);
    EXPECT_TRUE(view.CanUndo());
    // Held still for longer than 800 ms, three pixels are a move.
    const QPoint now = area->AreaRect().center();
    QTest::mousePress(&view, Qt::LeftButton, {}, now);
    QTest::qWait(kHoldMs + 200);
    QTest::mouseMove(&view, now + QPoint(3, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, now + QPoint(3, 0));
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5.45f);
}

TEST_F(Selector, AnEdgeAddsWholeCellsACornerScalesThem) {
    TBereich* area = Area(2, 2, 4, 4, 4, 4, 1, 1, 0.5f, 0.5f);
    Click(area->AreaRect().center());
    // A tenth of a cell (8 pixels) to the right: one more column, cells unchanged.
    Drag(RightHandle(area), RightHandle(area) + QPoint(8, 0));
    TLQTemplateArea& a = area->TmplArea();
    EXPECT_EQ(a.Cols, 2);
    EXPECT_EQ(a.Rows, 1);
    EXPECT_FLOAT_EQ(a.CellWidth, 4);
    EXPECT_FLOAT_EQ(a.Width, 8.5f);
    // Any width beyond the cells is one more; back to less than one cell's width, one column.
    Drag(RightHandle(area), RightHandle(area) - QPoint(6, 0));
    EXPECT_EQ(a.Cols, 2);
    Drag(RightHandle(area), RightHandle(area) - QPoint(92, 0));
    EXPECT_EQ(a.Cols, 1);
    // The corner by a cell's quarter: the cell grows at its ratio, the count stays.
    Drag(BottomRightHandle(area), BottomRightHandle(area) + QPoint(20, 20));
    EXPECT_EQ(a.Cols, 1);
    EXPECT_FLOAT_EQ(a.CellWidth, 5);
    EXPECT_FLOAT_EQ(a.CellHeight, 5);
    EXPECT_FLOAT_EQ(a.Left, 2);
    EXPECT_FLOAT_EQ(a.Top, 2);
}

TEST_F(Selector, MovesSnapToTheGridUnlessShiftIsHeld) {
    view.SetGrid(0.5f, 0.5f);
    view.SetShowGrid(true);
    struct Case {
        Qt::KeyboardModifiers keys;
        QPoint by;
        float left, top;
    };
    // From (2.2, 3.3) cm = (44, 66) pixels.
    const Case cases[] = {
        {Qt::NoModifier, QPoint(33, 17), 4.0f, 4.0f},     // 77, 83 → 80, 80
        {Qt::NoModifier, QPoint(-12, 31), 1.5f, 5.0f},    // 32, 97 → 30, 100
        {Qt::ShiftModifier, QPoint(33, 17), 3.85f, 4.15f},
    };
    for (const Case& c : cases) {
        TBereich* area = Area(2.2f, 3.3f, 3, 3, 3, 3, 1, 1);
        Click(area->AreaRect().center());
        Drag(area->AreaRect().center(), area->AreaRect().center() + c.by, c.keys);
        EXPECT_NEAR(area->TmplArea().Left, c.left, 1e-5);
        EXPECT_NEAR(area->TmplArea().Top, c.top, 1e-5);
        view.DeleteArea(area);
    }
}

TEST_F(Selector, CtrlShiftDragsChangeOnlyTheGaps) {
    TBereich* three = Area(1, 1, 10, 3, 3, 3, 3, 1, 0.5f, 0.5f);
    Click(three->AreaRect().center());
    Drag(RightHandle(three), RightHandle(three) + QPoint(20, 0), Qt::ControlModifier | Qt::ShiftModifier);
    const TLQTemplateArea& a = three->TmplArea();
    EXPECT_EQ(a.Cols, 3);
    EXPECT_FLOAT_EQ(a.CellWidth, 3);
    EXPECT_FLOAT_EQ(a.GapX, 1);
    EXPECT_FLOAT_EQ(a.Width, 11);
    EXPECT_FLOAT_EQ(a.GapY, 0.5f);

    // One column, two rows: the horizontal part is refused, the vertical one sets the gap.
    TBereich* column = Area(1, 10, 3, 6.5f, 3, 3, 1, 2, 0.5f, 0.5f);
    Click(column->AreaRect().center());
    Drag(BottomRightHandle(column), BottomRightHandle(column) + QPoint(20, 20), Qt::ControlModifier | Qt::ShiftModifier);
    const TLQTemplateArea& b = column->TmplArea();
    EXPECT_FLOAT_EQ(b.Width, 3);
    EXPECT_FLOAT_EQ(b.GapX, 0.5f);
    EXPECT_FLOAT_EQ(b.GapY, 1.5f);
    EXPECT_FLOAT_EQ(b.Height, 7.5f);
    EXPECT_EQ(b.Rows, 2);
}

TEST_F(Selector, HandleCursorsTurnWithTheArea) {
    TBereich* area = Area(8, 8, 4, 2, 4, 2, 1, 1);
    Click(area->AreaRect().center());
    const QRect r = area->AreaRect().adjusted(-4, -4, 4, 4);
    const QPoint top(r.x() + r.width() / 2, r.y()), left(r.x(), r.y() + r.height() / 2);
    const QPoint topLeft = r.topLeft(), bottom(top.x(), r.y() + r.height());
    EXPECT_EQ(CursorAt(top), Qt::SizeVerCursor);
    EXPECT_EQ(CursorAt(left), Qt::SizeHorCursor);
    EXPECT_EQ(CursorAt(topLeft), Qt::SizeFDiagCursor);
    // Turned by 100 degrees: two steps of 45, so top and bottom show west-east.
    area->TmplArea().Angle = 100;
    area->UpdateBounds(0);
    const QPoint centre = r.center() + QPoint(1, 1);
    const auto turned = [&](QPoint p) { return RotatePoint(p, centre, 100); };
    EXPECT_EQ(CursorAt(turned(top)), Qt::SizeHorCursor);
    EXPECT_EQ(CursorAt(turned(bottom)), Qt::SizeHorCursor);
    EXPECT_EQ(CursorAt(turned(left)), Qt::SizeVerCursor);
    EXPECT_EQ(CursorAt(turned(topLeft)), Qt::SizeBDiagCursor);
}

TEST_F(Selector, AHandleReachesEightPixelsNotNine) {
    struct Case {
        int distance;
        Qt::CursorShape cursor;
        float width, left;  // after a drag of 20 pixels to the left
    };
    for (const Case& c : {Case{8, Qt::SizeHorCursor, 4.5f, 5}, Case{9, Qt::SizeAllCursor, 5, 4.5f}}) {
        SCOPED_TRACE(c.distance);
        TBereich* area = Area(5, 5, 5, 4);  // no cells: the band follows the pointer freely
        area->TmplArea().Kind = TLQTemplateArea::Rectangle;
        area->UpdateBounds(0);
        Click(area->AreaRect().center());
        const QPoint at = RightHandle(area) - QPoint(c.distance, 0);
        EXPECT_EQ(CursorAt(at), c.cursor);
        Drag(at, at - QPoint(10, 0));
        EXPECT_FLOAT_EQ(area->TmplArea().Width, c.width);
        EXPECT_FLOAT_EQ(area->TmplArea().Left, c.left);
        view.DeleteArea(area);
    }
}

TEST_F(Selector, ARotateDragAQuarterTurnCounterClockwiseAddsNinety) {
    view.SetEditMode(emRotate);
    for (const auto& [start, want] : {std::pair{0, 90}, std::pair{300, 30}}) {
        SCOPED_TRACE(start);
        TBereich* area = Area(6, 10, 6, 6, 6, 6, 1, 1);
        area->TmplArea().Angle = start;
        area->UpdateBounds(0);
        Click(area->AreaRect().center());
        // The unturned top-right handle, turned with the area, dragged along a quarter circle.
        const QRect r = area->AreaRect().adjusted(-4, -4, 4, 4);
        const QPoint centre = area->AreaRect().center();
        const QPoint from = RotatePoint(QPoint(r.x() + r.width(), r.y()), centre, start);
        const QPoint d = from - centre;
        EXPECT_EQ(CursorAt(from), Qt::BitmapCursor);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 6; ++step) QTest::mouseMove(&view, RotatePoint(centre + d, centre, 15 * step));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, RotatePoint(centre + d, centre, 90));
        EXPECT_NEAR(area->TmplArea().Angle, want, 1);
        view.DeleteArea(area);
    }
}

TEST_F(Selector, ATurnedAreaMovesAlongTheScreenAndResizesAlongItsOwnSides) {
    TBereich* area = Area(6, 6, 4, 4, 4, 4, 1, 1);
    area->TmplArea().Angle = 30;
    area->UpdateBounds(0);
    Click(area->AreaRect().center());
    Drag(area->AreaRect().center(), area->AreaRect().center() + QPoint(40, 0));
    EXPECT_NEAR(area->TmplArea().Left, 8, 0.06);
    EXPECT_NEAR(area->TmplArea().Top, 6, 0.06);
    EXPECT_EQ(area->TmplArea().Angle, 30);
}

TEST_F(Selector, SeveralAreasScaleTogetherButNoCellBelowAQuarterCentimetre) {
    TBereich* a = Area(2, 2, 2, 2, 2, 2, 1, 1);
    TBereich* b = Area(6, 6, 4, 4, 2, 2, 2, 2, 0, 0);
    Click(a->AreaRect().center());
    Click(b->AreaRect().center(), Qt::ShiftModifier);
    ASSERT_EQ(view.Selector().Items().size(), 2u);
    // The selection box from (40, 40) to (200, 200): its bottom-right corner pulled up to the
    // smallest box, 5 × 5 pixels.
    const QPoint corner(204, 204);
    Drag(corner, QPoint(30, 30));
    for (const TBereich* area : {a, b}) {
        EXPECT_GE(area->TmplArea().CellWidth, kMinCellCm);
        EXPECT_GE(area->TmplArea().CellHeight, kMinCellCm);
    }
    EXPECT_FLOAT_EQ(a->TmplArea().Left, 2);
}

TEST_F(Selector, CropDragsInEditModeStayInsideTheImage) {
    TBereich* area = Area(5, 5, 4, 3, 4, 3, 1, 1, 0, 0);
    ASSERT_TRUE(area->SetImage(Photo("p.bmp", 400, 300)));
    area->TmplArea().CellWidth = 4;
    area->TmplArea().CellHeight = 3;
    area->UpdateBounds(0);
    view.SetEditMode(emEdit);
    std::vector<int> codes;
    view.OnChange = [&](TVorlage*, int code, bool&) { codes.push_back(code); };
    Click(area->AreaRect().center());
    // The frame's corner pulled in to half: half the picture shown.
    Drag(BottomRightHandle(area), BottomRightHandle(area) - QPoint(40, 30));
    EXPECT_EQ(area->TmplArea().Crop, (TLQCrop{0, 0, 200, 150}));
    EXPECT_NE(std::find(codes.begin(), codes.end(), lqchange::CropChanged), codes.end());
    // The frame moved far right: the crop stops at the picture's right edge.
    // Two pixels inside the top edge, away from the handles: the frame moves.
    const QPoint edge(area->AreaRect().x() + 20, area->AreaRect().y() + 2);
    Drag(edge, edge + QPoint(200, 0));
    EXPECT_EQ(area->TmplArea().Crop, (TLQCrop{200, 0, 200, 150}));
    // The area itself did not move.
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5);
}

TEST_F(Selector, TheStatusTextTellsPositionSizeAndStretch) {
    QLocale::setDefault(QLocale::c());
    // 472 pixels at 300 dpi are 4 cm.
    TBereich* area = Area(2, 2, 4, 3, 4, 3, 1, 1, 0, 0);
    ASSERT_TRUE(area->SetImage(Photo("p.bmp", 472, 354)));
    Click(area->AreaRect().center());
    QStringList texts;
    view.OnChange = [&](TVorlage*, int code, bool&) {
        if (code == lqchange::Dragging) texts << view.Selector().DragStatusText();
    };
    Drag(area->AreaRect().center(), area->AreaRect().center() + QPoint(20, 40));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), "(3.0x4.0) 4.0x3.0");
    texts.clear();
    Drag(BottomRightHandle(area), BottomRightHandle(area) + QPoint(24, 18));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), "(3.0x4.0) 5.2x3.9 130%");
    QLocale::setDefault(QLocale::system());
}

TEST_F(Selector, ShiftClicksAddAndRemoveAndARubberBandSelectsWhatLiesInside) {
    TBereich* a = Area(2, 2, 2, 2);
    TBereich* b = Area(6, 2, 2, 2);
    TBereich* c = Area(12, 12, 2, 2);
    Click(a->AreaRect().center());
    Click(b->AreaRect().center(), Qt::ShiftModifier);
    EXPECT_EQ(view.Selector().Items(), (std::vector<TBereich*>{a, b}));
    Click(a->AreaRect().center(), Qt::ShiftModifier);
    EXPECT_EQ(view.Selector().Items(), (std::vector<TBereich*>{b}));
    // A band from the empty page around a and b, not c.
    Drag(QPoint(20, 20), QPoint(180, 100));
    EXPECT_EQ(view.Selector().Items(), (std::vector<TBereich*>{a, b}));
    EXPECT_EQ(view.RubberRect(), QRect(20, 20, 160, 80));
    // Ctrl on an area starts a band too, instead of a drag.
    Drag(c->AreaRect().center(), c->AreaRect().center() + QPoint(40, 40), Qt::ControlModifier);
    EXPECT_FLOAT_EQ(c->TmplArea().Left, 12);
    EXPECT_TRUE(view.Selector().Items().empty());
}

TEST_F(Selector, AnAreaSelectedTwiceIsOneItemAndIsDeletedOnce) {
    TBereich* a = Area(2, 2, 2, 2);
    Area(6, 2, 2, 2);
    view.Selector().Select(a, false);
    view.Selector().Select(a, false);
    EXPECT_EQ(view.Selector().Items().size(), 1u);
    view.DeleteSelected();
    EXPECT_EQ(view.AreaCount(), 1);
    EXPECT_EQ(view.Template().AreaCount(), 1);
}

TEST_F(Selector, KeysMoveAndDeleteTheSelectionUnlessTheHolderTakesThem) {
    view.SetGrid(0.5f, 0.5f);
    TBereich* area = Area(5, 5, 2, 2);
    Click(area->AreaRect().center());
    ASSERT_TRUE(view.FocusHandler().hasFocus());
    EXPECT_TRUE(view.Selector().Focused());
    QTest::keyClick(&view.FocusHandler(), Qt::Key_Right);
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5.05f);
    QTest::keyClick(&view.FocusHandler(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(area->TmplArea().Top, 5.5f);
    QList<int> keys;
    view.OnKeyDown = [&](TVorlage*, int key, Qt::KeyboardModifiers, bool& handled) {
        keys << key;
        handled = key == Qt::Key_Left;
    };
    QTest::keyClick(&view.FocusHandler(), Qt::Key_Left);
    QTest::keyClick(&view.FocusHandler(), Qt::Key_Tab);
    EXPECT_FLOAT_EQ(area->TmplArea().Left, 5.05f);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Left, Qt::Key_Tab}));
    QTest::keyClick(&view.FocusHandler(), Qt::Key_Delete);
    EXPECT_EQ(view.AreaCount(), 0);
    view.Undo();
    EXPECT_EQ(view.AreaCount(), 1);
}

TEST_F(Selector, DraggingATextAreaSizesItsFont) {
    TBereich* text = Area(2, 2, 6, 2);
    TLQText t;
    t.SetText("Hallo");
    t.Font.Size = 20;
    text->ApplyText(t);
    Click(text->AreaRect().center());
    const QRect before = text->AreaRect();
    // The bottom edge pulled down by the area's height: the font follows the band's height
    // and the area takes the size of the text at that font.
    const QPoint bottom(before.center().x(), before.y() + before.height() + 4);
    Drag(bottom, bottom + QPoint(0, before.height()));
    EXPECT_EQ(text->TmplArea().Text.Font.Size, Round((2 * before.height() + 1) * 72 / (20 * 2.54)));
    EXPECT_EQ(text->AreaRect().size(), text->MeasureText());
    EXPECT_GT(text->AreaRect().width(), before.width());
}

}  // namespace
