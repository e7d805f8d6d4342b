// The crop pan window dragged with the mouse: the picture follows the hand, the offset stays
// between 0 and the picture's far edge at both ends, and the crop read back is what the area
// then shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "imaging/LQDib.h"
#include "view/LQGrabWin.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "grabwin_test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TLQImageRef picture(int w, int h) {
    TLQImageRef image = MakeImage(QStringLiteral("/photos/pan.jpg"));
    image->Dib()->AttachHandle(rv::RVTDib::CreateDib(w, h, 24));
    return image;
}

class GrabWin : public testing::Test {
protected:
    void SetUp() override {
        application();
        owned = std::make_unique<TLQGrabWin>();
        owned->resize(200, 100);
        owned->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
    }
    // Drags from `from` to `to` in `steps` moves.
    void drag(QPoint from, QPoint to, int steps = 4) {
        QTest::mousePress(&win(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(&win(), from + (to - from) * i / steps);
        QTest::mouseRelease(&win(), Qt::LeftButton, {}, to);
    }
    TLQGrabWin& win() { return *owned; }
    std::unique_ptr<TLQGrabWin> owned;
};

TEST_F(GrabWin, DraggingLeftShowsMoreOfTheRightAndStopsAtTheFarEdge) {
    win().SetImage(picture(1000, 500));
    win().SetCrop({0, 0, 500, 250});  // the left half, scaled to the window
    int ended = 0;
    win().OnCropChanged = [&] { ++ended; };
    drag({150, 50}, {50, 50});
    EXPECT_EQ(win().Offset(), QPoint(100, 0));
    EXPECT_EQ(win().Crop(), (TLQCrop{250, 0, 500, 250}));
    EXPECT_EQ(ended, 1);
    // Far beyond the right edge: the picture's right edge meets the window's.
    drag({190, 90}, {5, 5});
    drag({190, 90}, {5, 5});
    EXPECT_EQ(win().Offset(), QPoint(200, 100));
    EXPECT_EQ(win().Crop(), (TLQCrop{500, 250, 500, 250}));
    TLQTemplateArea area;
    win().ApplyTo(area);
    EXPECT_EQ(area.Crop, (TLQCrop{500, 250, 500, 250}));
    // Dragging right moves the picture right: the offset falls, and never below 0.
    drag({5, 5}, {195, 95});
    drag({5, 5}, {195, 95});
    EXPECT_EQ(win().Offset(), QPoint(0, 0));
    EXPECT_EQ(win().Crop(), (TLQCrop{0, 0, 500, 250}));
}

TEST_F(GrabWin, APictureSmallerThanTheWindowStillPansWhenItsCropIsPartOfIt) {
    // 150 × 75 pixels in a 200 × 100 window: the crop of half of it is enlarged to the window,
    // so there is a second half to move to.
    win().SetImage(picture(150, 75));
    win().SetCrop({0, 0, 75, 75});
    drag({150, 50}, {100, 50});
    EXPECT_EQ(win().Offset(), QPoint(50, 0));
    EXPECT_EQ(win().Crop().Left, 19);  // Round(75 × 50 / 200)
}

TEST_F(GrabWin, TheWholePictureAndAnEmptyCropCannotMove) {
    win().SetImage(picture(400, 200));
    win().SetCrop({0, 0, 400, 200});
    drag({150, 50}, {20, 10});
    EXPECT_EQ(win().Offset(), QPoint(0, 0));
    win().SetCrop({});
    drag({150, 50}, {20, 10});
    EXPECT_EQ(win().Offset(), QPoint(0, 0));
}

TEST_F(GrabWin, SetCropPlacesTheWindowOverThePicture) {
    win().SetImage(picture(1000, 500));
    win().SetCrop({250, 125, 500, 250});
    EXPECT_EQ(win().Offset(), QPoint(100, 50));
    EXPECT_EQ(win().Crop(), (TLQCrop{250, 125, 500, 250}));
}

}  // namespace
