// The stretch handle on a picture box, dragged with the mouse.
#include <QLabel>
#include <QMouseEvent>

#include "tests/view/ViewFixtures.h"
#include "view/ISHandle.h"

namespace {

// A picture box that starts a frame where it is pressed, as the cutting tool does.
class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent) : QLabel(parent) {}
    TInStretchHandle* Handle = nullptr;
    double Ratio = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (Handle) Handle->StartAt(this, Ratio, event->position().toPoint().x(), event->position().toPoint().y());
    }
};

class StretchHandle : public testing::Test {
protected:
    StretchHandle() : box(&window) {
        window.resize(400, 300);
        box.setGeometry(0, 0, 300, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Drag(QWidget* w, QPoint from, QPoint to) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, from + (to - from) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    QWidget window;
    PictureBox box;
};

TEST_F(StretchHandle, AttachedTellsTheTruthAndAWindowTakesNoHandles) {
    TInStretchHandle handle;
    EXPECT_FALSE(handle.Attached());
    try {
        handle.Attach(&window);
        ADD_FAILURE() << "a window took a handle";
    } catch (const EInStretchHandle& e) {
        EXPECT_STREQ(e.what(), "Handles can not be attached to this component.");
    }
    EXPECT_FALSE(handle.Attached());
    handle.Attach(&box);
    EXPECT_TRUE(handle.Attached());
    EXPECT_EQ(handle.parentWidget(), &box);
    handle.Detach();
    EXPECT_FALSE(handle.Attached());
}

TEST_F(StretchHandle, MarginsResizeTheInsideMoves) {
    TInStretchHandle handle(&box);
    handle.SetFrame(QRect(50, 50, 100, 80));
    handle.show();
    struct Case {
        QPoint at;  // in the handle
        Qt::CursorShape cursor;
    };
    for (const Case& c : {Case{{3, 3}, Qt::SizeFDiagCursor}, Case{{96, 3}, Qt::SizeBDiagCursor}, Case{{3, 76}, Qt::SizeBDiagCursor},
                          Case{{96, 76}, Qt::SizeFDiagCursor}, Case{{50, 3}, Qt::SizeVerCursor}, Case{{50, 76}, Qt::SizeVerCursor},
                          Case{{3, 40}, Qt::SizeHorCursor}, Case{{96, 40}, Qt::SizeHorCursor}, Case{{50, 40}, Qt::SizeAllCursor}}) {
        QTest::mouseMove(&handle, c.at);
        EXPECT_EQ(handle.cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
    }
    int changes = 0;
    handle.OnChange = [&](TInStretchHandle*) { ++changes; };
    // The bottom-right corner out by 30 × 20.
    Drag(&handle, QPoint(96, 76), QPoint(126, 96));
    EXPECT_EQ(handle.Frame(), QRect(50, 50, 130, 100));
    EXPECT_GE(changes, 2);  // during the drag and at its end
    // Pulled in past the opposite corner: 25 pixels remain.
    Drag(&handle, QPoint(126, 96), QPoint(-80, -80));
    EXPECT_EQ(handle.Frame(), QRect(50, 50, 25, 25));
    // Moved far off: it stops 2 pixels past the box's edge.
    Drag(&handle, QPoint(12, 12), QPoint(500, 500));
    EXPECT_EQ(handle.Frame(), QRect(300 + 2 - 25, 200 + 2 - 25, 25, 25));
    // Not sizable: the margins move too.
    handle.Sizable = false;
    Drag(&handle, QPoint(2, 2), QPoint(-48, -48));
    EXPECT_EQ(handle.Frame(), QRect(227, 127, 25, 25));
}

TEST_F(StretchHandle, ARatioIsKeptAndTheLargerBoxWins) {
    TInStretchHandle handle(&box);
    handle.StretchRatio = 2;
    handle.SetFrame(QRect(20, 20, 60, 30));
    handle.show();
    // Pulled mostly down: the height decides.
    Drag(&handle, QPoint(56, 26), QPoint(60, 66));
    EXPECT_EQ(handle.Frame(), QRect(20, 20, 140, 70));
    // Pulled mostly right: the width decides.
    Drag(&handle, QPoint(136, 66), QPoint(176, 68));
    EXPECT_EQ(handle.Frame(), QRect(20, 20, 180, 90));
}

TEST_F(StretchHandle, APressOnTheBoxPullsANewFrameOpenFromItsCorner) {
    TInStretchHandle handle;
    box.Handle = &handle;
    QList<QRect> seen;
    handle.OnChange = [&](TInStretchHandle* h) { seen << h->Frame(); };
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_TRUE(handle.Attached());
    EXPECT_TRUE(handle.isVisible());
    EXPECT_EQ(handle.Frame(), QRect(30, 40, 25, 25));
    EXPECT_TRUE(handle.ImgDrag());
    QTest::mouseMove(&box, QPoint(80, 90));
    QTest::mouseMove(&box, QPoint(100, 120));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(100, 120));
    EXPECT_FALSE(handle.ImgDrag());
    EXPECT_EQ(handle.Frame(), QRect(30, 40, 70, 80));
    EXPECT_EQ(seen.first(), QRect(30, 40, 25, 25));
    // With a ratio the first frame is 25 wide and 25 / ratio high.
    box.Ratio = 0.5;
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(handle.Frame(), QRect(10, 10, 25, 50));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, 10));
}

}  // namespace
