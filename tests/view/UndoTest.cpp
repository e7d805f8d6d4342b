// Fifty edits of every kind, made as a person makes them, undone to the start and redone to
// the end: every step gives back the layout saved at that step, byte for byte, with the very
// image objects (also those no file holds yet).
#include <QCursor>

#include "model/LQHelpers.h"
#include "tests/view/ViewFixtures.h"

namespace {

using viewtest::Photo;
using viewtest::ViewTest;

class UndoRedo : public ViewTest {
protected:
    std::vector<const TLQImage*> Images() {
        std::vector<const TLQImage*> images;
        for (const auto& area : view.Template().Areas) images.push_back(area->Image());
        return images;
    }
    // An area to work on: image and plain areas in turn, by the edit's number.
    TBereich* Target(int i) { return view.AreaControl(i % view.AreaCount()); }
    void Select(TBereich* area) { QTest::mouseClick(&view, Qt::LeftButton, {}, area->AreaRect().center()); }
    static QPoint BottomRight(const TBereich* a) {
        const QRect r = a->AreaRect().adjusted(-4, -4, 4, 4);
        return RotatePoint(QPoint(r.x() + r.width(), r.y() + r.height()), a->AreaRect().center(), a->TmplArea().Angle);
    }
};

TEST_F(UndoRedo, FiftyEditsUndoneAndRedoneGiveBackEveryStepWithItsImages) {
    QCursor::setPos(view.mapToGlobal(QPoint(-100, -100)));
    std::vector<TLQImageRef> held;  // only for the test's checks: the view holds its own
    const auto scan = [&](int w, int h) {
        held.push_back(Photo("", w, h));
        return held.back();
    };
    ASSERT_TRUE(Area(1, 1, 5, 4, 5, 4, 1, 1)->SetImage(scan(500, 400)));
    ASSERT_TRUE(Area(8, 1, 5, 4, 5, 4, 1, 1)->SetImage(Photo("/fotos/eins.jpg", 500, 400)));
    Area(1, 8, 8.5f, 4, 4, 4, 2, 1);
    TLQText caption;
    caption.SetText("<Bild1_Breite> x <Bild1_Höhe>");
    view.DropText(caption, 40, 400);
    view.Selector().Clear();

    std::vector<QByteArray> saved{Saved()};
    std::vector<std::vector<const TLQImage*>> images{Images()};
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        switch (i % 7) {
        case 0: {  // move
            TBereich* a = Target(i);
            Select(a);
            Drag(a->AreaRect().center(), a->AreaRect().center() + QPoint(7 + i % 5, 9 - i % 4));
            break;
        }
        case 1: {  // resize from the bottom-right corner
            TBereich* a = Target(i);
            Select(a);
            Drag(BottomRight(a), BottomRight(a) + QPoint(-10, -8));
            break;
        }
        case 2: {  // turn a quarter of a quarter
            view.SetEditMode(emRotate);
            TBereich* a = Target(i);
            Select(a);
            const QPoint centre = a->AreaRect().center();
            const QPoint from = BottomRight(a);
            QTest::mousePress(&view, Qt::LeftButton, {}, from);
            QTest::mouseMove(&view, RotatePoint(from, centre, 10));
            QTest::mouseMove(&view, RotatePoint(from, centre, 22));
            QTest::mouseRelease(&view, Qt::LeftButton, {}, RotatePoint(from, centre, 22));
            view.SetEditMode(emSelect);
            break;
        }
        case 3:  // add (the holder records the step before its command)
            view.PushUndo();
            view.NewArea(3, 2.5f, 2 + i % 9, 2 + i % 11);
            break;
        case 4: {  // delete with the key
            Select(Target(i));
            QTest::keyClick(&view.FocusHandler(), Qt::Key_Delete);
            break;
        }
        case 5: {  // copy and paste
            Select(Target(i));
            view.CopySelected();
            ASSERT_TRUE(view.Paste());
            break;
        }
        case 6:  // a scanned picture dropped on the page
            view.PushUndo();
            ASSERT_NE(view.DropImage(scan(300 + 10 * i, 200), 100 + 3 * i, 150 + 4 * i), nullptr);
            break;
        }
        view.Selector().Clear();
        saved.push_back(Saved());
        images.push_back(Images());
        ASSERT_NE(saved.back(), saved[saved.size() - 2]) << "edit " << i << " changed nothing";
    }

    // Back to the start, one step at a time.
    int steps = 0;
    while (view.CanUndo()) {
        view.Undo();
        ++steps;
        ASSERT_LE(steps, 50);
        EXPECT_EQ(Saved(), saved[std::size_t(50 - steps)]) << "after " << steps << " undos";
        EXPECT_EQ(Images(), images[std::size_t(50 - steps)]) << "after " << steps << " undos";
    }
    EXPECT_EQ(steps, 50);
    // And forward to the end.
    for (int k = 1; k <= 50; ++k) {
        ASSERT_TRUE(view.CanRedo());
        view.Redo();
        EXPECT_EQ(Saved(), saved[std::size_t(k)]) << "after " << k << " redos";
        EXPECT_EQ(Images(), images[std::size_t(k)]) << "after " << k << " redos";
    }
    EXPECT_FALSE(view.CanRedo());
    // Every scanned picture is still whole.
    for (const TLQImageRef& image : held) EXPECT_GT(image->Dib()->Width(), 0);
}

}  // namespace
