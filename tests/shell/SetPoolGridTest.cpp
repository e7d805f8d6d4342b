// The grid the set pools share, used with the mouse and the keyboard on the real widget:
// layout of columns and rows, the extra first cell, selection only of cells that hold an
// element, right button, double click, Enter and Delete, and a drag started once per press.
#include <QPainter>
#include <QTest>

#include <vector>

#include "shell/SetPoolGrid.h"
#include "tests/shell/ShellFixtures.h"

namespace {

class SetPoolGrid : public shellfixture::ShellTest {
protected:
    // A grid in its own window, 5 columns of (520 − 20) / 5 = 100 pixels.
    TSetPoolGrid& make(int count, bool extra = false) {
        grid = new TSetPoolGrid;
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->SetColumnSetting(5);
        grid->SetCount(count);
        grid->SetExtraCell(extra);
        grid->OnSelect = [this](int i) { selects.push_back(i); };
        grid->show();
        grid->viewport()->resize(520, 300);
        grid->Relayout();
        return *grid;
    }
    QPoint centre(int index) const { return grid->CellRect(index).center(); }
    QWidget* vp() const { return grid->viewport(); }

    TSetPoolGrid* grid = nullptr;
    std::vector<int> selects;
};

TEST_F(SetPoolGrid, ColumnsRowsAndCellIndexes) {
    struct Case { int count; bool extra; bool bar; int barWidth; int columns, rows, cellWidth; };
    const Case cases[] = {
        {11, false, false, 0, 5, 3, 100},  // five columns, 11 elements: 5 × 3
        {4, true, false, 0, 5, 1, 100},    // the extra cell makes five cells
        {3, false, false, 0, 3, 1, 100},   // fewer cells than columns: as many columns as cells
        {0, false, false, 0, 1, 1, 100},   // an empty pool counts one cell
        {10, false, true, 300, 4, 3, 72},  // pool bar: 72-pixel columns, as many as fit
        {2, false, true, 50, 1, 2, 72},    // at least one column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.extra ? " extra" : "") << (c.bar ? " bar" : ""));
        TSetPoolGrid& g = make(c.count, c.extra);
        if (c.bar) {
            g.SetInPoolBar(true);
            g.viewport()->resize(c.barWidth, 300);
            g.Relayout();
        }
        EXPECT_EQ(g.Columns(), c.columns);
        EXPECT_EQ(g.Rows(), c.rows);
        EXPECT_EQ(g.ColumnWidth(), c.cellWidth);
        EXPECT_EQ(g.RowHeight(), c.cellWidth + 20);
        delete grid;
    }
    TSetPoolGrid& g = make(11);
    EXPECT_EQ(g.IndexOfCell(2, 1), 7);
    EXPECT_EQ(g.IndexAt(QPoint(250, 130)), 7);
    EXPECT_EQ(g.IndexAt(QPoint(50, 250)), 10);
    EXPECT_EQ(g.IndexAt(QPoint(150, 250)), 11);  // a cell beyond the last element
    delete grid;
    TSetPoolGrid& e = make(4, true);
    EXPECT_EQ(e.IndexOfCell(0, 0), TSetPoolGrid::kExtraCell);
    EXPECT_EQ(e.IndexAt(QPoint(450, 10)), 3);
    EXPECT_EQ(e.CurrentIndex(), TSetPoolGrid::kExtraCell);  // cell (0, 0) after the layout
}

TEST_F(SetPoolGrid, OnlyCellsWithAnElementAreSelected) {
    make(7);
    EXPECT_EQ(grid->CurrentIndex(), 0);
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(6));
    EXPECT_EQ(grid->CurrentIndex(), 6);
    selects.clear();
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(8));  // empty cell: the selection stays
    EXPECT_EQ(grid->CurrentIndex(), 6);
    EXPECT_EQ(selects, std::vector<int>{6});  // the selection logic runs for the current cell
    QTest::keyClick(vp(), Qt::Key_Up);
    EXPECT_EQ(grid->CurrentIndex(), 1);
    QTest::keyClick(vp(), Qt::Key_Right);
    QTest::keyClick(vp(), Qt::Key_Down);  // cell 7 holds nothing
    EXPECT_EQ(grid->CurrentIndex(), 2);
    // Fewer elements: the current cell no longer holds one and (0, 0) is taken.
    grid->SetCount(2);
    grid->Relayout();
    EXPECT_EQ(grid->CurrentIndex(), 0);
    grid->SetCount(0);
    grid->Relayout();
    EXPECT_EQ(grid->CurrentIndex(), TSetPoolGrid::kNoCell);
}

TEST_F(SetPoolGrid, RightButtonDoubleClickAndKeys) {
    make(3);
    std::vector<std::pair<int, QPoint>> menus;
    std::vector<int> doubles;
    int enters = 0, deletes = 0;
    grid->OnRightButton = [&](int i, QPoint global) { menus.push_back({i, global}); };
    grid->OnDoubleClick = [&](int i) { doubles.push_back(i); };
    grid->OnEnter = [&] { ++enters; };
    grid->OnDelete = [&] { ++deletes; };
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(2));
    EXPECT_EQ(grid->CurrentIndex(), 2);  // selected before the menu
    QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(2));
    QTest::mouseClick(vp(), Qt::RightButton, {}, QPoint(400, 300));
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].first, 2);
    EXPECT_EQ(menus[0].second, vp()->mapToGlobal(centre(2)));
    EXPECT_FALSE(grid->HoldsElement(menus[1].first));
    EXPECT_EQ(grid->CurrentIndex(), 2);
    // The page pool's right button acts on release.
    grid->RightOnRelease = true;
    QTest::mousePress(vp(), Qt::RightButton, {}, centre(0));
    EXPECT_EQ(menus.size(), 2u);
    QTest::mouseRelease(vp(), Qt::RightButton, {}, centre(0));
    EXPECT_EQ(menus.size(), 3u);
    EXPECT_EQ(grid->CurrentIndex(), 0);

    QTest::mouseDClick(vp(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(doubles, std::vector<int>{1});
    EXPECT_EQ(grid->CurrentIndex(), 1);

    QTest::keyPress(vp(), Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    QTest::keyRelease(vp(), Qt::Key_Return);
    grid->EnterOnRelease = true;
    QTest::keyPress(vp(), Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    QTest::keyRelease(vp(), Qt::Key_Return);
    EXPECT_EQ(enters, 2);
    QTest::keyPress(vp(), Qt::Key_Delete);
    EXPECT_EQ(deletes, 0);  // Delete acts on release
    QTest::keyRelease(vp(), Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
}

TEST_F(SetPoolGrid, DragStartsOncePerPressOverAnElement) {
    make(3, true);
    std::vector<int> drags;
    std::vector<int> releases;
    grid->OnStartDrag = [&](int i) { drags.push_back(i); };
    grid->OnLeftRelease = [&](int i) { releases.push_back(i); };
    auto move = [&](QPoint p) {
        QMouseEvent ev(QEvent::MouseMove, p, vp()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp(), &ev);
    };
    // Pressing on an empty place arms, but only a cell with an element starts the drag.
    QTest::mousePress(vp(), Qt::LeftButton, {}, QPoint(450, 10));
    move(QPoint(460, 12));
    EXPECT_TRUE(drags.empty());
    move(centre(TSetPoolGrid::kExtraCell));  // the extra cell is no element to drag
    EXPECT_TRUE(drags.empty());
    move(centre(1));
    move(centre(2));
    EXPECT_EQ(drags, std::vector<int>{1});
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(2));
    EXPECT_TRUE(releases.empty());  // the release ended a drag
    // Moving without a press does nothing; the next press arms again.
    move(centre(0));
    EXPECT_EQ(drags.size(), 1u);
    QTest::mousePress(vp(), Qt::LeftButton, {}, centre(0));
    move(centre(0) + QPoint(3, 3));
    EXPECT_EQ(drags, (std::vector<int>{1, 0}));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, centre(0));
    QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(releases, std::vector<int>{1});
}

TEST_F(SetPoolGrid, CellsArePaintedWithTheirFillAndThePoolsContent) {
    make(2);
    std::vector<std::pair<int, bool>> painted;
    grid->PaintCell = [&](QPainter& p, const TSetPoolGrid::TCellPaint& c) {
        painted.push_back({c.Index, c.Selected});
        EXPECT_EQ(p.pen().color(), c.Writing);
    };
    grid->SelectIndex(1);
    const QImage shot = vp()->grab().toImage();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0], std::make_pair(0, false));
    EXPECT_EQ(painted[1], std::make_pair(1, true));
    const QPalette& pal = grid->palette();
    EXPECT_EQ(shot.pixelColor(centre(0)), pal.color(QPalette::Button));
    EXPECT_EQ(shot.pixelColor(centre(1)), pal.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(shot.pixelColor(grid->CellRect(0).topLeft() + QPoint(1, 1)), QColor(Qt::black));
    // The empty pool: one cell with the red cross.
    grid->SetCount(0);
    grid->Relayout();
    const QImage empty = vp()->grab().toImage();
    const QRect cell = grid->CellRect(0);
    EXPECT_EQ(empty.pixelColor(cell.left() + 8 + 20, cell.top() + 8 + 20), QColor(Qt::red));
    EXPECT_EQ(empty.pixelColor(cell.right() - 8 - 20, cell.top() + 8 + 20), QColor(Qt::red));
}

}  // namespace
