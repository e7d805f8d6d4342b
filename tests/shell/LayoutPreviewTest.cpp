// The layout preview window as a person uses it: the real widgets on the offscreen platform,
// QTest mouse and key events, drops delivered as the drag-and-drop system delivers them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "model/LQOptions.h"
#include "shell/Main.h"
#include "shell/ULPrev.h"
#include "view/LQGrabWin.h"
#include "shell/ULPrevDialogs.h"
#include "tests/model/PixelFixtures.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ModalWindows.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"

namespace {

// Each test gets a fresh preview window: Options are reset, the German catalog is loaded and the
// page is 20 × 30 cm. The window is shown and exposed before the test starts, so sizes and mouse
// positions are real.
class LayoutPreview : public fixture::PixelTest {
protected:
    void SetUp() override {
        shelltest::application();
        // The German catalog supplies the menu and hint texts that the tests compare.
        ASSERT_TRUE(LoadProgramLanguage(shelltest::catalog("de")));
        // Global options are reset so that values stored by one test, such as the bitmap
        // resolution, do not reach the next.
        Options() = TLQOptions();
        preview = std::make_unique<TLPreviewForm>();
        // The preview asks for the step through this callback, so changing `step` and showing the
        // window again switches its mode.
        preview->Link.CurrentStep = [this] { return step; };
        preview->resize(700, 800);
        TLQTemplate page;
        page.Page.Width = 20;
        page.Page.Height = 30;
        view().LoadTemplate(page, false);
        preview->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    }
    void TearDown() override {
        // The window is destroyed before the catalog it translated from is freed.
        preview.reset();
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }

    TVorlage& view() { return preview->Preview(); }

    // An area at (left, top) cm of width × height; with a cell size an image area.
    TBereich* Area(float left, float top, float width, float height, float cellWidth = 0, float cellHeight = 0) {
        // NewArea takes height, width, top and left, the reverse of this helper's parameter order.
        TBereich* control = view().NewArea(height, width, top, left);
        control->TmplArea().CellWidth = cellWidth;
        control->TmplArea().CellHeight = cellHeight;
        // With no gaps, a cell as large as the area fills it with one picture.
        control->TmplArea().GapX = control->TmplArea().GapY = 0;
        control->UpdateBounds(1);
        // The selection is cleared so that a new area does not start out selected.
        view().Selector().Clear();
        return control;
    }

    QPoint Pixel(double xCm, double yCm) {
        // Worked example: Pixel(18, 28) is near the page's lower right corner. None of the tests'
        // areas reach that point, so they click there to hit the empty page.
        return {Round(xCm * view().PixelsPerCmX()), Round(yCm * view().PixelsPerCmY())};
    }

    // What the drag-and-drop system sends for a drop of `format` at `at` (view pixels).
    bool Drop(const char* format, QPoint at) {
        QMimeData data;
        data.setData(QString::fromLatin1(format), QByteArray("1"));
        // Enter and move come first, as the system sends them. The drop is only sent when the view
        // accepts the move, and a refused move returns false.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &drop);
        return drop.isAccepted();
    }

    // The Modern step shows the layout editable, with undo.
    int step = lqstep::Modern;
    std::unique_ptr<TLPreviewForm> preview;
};

TLQText preset(const QString& line) {
    TLQText text;
    text.Name = QStringLiteral("Gruss");
    text.Lines = {line};
    text.Font.Name = QStringLiteral("Arial");
    text.Font.Size = 14;
    return text;
}

TEST_F(LayoutPreview, ATextPresetDroppedOnAnImageAreaMakesATwoByTwoCmTextAreaAtTheDropPoint) {
    // The cell is as large as the area, which makes this an image area with one picture.
    TBereich* image = Area(2, 3, 10, 8, 10, 8);
    TBereich* text = Area(2, 15, 6, 3);
    text->TmplArea().Text = preset(QStringLiteral("alt"));
    text->UpdateBounds(0);
    // The preview asks this callback for the text preset being dragged.
    preview->Link.DraggedText = [] { return std::optional<TLQText>(preset(QStringLiteral("Alles Gute"))); };
    const int before = view().AreaCount();

    // On the image area: a new text area of 2 × 2 cm whose corner is the drop point.
    const QPoint at = Pixel(5, 6);
    ASSERT_TRUE(Drop(kTextPresetMime, at));
    ASSERT_EQ(view().AreaCount(), before + 1);
    TBereich* made = view().AreaControl(view().AreaCount() - 1);
    const TLQTemplateArea& a = made->TmplArea();
    // The view's width spans the 20 cm page, so the drop point's share of that width gives Left in
    // cm. For example, a point at half the width gives 10 cm.
    EXPECT_NEAR(a.Left, 20.0 * at.x() / view().width(), 1e-4);
    EXPECT_NEAR(a.Top, 30.0 * at.y() / view().height(), 1e-4);
    EXPECT_NEAR(a.Width, 2, 1e-4);
    EXPECT_NEAR(a.Height, 2, 1e-4);
    EXPECT_EQ(a.Text.Lines, QStringList{QStringLiteral("Alles Gute")});
    EXPECT_FALSE(image->TmplArea().IsTextArea());  // the image area keeps what it was
    EXPECT_EQ(view().Selector().Items(), std::vector<TBereich*>{made});
    EXPECT_TRUE(view().CanUndo());

    // On a text area: the preset goes into that area, nothing new.
    ASSERT_TRUE(Drop(kTextPresetMime, text->Bounds().center()));
    EXPECT_EQ(view().AreaCount(), before + 1);
    EXPECT_EQ(text->TmplArea().Text.Lines, QStringList{QStringLiteral("Alles Gute")});

    // Undo takes the drops back one by one.
    view().Undo();
    // Two undo steps: one for the text put into the text area and one for the new area.
    view().Undo();
    EXPECT_EQ(view().AreaCount(), before);

    // A step form whose "Auswahl" is off refuses the drop; the layout stays as it was.
    preview->Link.TakeEnabled = [](int s) { return s != lqstep::Text; };
    EXPECT_FALSE(Drop(kTextPresetMime, at));
    EXPECT_EQ(view().AreaCount(), before);
}

TEST_F(LayoutPreview, TheCornerButtonZoomsInAndOutByATenthAndTheViewGrowsWithIt) {
    QWidget* corner = preview->TopleftBox();
    const QSize whole = view().size();
    // Each left click multiplies the zoom by 1.1, so three clicks give 1.1³ = 1.331. The view's
    // size grows by the same factor.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_NEAR(preview->Zoom(), 1.331, 1e-4);
    EXPECT_NEAR(double(view().width()) / whole.width(), 1.331, 0.01);
    EXPECT_NEAR(double(view().height()) / whole.height(), 1.331, 0.01);
    // The page is larger than the box now: it scrolls.
    EXPECT_GT(preview->ScrollBox()->verticalScrollBar()->maximum(), 0);

    // A double click returns to 1 and restores the size exactly.
    QTest::mouseDClick(corner, Qt::LeftButton);
    EXPECT_FLOAT_EQ(preview->Zoom(), 1);
    EXPECT_EQ(view().size(), whole);

    // A right click divides by 1.1: 1 / 1.1 ≈ 0.909.
    QTest::mouseClick(corner, Qt::RightButton);
    EXPECT_NEAR(preview->Zoom(), 0.909, 5e-4);
    EXPECT_NEAR(double(view().width()) / whole.width(), 0.909, 0.01);
    // Smaller than the box: centred in it.
    EXPECT_NEAR(view().geometry().center().x(), preview->ScrollBox()->viewport()->width() / 2, 2);

    // A middle click resets the zoom as well.
    QTest::mouseClick(corner, Qt::MiddleButton);
    EXPECT_FLOAT_EQ(preview->Zoom(), 1);
}

TEST_F(LayoutPreview, ZoomKeepsTheCurrentAreaInTheMiddleOfTheBox) {
    TBereich* area = Area(8, 12, 4, 4);
    view().Selector().Select(area, true);
    for (int i = 0; i < 8; ++i) preview->ZoomIn();
    // Eight steps give 1.1⁸ ≈ 2.144.
    EXPECT_NEAR(preview->Zoom(), std::pow(1.1, 8), 1e-3);
    // The area's centre is mapped into the scroll box's viewport, where it must sit within 3
    // pixels of the middle.
    const QPoint centre = view().mapTo(preview->ScrollBox()->viewport(), area->Bounds().center());
    const QSize box = preview->ScrollBox()->viewport()->size();
    EXPECT_NEAR(centre.x(), box.width() / 2, 3);
    EXPECT_NEAR(centre.y(), box.height() / 2, 3);
    // The rulers' zero follows the page's edge.
    EXPECT_EQ(preview->TopRuler()->Origin(),
              view().mapTo(preview.get(), QPoint()).x() - preview->TopRuler()->x());
}

TEST_F(LayoutPreview, StepsOneAndFourShowTheLayoutReadOnlyWithoutUndoHistory) {
    // Start and Print show the layout read-only, and Print also drops the help lines. Layout and
    // Modern stay editable.
    struct Case { int step; bool readOnly; bool helpLines; };
    for (const Case c : {Case{lqstep::Start, true, true}, Case{lqstep::Print, true, false}, Case{lqstep::Layout, false, true},
                         Case{lqstep::Modern, false, true}}) {
        SCOPED_TRACE(c.step);
        // Each round makes its area and undo entry under Modern first, where that is allowed, and
        // then switches to the step being checked.
        step = lqstep::Modern;
        preview->hide();
        preview->show();
        TBereich* area = Area(1, 1, 4, 4);
        view().PushUndo();
        view().Selector().Select(area, true);
        ASSERT_TRUE(view().CanUndo());
        step = c.step;
        preview->hide();
        preview->show();  // the step machine shows the window for the step
        EXPECT_EQ(view().ReadOnly(), c.readOnly);
        // A read-only step also clears the undo history.
        EXPECT_EQ(view().CanUndo(), !c.readOnly);
        EXPECT_EQ(view().HelpLines(), c.helpLines);
        EXPECT_EQ(view().DropFilesEnabled(), !c.readOnly);
        if (c.readOnly) {
            EXPECT_FALSE(view().Selector().Attached());
            // A click on the area selects nothing; the page sits inside the margins, centred.
            QTest::mouseClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
            EXPECT_FALSE(view().Selector().Attached());
            // maximumViewportSize is the box's whole inner size, without scroll bars.
            const QSize box = preview->ScrollBox()->maximumViewportSize();
            EXPECT_LT(view().height(), box.height());
            EXPECT_NEAR(view().geometry().center().x(), box.width() / 2, 2);
        }
        // Deleting the area lets the next round start with an empty page.
        view().DeleteArea(area);
    }
}

TEST_F(LayoutPreview, SeveralMarkedImagesFillTheImageAreasFromTheTargetOnWithTheAutomaticCut) {
    // The layout has image areas before, at and after the drop target, plus a text area among
    // them. This shows which areas the images skip.
    TBereich* first = Area(1, 1, 5, 5, 5, 5);
    TBereich* text = Area(7, 1, 5, 2);
    text->TmplArea().Text = preset(QStringLiteral("x"));
    TBereich* second = Area(1, 8, 6, 4, 6, 4);
    TBereich* third = Area(8, 8, 4, 4, 4, 4);
    const TLQImageRef wide = fixture::solidImage(QStringLiteral("wide"), 300, 200, qRgb(200, 0, 0));
    const TLQImageRef tall = fixture::solidImage(QStringLiteral("tall"), 200, 300, qRgb(0, 200, 0));
    preview->Link.MarkedImages = [&] { return std::vector<TLQImageRef>{wide, tall}; };

    // While dragging over the second area, it and the next image area are highlighted.
    QMimeData data;
    // What matters for the view is the format. The images themselves come from the MarkedImages
    // callback.
    data.setData(QString::fromLatin1(kPoolImagesMime), "2");
    QDragEnterEvent enter(second->Bounds().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &enter);
    QDragMoveEvent move(second->Bounds().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_FALSE(first->Marked());
    EXPECT_TRUE(second->Marked());
    // With two marked images, the target and the next image area light up, but not the one before
    // the target.
    EXPECT_TRUE(third->Marked());

    ASSERT_TRUE(Drop(kPoolImagesMime, second->Bounds().center()));
    EXPECT_EQ(first->TmplArea().Image(), nullptr);
    EXPECT_EQ(second->TmplArea().Image(), wide.get());
    EXPECT_EQ(third->TmplArea().Image(), tall.get());
    // The text area is passed over, and the first area lies before the target, so both stay empty.
    EXPECT_EQ(text->TmplArea().Image(), nullptr);
    EXPECT_FALSE(second->Marked());
    // 300 × 200 into 6:4 fits whole; 200 × 300 into a square keeps its width.
    EXPECT_EQ(second->TmplArea().Crop, (TLQCrop{0, 0, 300, 200}));
    // The 6 × 4 area has the picture's own ratio of 1.5. The square area takes 200 × 200 from the
    // top of the 200 × 300 picture.
    EXPECT_EQ(third->TmplArea().Crop, (TLQCrop{0, 0, 200, 200}));
    // Undo puts back the layout before the drop (with new controls): no image in any area.
    view().Undo();
    // Undo makes new controls, so the areas are read again through AreaControl instead of the old
    // pointers.
    for (int i = 0; i < view().AreaCount(); ++i) EXPECT_EQ(view().AreaControl(i)->TmplArea().Image(), nullptr) << i;
}

TEST(LayoutPreviewCut, TheAutomaticCutKeepsTheAreasRatioInsideThePicture) {
    struct Case { QSize pixels; double imageRatio, areaRatio; TLQCrop crop; };
    // In each case that has a cut, it starts at the picture's top left corner. The area ratio is
    // width over height: 3000 × 2000 at ratio 2 keeps the full width and takes 3000 / 2 = 1500
    // rows.
    for (const Case& c : {Case{{3000, 2000}, 1.5, 1.0, {0, 0, 2000, 2000}},  // (0, 0, 1999, 1999)
                          Case{{2000, 3000}, 2.0 / 3, 1.0, {0, 0, 2000, 2000}},
                          Case{{3000, 2000}, 1.5, 2.0, {0, 0, 3000, 1500}},
                          Case{{3000, 2000}, 0, 1.0, {0, 0, 3000, 2000}},     // no physical size: ratio 1
                          Case{{3000, 2000}, 1.5, 0, {}}}) {                  // no area ratio: nothing
        EXPECT_EQ(TLPreviewForm::AutoCut(c.pixels, c.imageRatio, c.areaRatio), c.crop) << c.areaRatio;
    }
}

TEST_F(LayoutPreview, ThePageHintNamesThePageAndTheCurrentArea) {
    TBereich* area = Area(2, 3, 10, 8, 10, 8);
    area->SetImage(fixture::solidImage(QStringLiteral("/fotos/strand.jpg"), 30, 20, qRgb(1, 2, 3)));
    // The German locale makes the hint use decimal commas, as in "20,0".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString hint;
    preview->Link.SetHint = [&](const QString& text) { hint = text; };
    QTest::mouseClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
    EXPECT_EQ(hint, QStringLiteral("Seite: 20,0x30,0   Bereich: (2,0x3,0) 10,0x8,0; [10,0:8,0]; /fotos/strand.jpg"));
    QTest::mouseClick(&view(), Qt::LeftButton, {}, Pixel(18, 28));
    EXPECT_EQ(hint, QStringLiteral("Seite: 20,0x30,0"));
    // The C locale is restored so that later tests format numbers with a dot again.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LayoutPreview, DoubleClickOnATextAreaEditsItsTextInPlace) {
    TBereich* area = Area(2, 3, 8, 3);
    area->TmplArea().Text = preset(QStringLiteral("Hallo"));
    area->UpdateBounds(0);
    // The first click selects the area; the double click then opens the editor on it.
    QTest::mouseClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
    QTest::mouseDClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
    QPlainTextEdit* memo = preview->PrevMemo();
    ASSERT_TRUE(preview->TextEditorOpen());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Hallo"));
    // Over the area, 5 pixels to its left and 10 wider; the font at the page's scale.
    const QRect r = area->AreaRect().translated(view().pos());
    EXPECT_EQ(memo->geometry().left(), r.left() - 5);
    EXPECT_EQ(memo->width(), r.width() + 10);
    // Point size times pixels per cm (view height over 30 cm) times 2.54/72 cm per point. For
    // example, at 600 pixels, 14 × 20 × 0.0353 ≈ 9.9 rounds to 10.
    EXPECT_EQ(memo->font().pixelSize(), Round(14 * (view().height() / 30.0) * 2.54 / 72));

    // End puts the cursor after "Hallo", so the typing appends to it.
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClicks(memo, QStringLiteral(" Welt"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("zweite"));
    // A click on the page ends the editing and writes the text.
    QTest::mouseClick(&view(), Qt::LeftButton, {}, Pixel(18, 28));
    EXPECT_FALSE(preview->TextEditorOpen());
    EXPECT_EQ(area->TmplArea().Text.Lines, (QStringList{QStringLiteral("Hallo Welt"), QStringLiteral("zweite")}));
    view().Undo();
    // The area's control is read again after undo, because undo replaces the controls.
    EXPECT_EQ(view().AreaControl(0)->TmplArea().Text.Lines, QStringList{QStringLiteral("Hallo")});

    // Escape leaves the text as it was.
    TBereich* again = view().AreaControl(0);
    // The editor can also be opened directly, without a double click.
    preview->BeginTextEdit(*again);
    QTest::keyClicks(memo, QStringLiteral("weg"));
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(preview->TextEditorOpen());
    EXPECT_EQ(again->TmplArea().Text.Lines, QStringList{QStringLiteral("Hallo")});
}

TEST_F(LayoutPreview, DoubleClickOnAPictureOpensTheCropWindowAndItsPanIsWrittenBack) {
    // A 400 × 200 picture in a 5 × 5 cm cell: the automatic cut shows its middle 200 × 200.
    TBereich* area = Area(2, 3, 5, 5, 5, 5);
    const TLQImageRef wide = fixture::solidImage(QStringLiteral("wide"), 400, 200, qRgb(0, 0, 200));
    // The 400 × 200 picture is cut to its middle: columns 100 to 299, all 200 rows.
    ASSERT_TRUE(area->SetImageCropped(wide, TLQCrop{100, 0, 200, 200}));
    QTest::mouseClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
    QTest::mouseDClick(&view(), Qt::LeftButton, {}, area->Bounds().center());
    TLQGrabWin* grab = preview->CropWindow();
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(preview->CropWindowOpen());
    // One cell large, over the area; the offset shows the crop's left edge.
    const QRect r = area->AreaRect().translated(view().pos());
    EXPECT_EQ(grab->size(), QSize(Round(5 * view().PixelsPerCmX()), Round(5 * view().PixelsPerCmY())));
    EXPECT_EQ(grab->geometry().center(), r.center());
    // The crop's left edge is scaled from picture pixels to window pixels. For example, a window
    // 150 pixels wide gives an offset of 100 × 150 / 200 = 75.
    EXPECT_EQ(grab->Offset().x(), Round(100.0 * grab->width() / 200));

    // Dragging the picture to the right shows more of its left part; the drag's end writes the
    // crop back as one undo step.
    const QPoint from = grab->rect().center();
    QTest::mousePress(grab, Qt::LeftButton, {}, from);
    // The mouse moves in steps of 5 pixels, so the window sees a drag and not a jump.
    for (int dx = 5; dx <= 40; dx += 5) QTest::mouseMove(grab, from + QPoint(dx, 0));
    QTest::mouseRelease(grab, Qt::LeftButton, {}, from + QPoint(40, 0));
    const TLQCrop panned = area->TmplArea().Crop;
    EXPECT_LT(panned.Left, 100);
    // Panning moves only the left edge; the crop's size and top stay the same.
    EXPECT_EQ(panned.Width, 200);
    EXPECT_EQ(panned.Top, 0);
    EXPECT_TRUE(view().Template().Modified);

    // A click on the page ends the editing: the window goes, the crop stays.
    QTest::mouseClick(&view(), Qt::LeftButton, {}, Pixel(18, 28));
    EXPECT_FALSE(preview->CropWindowOpen());
    EXPECT_EQ(view().AreaControl(0)->TmplArea().Crop, panned);
    // A single undo takes back the whole drag.
    view().Undo();
    EXPECT_EQ(view().AreaControl(0)->TmplArea().Crop, (TLQCrop{100, 0, 200, 200}));

    // A picture that fills its cell whole cannot be panned; one without a crop opens nothing.
    TBereich* square = Area(10, 3, 5, 5, 5, 5);
    ASSERT_TRUE(square->SetImageCropped(fixture::solidImage(QStringLiteral("square"), 200, 200, qRgb(0, 200, 0)),
                                        TLQCrop{0, 0, 200, 200}));
    preview->BeginCropEdit(*square);
    ASSERT_TRUE(preview->CropWindowOpen());
    // `grab` is the window from before, so the test relies on the form reusing one crop window.
    QTest::mousePress(grab, Qt::LeftButton, {}, grab->rect().center());
    QTest::mouseMove(grab, grab->rect().center() + QPoint(30, 0));
    QTest::mouseRelease(grab, Qt::LeftButton, {}, grab->rect().center() + QPoint(30, 0));
    EXPECT_EQ(square->TmplArea().Crop, (TLQCrop{0, 0, 200, 200}));
    preview->EndInPlaceEdit();
    // A crop of zero size counts as no crop.
    square->TmplArea().Crop = TLQCrop{0, 0, 0, 0};
    preview->BeginCropEdit(*square);
    EXPECT_FALSE(preview->CropWindowOpen());
}

TEST_F(LayoutPreview, AnImageAreaBecomesTheBackgroundStretchedOrTiledAndIsDeletedAgain) {
    TBereich* area = Area(2, 3, 6, 4, 6, 4);
    const TLQImageRef photo = fixture::solidImage(QStringLiteral("photo"), 300, 200, qRgb(0, 0, 200));
    area->SetImage(photo);
    view().Selector().Select(area, true);
    const QMenu* background = preview->AreaPop()->findChild<QMenu*>(QStringLiteral("AsBackgroundMenu"));
    ASSERT_NE(background, nullptr);
    struct Case { int item; float cellWidth, cellHeight; };
    // Item 0 stretches the picture over the 20 × 30 cm page. Item 1 tiles it at the photo's
    // physical size in cm.
    for (const Case c : {Case{0, 20, 30}, Case{1, float(photo->GetCMWidth()), float(photo->GetCMHeight())}}) {
        // The first area is selected again before each menu item, so each trigger works on an area
        // from the current layout.
        view().Selector().Select(view().AreaControl(0), true);
        background->actions()[c.item]->trigger();
        ASSERT_TRUE(view().HasBackground());
        const TLQTemplateArea* b = view().GetBackground();
        EXPECT_EQ(b->Image(), photo.get());
        EXPECT_FLOAT_EQ(b->Width, 20);
        EXPECT_FLOAT_EQ(b->Height, 30);
        EXPECT_FLOAT_EQ(b->CellWidth, c.cellWidth);
        EXPECT_FLOAT_EQ(b->CellHeight, c.cellHeight);
    }
    // The page menu offers "Hintergrund &löschen" only while there is one.
    QAction* remove = preview->PreviewPop()->findChild<QAction*>(QStringLiteral("DeleteBackgroundItem"));
    ASSERT_NE(remove, nullptr);
    // Emitting aboutToShow runs the menu's update without opening the menu.
    emit preview->PreviewPop()->aboutToShow();
    EXPECT_TRUE(remove->isVisible());
    remove->trigger();
    EXPECT_FALSE(view().HasBackground());
    emit preview->PreviewPop()->aboutToShow();
    EXPECT_FALSE(remove->isVisible());
}

TEST_F(LayoutPreview, KeysOfTheSelection) {
    TBereich* a = Area(1, 1, 4, 4);
    TBereich* b = Area(8, 1, 4, 4);
    TBereich* c = Area(1, 8, 4, 4);
    QTest::mouseClick(&view(), Qt::LeftButton, {}, a->Bounds().center());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Ctrl+Tab goes to the next area in order and Ctrl+Shift+Backtab to the previous one. The
    // second step back from a wraps around to the last area, c.
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view().Selector().Items(), std::vector<TBereich*>{b});
    // The focus widget is read again for each key, since selecting may move the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view().Selector().Items(), std::vector<TBereich*>{a});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view().Selector().Items(), std::vector<TBereich*>{c});
    // "+" makes it larger by a pixel each way, Delete deletes it.
    const QRect before = c->AreaRect();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
    EXPECT_EQ(c->AreaRect().size(), before.size() + QSize(1, 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(view().AreaCount(), 2);
}

// ---- the save dialog ----

class SaveLayoutDialog : public LayoutPreview {};

TEST_F(SaveLayoutDialog, TheTemplateTypeGivesTheNameItsExtensionAndMovesToTheCategoryFolder) {
    // The layout folder and a category folder under the template root are made in the fixture's
    // cache folder.
    const QString layouts = QString::fromStdString(cache.file("Layouts"));
    const QString root = QString::fromStdString(cache.file("Vorlagen"));
    QDir().mkpath(layouts);
    QDir().mkpath(root + QStringLiteral("/Hochzeit"));
    TSaveLayoutDlg dialog;
    dialog.LayoutFolder = layouts;
    dialog.TemplateRoot = root;
    dialog.Category = QStringLiteral("Hochzeit");
    dialog.FileDialog()->setDirectory(layouts);
    dialog.SetFileName(QStringLiteral("Urlaub.qlt"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* types = dialog.FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog.FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(types && name);
    auto* templatePanel = dialog.findChild<QWidget*>(QStringLiteral("TemplatePanel"));
    auto* bitmapPanel = dialog.findChild<QWidget*>(QStringLiteral("BitmapPanel"));
    EXPECT_FALSE(templatePanel->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Urlaub.qlt"));

    struct Case { int type; const char* name; QString folder; bool templatePanel, bitmapPanel; };
    // Type 1 is .qlt, 2 is .qts and 3 is .bmp. Only type 2 moves to the category folder and shows
    // the template panel; type 3 shows the bitmap panel.
    const Case cases[] = {{2, "Urlaub.qts", root + QStringLiteral("/Hochzeit"), true, false},
                          {3, "Urlaub.bmp", layouts, false, true},
                          {1, "Urlaub.qlt", layouts, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        types->setFocus();
        // Down steps from 1 to 2 and from 2 to 3; two steps up return from 3 to 1.
        if (c.type == 1) {
            QTest::keyClick(types, Qt::Key_Up);
            QTest::keyClick(types, Qt::Key_Up);
        } else {
            QTest::keyClick(types, Qt::Key_Down);
        }
        EXPECT_EQ(dialog.Type(), c.type);
        EXPECT_EQ(name->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(QDir(dialog.FileDialog()->directory()).canonicalPath(), QDir(c.folder).canonicalPath());
        EXPECT_EQ(templatePanel->isVisible(), c.templatePanel);
        EXPECT_EQ(bitmapPanel->isVisible(), c.bitmapPanel);
    }
    auto* layoutName = dialog.findChild<QLineEdit*>(QStringLiteral("LayoutNameEdit"));
    EXPECT_EQ(layoutName->maxLength(), 10);
    EXPECT_TRUE(dialog.SaveImages());

    // A bitmap at 450 dpi, the name typed with a trailing dot.
    types->setFocus();
    // Two steps down go from type 1 to the bitmap type.
    QTest::keyClick(types, Qt::Key_Down);
    QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(dialog.Type(), 3);
    auto* dpi = dialog.findChild<QSpinBox*>(QStringLiteral("ResolutionEdit"));
    EXPECT_EQ(dpi->value(), 300);
    EXPECT_EQ(dpi->minimum(), 50);
    EXPECT_EQ(dpi->maximum(), 1000);
    dpi->setFocus();
    // Ctrl+A selects the spin box's text, so the typing replaces 300 instead of adding to it.
    QTest::keyClick(dpi, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dpi, QStringLiteral("450"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Karte."));
    // Return accepts the dialog, which drops the trailing dot, adds ".bmp" and stores the
    // resolution in the options.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), QStringLiteral("Karte.bmp"));
    EXPECT_EQ(Options().SaveAsBmpDpi, 450);
}

TEST(SaveLayoutName, ATrailingDotGoesAndANameWithoutExtensionGetsTheTypes) {
    EXPECT_EQ(TSaveLayoutDlg::FinalName(QStringLiteral("/a/Urlaub."), 1), QStringLiteral("/a/Urlaub.qlt"));
    EXPECT_EQ(TSaveLayoutDlg::FinalName(QStringLiteral("/a/Urlaub"), 2), QStringLiteral("/a/Urlaub.qts"));
    // A name that already has an extension keeps it, even when the type's extension differs.
    EXPECT_EQ(TSaveLayoutDlg::FinalName(QStringLiteral("/a/Urlaub.qlt"), 3), QStringLiteral("/a/Urlaub.qlt"));
    // The dot in a folder name is not taken for an extension.
    EXPECT_EQ(TSaveLayoutDlg::FinalName(QStringLiteral("/a.b/Urlaub"), 3), QStringLiteral("/a.b/Urlaub.bmp"));
}

// ---- in the main window ----

class PreviewInMainWindow : public shelltest::MainWindow {
protected:
    // The preview in the main window with a new 20 × 30 cm layout.
    static void NewPage(TMainForm& main, TLPreviewForm& preview) {
        // Hooks the preview into the main window and makes a new layout. The page size is set
        // after FileNew, and PreviewResize then brings the view to that size.
        InstallLayoutPreview(main, preview);
        main.SetCurrentStep(lqstep::Modern);
        ASSERT_TRUE(main.ExecuteCommand(TMainCommand::FileNew));
        preview.Preview().Template().Page.Width = 20;
        preview.Preview().Template().Page.Height = 30;
        preview.PreviewResize();
    }
};

TEST_F(PreviewInMainWindow, TheMainWindowsCommandsReachThePreview) {
    TMainForm& main = show();
    TLPreviewForm preview;
    InstallLayoutPreview(main, preview);
    EXPECT_EQ(main.LayoutPanel(), &preview);
    main.SetCurrentStep(lqstep::Modern);
    ASSERT_TRUE(main.ExecuteCommand(TMainCommand::FileNew));
    ASSERT_TRUE(preview.Preview().HasTemplate());
    preview.Preview().Template().Page.Width = 20;
    preview.Preview().Template().Page.Height = 30;
    preview.PreviewResize();

    ASSERT_TRUE(main.ExecuteCommand(TMainCommand::ViewZoomIn));
    EXPECT_NEAR(preview.Zoom(), 1.1, 1e-5);
    EXPECT_TRUE(main.ExecuteCommand(TMainCommand::Zoom200));
    EXPECT_FLOAT_EQ(preview.Zoom(), 2);
    // Zoom100 leaves the zoom at 1 again before the area steps.
    EXPECT_TRUE(main.ExecuteCommand(TMainCommand::Zoom100));

    // An area made, deleted by the command and brought back by Ctrl+Z.
    preview.Preview().NewArea(4, 4, 2, 2);
    EXPECT_TRUE(main.ExecuteCommand(TMainCommand::EditDelete));
    EXPECT_EQ(preview.Preview().AreaCount(), 0);
    // Command states are only worked out again by UpdateCommands, so it runs before each isEnabled
    // check.
    main.UpdateCommands();
    EXPECT_TRUE(main.Action(TMainCommand::EditUndo)->isEnabled());
    QTest::keyClick(&main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preview.Preview().AreaCount(), 1);
    // The preview is a local of this test and goes away at its end, so the main window is detached
    // from it first.
    main.SetLayoutPanel(nullptr);
}

// Answers the next modal question by clicking its button of `result`.
void AnswerQuestion(int result) {
    // The zero-delay timer runs inside the modal dialog's event loop. It must therefore be started
    // before the call that opens the question.
    QTimer::singleShot(0, [result] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("TDlgQuestSaveTemp"));
        // The question's buttons are named "Result" followed by their result number.
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("Result%1").arg(result));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

TEST_F(PreviewInMainWindow, ANewAreaModifiesTheLayoutAndClosingAsksBeforeLosingIt) {
    TMainForm& main = show();
    TLPreviewForm preview;
    ASSERT_NO_FATAL_FAILURE(NewPage(main, preview));
    TVorlage& view = preview.Preview();
    // The layout gets a file name before it is changed.
    view.Template().FileName = QDir::temp().filePath(QStringLiteral("Karte.qlt"));
    ASSERT_FALSE(view.Modified());

    // "Bereich &neu" from the menu: one area, modified, one undo step, "&Speichern" enabled.
    main.Action(TMainCommand::LayoutNewArea)->trigger();
    EXPECT_EQ(view.AreaCount(), 1);
    EXPECT_TRUE(view.Modified());
    main.UpdateCommands();
    EXPECT_TRUE(main.Action(TMainCommand::FileSave)->isEnabled());
    EXPECT_TRUE(main.Action(TMainCommand::EditUndo)->isEnabled());

    // An area drawn with the mouse after the layout was saved: modified again, and undoable.
    view.SetModified(false);
    // In this mode, dragging on the page draws a new image area.
    main.Action(TMainCommand::ModeNewImage)->trigger();
    const QPoint from(40, 60), to(160, 200);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // The move in between makes the drag start before it reaches `to`.
    QTest::mouseMove(&view, from + QPoint(20, 20));
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    ASSERT_EQ(view.AreaCount(), 2);
    EXPECT_TRUE(view.Modified());
    main.UpdateCommands();
    EXPECT_TRUE(main.Action(TMainCommand::FileSave)->isEnabled());

    // Closing asks: "&Abbrechen" keeps the window and the layout, "&Verwerfen" closes.
    AnswerQuestion(2);
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(view.AreaCount(), 2);
    AnswerQuestion(1);
    EXPECT_TRUE(main.close());
    main.SetLayoutPanel(nullptr);
}

TEST_F(PreviewInMainWindow, SaveAsFromTheMenuWritesTheLayoutWithItsPictureAndItOpensAgain) {
    TMainForm& main = show();
    TLPreviewForm preview;
    ASSERT_NO_FATAL_FAILURE(NewPage(main, preview));
    TVorlage& view = preview.Preview();
    QTemporaryDir folder, lastFolder;
    ASSERT_TRUE(folder.isValid() && lastFolder.isValid());
    // The save and open dialogs start in the last layout folder; a layout saved or opened
    // elsewhere makes its folder the last one.
    Options().TemplatesDir = lastFolder.path() + QLatin1Char('/');
    QString saveStartedIn, openStartedIn;
    // A picture no file holds yet: the save writes it beside the layout.
    const QString picture = folder.filePath(QStringLiteral("strand.png"));
    TBereich* area = view.NewArea(8, 10, 2, 2);
    area->TmplArea().CellWidth = 10;
    area->TmplArea().CellHeight = 8;
    area->UpdateBounds(1);
    ASSERT_TRUE(area->SetImage(fixture::solidImage(picture, 50, 40, qRgb(200, 30, 40))));
    ASSERT_TRUE(view.Modified());

    const QString path = folder.filePath(QStringLiteral("Urlaub.qlt"));
    // The timer runs inside the save dialog's loop. Any other modal window is closed so that the
    // trigger can return, and the test then fails. The callback records the start folder, switches
    // to the target folder and types the name without an extension.
    QTimer::singleShot(0, [path, &folder, &saveStartedIn] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<TSaveLayoutDlg*>(modal);
        if (!dialog && modal) modal->close();
        ASSERT_NE(dialog, nullptr) << (modal ? modal->metaObject()->className() : "none");
        auto* name = dialog->FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        saveStartedIn = dialog->FileDialog()->directory().canonicalPath();
        dialog->FileDialog()->setDirectory(folder.path());
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Urlaub"));
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog still open at this point is rejected so the trigger returns.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the save dialog did not take " << path.toStdString();
            dialog->reject();
        }
    });
    main.UpdateCommands();
    ASSERT_TRUE(main.Action(TMainCommand::FileSaveAs)->isEnabled());
    // trigger returns only after the modal save dialog has closed.
    main.Action(TMainCommand::FileSaveAs)->trigger();
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_FALSE(view.Modified());
    EXPECT_EQ(view.Template().FileName, path);
    EXPECT_EQ(main.LastLayoutPath(), path);
    EXPECT_EQ(saveStartedIn, QDir(lastFolder.path()).canonicalPath());
    EXPECT_EQ(Options().TemplatesDir, folder.path() + QLatin1Char('/'));
    main.UpdateCommands();
    EXPECT_FALSE(main.Action(TMainCommand::FileSave)->isEnabled());

    // Opened again through "&Öffnen...": the area refers to the picture file the save wrote,
    // with its pixels.
    Options().TemplatesDir = lastFolder.path() + QLatin1Char('/');
    ASSERT_TRUE(main.ExecuteCommand(TMainCommand::FileNew));
    ASSERT_EQ(view.AreaCount(), 0);
    // The callback types the full path and accepts, without browsing.
    lqtest::whenShown<QFileDialog>([&](QFileDialog* dialog) {
        openStartedIn = dialog->directory().canonicalPath();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(main.ExecuteCommand(TMainCommand::FileOpen));
    ASSERT_EQ(view.AreaCount(), 1);
    EXPECT_EQ(openStartedIn, QDir(lastFolder.path()).canonicalPath());
    EXPECT_EQ(Options().TemplatesDir, folder.path() + QLatin1Char('/'));
    // The area's image name is read from the reopened layout.
    const QString stored = view.Template().Area(0).ImageFileName(nullptr);
    ASSERT_FALSE(stored.isEmpty());
    const QImage written(stored);
    ASSERT_FALSE(written.isNull()) << stored.toStdString();
    EXPECT_EQ(written.size(), QSize(50, 40));
    const QRgb c = written.pixel(10, 10);  // written as JPEG (the default image format): near, not exact
    EXPECT_NEAR(qRed(c), 200, 6);
    EXPECT_NEAR(qGreen(c), 30, 6);
    EXPECT_NEAR(qBlue(c), 40, 6);
    main.SetLayoutPanel(nullptr);
}

}  // namespace
