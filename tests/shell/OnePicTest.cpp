// Editing a photo in the single-picture view, driven as a person does: the step forms' buttons
// and sliders, clicks on the picture, the main window's zoom commands.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QToolButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "imaging/LQDib.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "lang/LQLang.h"
#include "shell/LQEditRules.h"
#include "shell/LQLangForm.h"
#include "shell/SEffects.h"
#include "shell/ULOnePic.h"
#include "tests/shell/OnePicFixture.h"
#include "model/LQMeasures.h"
#include "shell/MainStatusBar.h"
#include "view/ISHandle.h"

namespace {

using namespace onepictest;

struct Pupil {
    QPoint centre;
    int radius;
};

// A face: skin with a little noise, two eyes with brown irises and red pupils (the flash's
// red eye: bright red in the middle, darker red at the rim), reddish lips that are no red eye.
QImage facePhoto(const std::array<Pupil, 2>& pupils) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(qRgb(70, 90, 120));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 180, 150));
    p.drawEllipse(QPoint(200, 150), 120, 140);
    p.setBrush(QColor(175, 95, 95));  // lips: R below 2 × G
    p.drawEllipse(QPoint(200, 230), 40, 14);
    for (const Pupil& pupil : pupils) {
        p.setBrush(Qt::white);
        p.drawEllipse(pupil.centre, 30, 16);
        p.setBrush(QColor(110, 70, 40));
        p.drawEllipse(pupil.centre, 15, 15);
    }
    p.end();
    std::uint32_t seed = 7;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29) - 4;  // -4..3
            const QRgb c = image.pixel(x, y);
            image.setPixel(x, y, qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255)));
        }
    for (const Pupil& pupil : pupils)
        for (int y = -pupil.radius; y <= pupil.radius; ++y)
            for (int x = -pupil.radius; x <= pupil.radius; ++x) {
                const double d = std::hypot(x, y);
                if (d > pupil.radius) continue;
                const int red = int(225 - 60 * d / pupil.radius);
                image.setPixel(pupil.centre + QPoint(x, y), qRgb(red, 35 + int(d), 45 + int(d)));
            }
    return image;
}

class OnePic : public shelltest::MainWindow {
protected:
    void SetUp() override {
        shelltest::MainWindow::SetUp();
        savedOptions = Options();
        previousSink = lqp::setMessageSink([this](const lqp::Message& m) {
            messages.push_back(QString::fromStdString(m.text));
            return lqp::MsgAnswer::Ok;
        });
        show();
        view = InstallSinglePictureView(*form, host);
    }
    void TearDown() override {
        form.reset();
        lqp::setMessageSink(previousSink);
        Options() = savedOptions;
        TLOnePicForm::Sensitivity() = 150;
        shelltest::MainWindow::TearDown();
    }

    // A pool image of `picture`, opened for editing from the layout step and shown in `step`.
    TLQImageRef open(const QImage& picture, int step = 10) {
        TLQImageRef image = MakeImage("/tmp/photo.jpg");
        image->SetDib(dibOf(picture));
        EXPECT_TRUE(view->OpenImage(image, 3));
        view->ShowStep(step);
        QApplication::processEvents();
        return image;
    }
    void click(QWidget* form, const char* name) {
        auto* b = form->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Moves a slider from 0 as a person does with the keyboard: Home/End for the ends,
    // the arrow keys one at a time.
    static void slide(QWidget* slider, int position) {
        slider->setFocus();
        if (position == -99) QTest::keyClick(slider, Qt::Key_Home);
        else if (position == 99) QTest::keyClick(slider, Qt::Key_End);
        else
            for (int i = 0; i < std::abs(position); ++i) QTest::keyClick(slider, position > 0 ? Qt::Key_Right : Qt::Key_Left);
    }
    // Clicks a tool's round button (on its indicator).
    void chooseTool(TLOnePicForm::TRedEyeTool tool) {
        QRadioButton* b = view->RedEyeForm()->ToolButton(tool);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        EXPECT_EQ(view->Tool, tool);
    }
    // The picture-box point over working-image pixel p.
    QPoint boxPoint(QPoint p) const {
        return {int(std::ceil((p.x() + 0.5) / view->HScale())), int(std::ceil((p.y() + 0.5) / view->VScale()))};
    }

    TestHost host;
    TLOnePicForm* view = nullptr;
    TLQOptions savedOptions;
    lqp::MessageSink previousSink;
    std::vector<QString> messages;
};

TEST(EditRules, SliderPositionsMapToTheOperationValues) {
    const std::pair<int, int> factors[] = {{-99, 1}, {-12, 9}, {-11, 9}, {-10, 10}, {-1, 10}, {0, 10}, {1, 11}, {50, 60}, {99, 109}};
    for (auto [p, factor] : factors) EXPECT_EQ(ColorFactor(p), factor) << p;
    const std::pair<int, int> amounts[] = {{-99, -9}, {-11, -1}, {-10, 0}, {0, 0}, {10, 0}, {11, 1}, {99, 9}};
    for (auto [p, amount] : amounts) EXPECT_EQ(SharpenAmount(p), amount) << p;
}

TEST(EditRules, RedEyeTestAndRings) {
    EXPECT_TRUE(IsRedEye(200, 60, 80, 150));
    EXPECT_FALSE(IsRedEye(200, 60, 80, 210));
    EXPECT_FALSE(IsRedEye(200, 60, 95, 150));   // |B − G| = 35
    EXPECT_FALSE(IsRedEye(160, 80, 80, 100));   // not above 2 × 80

    // Nothing red in rings 1 to 3, one red pixel on ring 4: the first four rings are examined
    // whole, so it is found. A red pixel beyond an empty ring 5 is not reached.
    QImage picture(41, 41, QImage::Format_RGB32);
    picture.fill(qRgb(120, 120, 120));
    picture.setPixel(24, 16, qRgb(200, 60, 80));  // ring 4 of (20, 20)
    picture.setPixel(20, 14, qRgb(200, 60, 80));  // ring 6
    auto dib = dibOf(picture);
    EXPECT_EQ(AutoRedEye(*dib, 20, 20, 150, lqp::rgb(0, 0, 0)), 1);
    const QImage after = pixelsOf(*dib);
    EXPECT_EQ(after.pixel(24, 16), qRgb(0, 0, 0));
    EXPECT_EQ(after.pixel(20, 14), qRgb(200, 60, 80));
}

TEST(EditRules, CutFrameFirstPlace) {
    // A 15 × 10 format on a 1000 × 1000 picture, all of it: 1000 × 667 at the fix point's row.
    EXPECT_EQ(CutFrameRect({1000, 1000}, 15, 10, 100, 0), QRect(0, 0, 1000, 667));
    EXPECT_EQ(CutFrameRect({1000, 1000}, 15, 10, 100, 4), QRect(0, 166, 1000, 667));
    EXPECT_EQ(CutFrameRect({1000, 1000}, 15, 10, 100, 8), QRect(0, 333, 1000, 667));
    // 80 %: 100 pixels off each side, then the format's proportions.
    EXPECT_EQ(CutFrameRect({1000, 1000}, 10, 15, 80, 2), QRect(367, 100, 533, 800));
    // No format: the shrunk rectangle.
    EXPECT_EQ(CutFrameRect({1000, 500}, 10, 0, 50, 0), QRect(250, 125, 500, 250));
    EXPECT_TRUE(KeepCutFrame({10, 10, 50, 50}, {100, 100}, 1));
    EXPECT_FALSE(KeepCutFrame({10, 10, 50, 50}, {100, 100}, 0));
    EXPECT_FALSE(KeepCutFrame({60, 10, 50, 50}, {100, 100}, 2));
}

TEST_F(OnePic, ColourSliderPositionsReachTheImageAsFactors) {
    const QImage picture = gradient(90, 120);
    struct Case {
        int red, green, blue;
    } cases[] = {{-99, -1, 1}, {99, 0, -99}, {0, 1, 0}};
    for (const Case& c : cases) {
        open(picture, 14);
        auto* sliders = view->SliderForm();
        slide(sliders->Slider(0), c.red);
        slide(sliders->Slider(1), c.green);
        slide(sliders->Slider(2), c.blue);
        EXPECT_EQ(sliders->Slider(0)->value(), c.red);
        EXPECT_EQ(sliders->Slider(1)->value(), c.green);
        EXPECT_EQ(sliders->Slider(2)->value(), c.blue);
        EXPECT_TRUE(sliders->isVisible());
        TLQDib expected;
        ASSERT_TRUE(expected.Assign(*view->WorkingImage()));
        ASSERT_TRUE(expected.AdjustColors(ColorFactor(c.blue), ColorFactor(c.green), ColorFactor(c.red), 0, 0));
        // The preview shows the same operation on the part under the region frame.
        TLQDib preview;
        ASSERT_TRUE(preview.Assign(*view->PreviewDib()));
        ASSERT_TRUE(preview.AdjustColors(ColorFactor(c.blue), ColorFactor(c.green), ColorFactor(c.red), 0, 0));
        EXPECT_EQ(sliders->PreviewImage(), pixelsOf(preview));
        click(sliders, "DoneBtn");
        EXPECT_EQ(form->CurrentStep(), 10);
        EXPECT_TRUE(view->Modified());
        EXPECT_EQ(pixelsOf(*view->WorkingImage()), pixelsOf(expected)) << c.red << " " << c.green << " " << c.blue;
        click(view->OverviewForm(), "CancelBtn");
    }
    EXPECT_EQ(host.left, (std::vector<int>{3, 3, 3}));
    EXPECT_TRUE(host.added.empty());
}

TEST_F(OnePic, SharpnessSliderAndFertigWithoutChange) {
    const QImage picture = gradient(60, 50);
    const std::pair<int, int> cases[] = {{10, 0}, {-10, 0}, {11, 1}, {-99, -9}};
    for (auto [position, amount] : cases) {
        open(picture, 13);
        slide(view->SliderForm()->Slider(1), position);
        TLQDib expected;
        ASSERT_TRUE(expected.Assign(*view->WorkingImage()));
        if (amount != 0) {
            ASSERT_TRUE(expected.Sharpen(amount));
        }
        click(view->SliderForm(), "DoneBtn");
        EXPECT_EQ(pixelsOf(*view->WorkingImage()), pixelsOf(expected)) << position;
    }
    // All sliders at 0: nothing applied, the modified flag stays as it was.
    for (int step : {11, 12, 13, 14}) {
        open(picture, step);
        click(view->SliderForm(), "DoneBtn");
        EXPECT_FALSE(view->Modified()) << step;
        EXPECT_EQ(pixelsOf(*view->WorkingImage()), pixelsOf(*dibOf(picture))) << step;
        EXPECT_FALSE(view->OverviewForm()->Button("UndoBtn")->isEnabled());
    }
}

TEST_F(OnePic, GreyscaleTwiceRestoresColourAndOtherEffectsClearTheToggle) {
    const QImage picture = gradient(64, 48);
    for (bool undo : {true, false}) {
        Options().ImgEditUndo = undo;
        open(picture);
        click(view->OverviewForm(), "GrayBtn");
        EXPECT_TRUE(view->WorkingImage()->IsGray());
        click(view->OverviewForm(), "GrayBtn");
        EXPECT_EQ(pixelsOf(*view->WorkingImage()), pixelsOf(*dibOf(picture))) << undo;
    }
    // Grey, inverted, grey again: the second "Graustufen" makes the inverted picture grey and
    // does not undo the inversion.
    Options().ImgEditUndo = true;
    open(picture);
    click(view->OverviewForm(), "GrayBtn");
    const QImage grey = pixelsOf(*view->WorkingImage());
    click(view->OverviewForm(), "InvertBtn");
    const QImage inverted = pixelsOf(*view->WorkingImage());
    click(view->OverviewForm(), "GrayBtn");
    EXPECT_NE(pixelsOf(*view->WorkingImage()), grey);
    EXPECT_TRUE(view->WorkingImage()->IsGray());
    click(view->OverviewForm(), "UndoBtn");
    EXPECT_EQ(pixelsOf(*view->WorkingImage()), inverted);
}

TEST_F(OnePic, AutoRedEyeClickHonoursTheSensitivity) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(qRgb(120, 120, 120));
    picture.setPixel(30, 20, qRgb(200, 60, 80));
    for (int sensitivity : {210, 150}) {
        open(picture, 16);
        auto* redEye = view->RedEyeForm();
        chooseTool(TLOnePicForm::rtAuto);
        QSlider* slider = redEye->SensitivitySlider();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < sensitivity / slider->pageStep(); ++i) QTest::keyClick(slider, Qt::Key_PageUp);
        ASSERT_EQ(TLOnePicForm::Sensitivity(), sensitivity);
        messages.clear();
        QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint({30, 20}));
        QRgb after = pixelsOf(*view->WorkingImage()).pixel(30, 20);
        if (sensitivity == 210) {
            EXPECT_EQ(after, qRgb(200, 60, 80));
            EXPECT_EQ(messages.size(), 1u);  // "no red eye found here"
        } else {
            EXPECT_EQ(after, qRgb(0, 0, 0));
            EXPECT_TRUE(messages.empty());
        }
        click(redEye, "DoneBtn");
        EXPECT_EQ(view->Modified(), sensitivity == 150);
    }
}

TEST_F(OnePic, AutoRedEyeAtTheCornerCorrectsOnlyPixelsInside) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(200, 60, 80));
    open(picture, 16);
    chooseTool(TLOnePicForm::rtAuto);
    QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, QPoint(0, 0));
    const QImage after = pixelsOf(*view->WorkingImage());
    EXPECT_EQ(after.size(), QSize(30, 20));
    int corrected = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) corrected += after.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_EQ(corrected, 600);
    // The same at the bottom-right corner by the rule itself: every pixel, none outside.
    auto dib = dibOf(picture);
    EXPECT_EQ(AutoRedEye(*dib, 29, 19, 150, lqp::rgb(0, 0, 255)), 600);
}

TEST_F(OnePic, AutoOnBothPupilsOfAFaceCorrectsThemAndNothingElse) {
    const std::array<Pupil, 2> pupils{{{{150, 120}, 8}, {{250, 120}, 8}}};
    const QImage picture = facePhoto(pupils);
    auto inPupil = [&](int x, int y) {
        for (const Pupil& p : pupils)
            if (std::hypot(x - p.centre.x(), y - p.centre.y()) <= p.radius) return true;
        return false;
    };
    int redBefore = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const bool red = IsRedEye(qRed(c), qGreen(c), qBlue(c), 150);
            ASSERT_EQ(red, inPupil(x, y)) << x << "," << y;  // the fixture: only the pupils are red eyes
            redBefore += red;
        }
    ASSERT_GT(redBefore, 300);
    open(picture, 16);
    chooseTool(TLOnePicForm::rtAuto);
    for (const Pupil& p : pupils) QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint(p.centre));
    const QImage after = pixelsOf(*view->WorkingImage());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = after.pixel(x, y);
            if (inPupil(x, y)) EXPECT_FALSE(IsRedEye(qRed(c), qGreen(c), qBlue(c), 150)) << x << "," << y;
            else EXPECT_EQ(c, picture.pixel(x, y)) << x << "," << y;
        }
}

TEST_F(OnePic, RedEyeAbbruchRestoresAlsoWithUndoOff) {
    Options().ImgEditUndo = false;
    const std::array<Pupil, 2> pupils{{{{150, 120}, 6}, {{250, 120}, 6}}};
    const QImage picture = facePhoto(pupils);
    open(picture, 16);
    ASSERT_FALSE(view->UndoOn());
    chooseTool(TLOnePicForm::rtAuto);
    QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint(pupils[0].centre));
    ASSERT_NE(pixelsOf(*view->WorkingImage()), pixelsOf(*dibOf(picture)));
    click(view->RedEyeForm(), "CancelBtn");
    EXPECT_EQ(form->CurrentStep(), 10);
    EXPECT_EQ(pixelsOf(*view->WorkingImage()), pixelsOf(*dibOf(picture)));
    EXPECT_FALSE(view->Modified());
}

TEST_F(OnePic, PipetteAndBrush) {
    QImage picture = gradient(40, 30);
    picture.setPixel(5, 5, qRgb(10, 200, 30));
    open(picture, 16);
    EXPECT_TRUE(view->RedEyeForm()->isVisible());
    chooseTool(TLOnePicForm::rtPipette);
    QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint({5, 5}));
    EXPECT_EQ(view->ReplaceColor, lqp::rgb(10, 200, 30));
    chooseTool(TLOnePicForm::rtPinsel);
    QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint({20, 12}));
    EXPECT_EQ(pixelsOf(*view->WorkingImage()).pixel(20, 12), qRgb(10, 200, 30));
}

TEST_F(OnePic, TheViewHoldsItsPoolImageAndFinishingMakesANewOne) {
    TLQImageList pool;
    {
        TLQImageRef image = MakeImage("/tmp/photo.jpg");
        image->SetDib(dibOf(gradient(80, 60)));
        image->SetCMWidth(8);
        image->SetCMHeight(6);
        pool.Add(image);
    }
    ASSERT_TRUE(view->OpenImage(pool.Ref(0), 3));
    view->ShowStep(10);
    // "Bilderpool leeren" during the edit: the view's reference keeps the image.
    pool.Delete(0);
    ASSERT_NE(view->PoolImage(), nullptr);
    EXPECT_EQ(view->PoolImage()->RefCount(), 1);
    const QImage original = pixelsOf(*view->PoolImage()->Dib());
    const float cmHeight = view->CMHeight();
    click(view->OverviewForm(), "InvertBtn");
    click(view->OverviewForm(), "RestartBtn");   // back to the pool image's pixels
    EXPECT_EQ(pixelsOf(*view->WorkingImage()), original);
    EXPECT_FALSE(view->Modified());
    QTest::mouseClick(view->findChild<QToolButton*>("PoolImgTurnLBtn"), Qt::LeftButton);
    EXPECT_EQ(view->WorkingImage()->Width(), 60);
    EXPECT_FLOAT_EQ(view->CMWidth(), cmHeight);  // exchanged by the turn
    click(view->OverviewForm(), "DoneBtn");
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.origins[0], 3);
    EXPECT_EQ(host.left, std::vector<int>{3});
    TLQImage& made = *host.added[0];
    EXPECT_EQ(made.Dib()->Width(), 60);
    EXPECT_EQ(made.Dib()->Height(), 80);
    EXPECT_EQ(view->PoolImage(), nullptr);  // the edit ended and let go of the image
}

TEST_F(OnePic, DisplayBitmapZoomAndFit) {
    SetScreenSizeSource([] { return QSize(1024, 768); });
    Options().DrawQuality = 0;
    open(gradient(4000, 3000));
    EXPECT_EQ(view->DisplayBitmap().size(), QSize(512, 384));
    form->ExecuteCommand(TMainCommand::Zoom100);
    EXPECT_EQ(view->PicBox()->size(), QSize(512, 384));
    EXPECT_FALSE(view->FitToWindow());
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_NEAR(view->Zoom(), 1.1, 0.002);
    QTest::mouseClick(view->ZoomOutButton(), Qt::LeftButton);
    EXPECT_NEAR(view->Zoom(), 1.0, 0.002);
    // Fitting: the longer side fills the scroll box less the 4-pixel margin.
    form->ExecuteCommand(TMainCommand::ViewFitWindow);
    EXPECT_TRUE(view->FitToWindow());
    const QSize client = view->Scroll()->viewport()->size();
    const QRect box = view->PicBox()->geometry();
    const int A = client.width() - 4, B = client.height() - 4;
    if (double(A) / B >= 4.0 / 3) {
        EXPECT_EQ(box, QRect((A - int(std::lround(512.0 / (384.0 / B)))) / 2, 0, int(std::lround(512.0 / (384.0 / B))), B));
    } else {
        EXPECT_EQ(box.width(), A);
        EXPECT_EQ(box.left(), 0);
    }
    SetScreenSizeSource({});
    // Zooming stops before the picture grows past 32000 pixels: from 9.5 once, then refused
    // (a 2000-pixel picture at 10.45 would be 20900 wide, so a small one is used).
    open(gradient(30, 20));
    view->SetZoom(9.5f);
    QTest::mouseClick(view->ZoomInButton(), Qt::LeftButton);
    EXPECT_NEAR(view->Zoom(), 10.45, 0.03);  // the box is whole pixels wide
    view->ZoomIn();
    EXPECT_NEAR(view->Zoom(), 10.45, 0.03);  // the box is whole pixels wide
    EXPECT_FALSE(view->ZoomInButton()->isEnabled());
}

TEST_F(OnePic, PreviewRegionFollowsTheFrame) {
    open(gradient(400, 300), 11);
    EXPECT_EQ(view->PreviewOrigin(), QPoint(0, 0));
    EXPECT_EQ(view->PreviewDib()->Width(), 85);
    EXPECT_EQ(view->PreviewDib()->Height(), 120);
    TInStretchHandle* handle = view->Handle();
    ASSERT_TRUE(handle->isVisible());
    EXPECT_FALSE(handle->Sizable);
    // Dragging the frame to the right moves the preview's origin with it.
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(60, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(60, 30));
    EXPECT_GT(view->PreviewOrigin().x(), 0);
    EXPECT_GT(view->PreviewOrigin().y(), 0);
    slide(view->SliderForm()->Slider(1), 40);
    TLQDib expected;
    ASSERT_TRUE(expected.Assign(*view->PreviewDib()));
    ASSERT_TRUE(expected.Brighten(40));
    EXPECT_EQ(view->SliderForm()->PreviewImage(), pixelsOf(expected));
}

TEST_F(OnePic, CutOutInTheFormatsProportions) {
    Options().CutFrameArange = 0;
    Options().CutFrameSize = 100;
    Options().CutFrameFixPoint = 4;
    host.format = TLQFrame{"10 x 15", 15, 10};
    open(gradient(600, 600), 7);
    auto* crop = view->CropForm();
    EXPECT_FALSE(crop->findChild<QPushButton*>("CutBtn")->isEnabled());
    click(crop, "TakeBtn");
    // The frame keeps 3 : 2 and lies in the middle; the hint names the cut-out.
    const QRect rect = view->CropRect();
    EXPECT_NEAR(double(rect.width()) / rect.height(), 1.5, 0.03);
    EXPECT_NEAR(rect.center().y(), 300, 6);
    click(crop, "DownBtn");
    EXPECT_GT(view->CropRect().top(), rect.top());
    click(crop, "CutBtn");
    ASSERT_EQ(host.added.size(), 1u);
    TLQImage& made = *host.added[0];
    EXPECT_EQ(made.Dib()->Width(), view->CropRect().width());
    EXPECT_EQ(host.left, std::vector<int>{3});  // started from the layout step: back there
}

TEST_F(OnePic, CropFrameByMouseAndKeysWithItsFacts) {
    Options().DrawQuality = 2;  // the display bitmap at full size, so zoom 0.25 shows a quarter
    host.format = TLQFrame{"10 x 15", 10, 15};
    open(gradient(1600, 1200), 7);
    view->SetZoom(0.25f);
    ASSERT_EQ(view->PicBox()->size(), QSize(400, 300));
    // Step 7 starts without a frame; the first left press on the picture makes one, the drag
    // pulls it open.
    EXPECT_FALSE(view->Handle()->isVisible());
    QTest::mousePress(view->PicBox(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(view->PicBox(), QPoint(100, 140));
    QTest::mouseRelease(view->PicBox(), Qt::LeftButton, {}, QPoint(100, 140));
    ASSERT_TRUE(view->Handle()->isVisible());
    QRect frame = view->Handle()->Frame();
    // Make it 105 pixels wide, as a person would with the "größer"/"kleiner" keys.
    view->Handle()->FocusHandler().setFocus();
    while (frame.width() != 105) {
        QTest::keyClick(&view->Handle()->FocusHandler(), frame.width() < 105 ? Qt::Key_Plus : Qt::Key_Minus);
        const QRect next = view->Handle()->Frame();
        ASSERT_NE(next.width(), frame.width());
        frame = next;
    }
    EXPECT_NEAR(double(frame.width()) / frame.height(), 10.0 / 15, 0.02);  // the format's proportions
    EXPECT_EQ(view->CropRect().width(), 400);
    const QString hint = form->MainStatusBar()->HintShown();
    EXPECT_TRUE(hint.contains(QStringLiteral(") 400x"))) << hint.toStdString();
    const int enlargement = Round(10 * 100 / (400.0 / OutputResolution() * 2.54));
    EXPECT_TRUE(hint.endsWith(QString::number(enlargement) + " %")) << hint.toStdString();
    if (OutputResolution() == 300) {
        EXPECT_EQ(enlargement, 295);
    }
    const QStringList lines = view->PropertiesLines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].endsWith("\t1600 x 1200 Pixel"));
    EXPECT_TRUE(lines[5].endsWith("10.00 x 15.00 cm")) << lines[5].toStdString();
    // The arrow keys move the frame; Enter cuts.
    const QRect before = view->CropRect();
    QTest::keyClick(&view->Handle()->FocusHandler(), Qt::Key_Right);
    EXPECT_EQ(view->CropRect().left(), before.left() + 4);
    QTest::keyClick(&view->Handle()->FocusHandler(), Qt::Key_Return);
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.added[0]->Dib()->Width(), 400);
}

TEST_F(OnePic, ZoomToolZoomsAroundThePointAndRightClickFits) {
    open(gradient(300, 200), 16);
    chooseTool(TLOnePicForm::rtZoom);
    QTest::mouseClick(view->PicBox(), Qt::LeftButton, {}, boxPoint({150, 100}));
    EXPECT_FALSE(view->FitToWindow());
    // It zooms in until 25 display pixels span the window or zooming in is refused (above 10).
    const double span = double(view->Scroll()->viewport()->width()) / view->PicBox()->width() * view->DisplayBitmap().width();
    EXPECT_TRUE(span <= 25 || view->Zoom() > 10) << span << " " << view->Zoom();
    EXPECT_GT(view->Zoom(), 9);
    // The clicked point is in the middle of the window.
    const int middle = view->Scroll()->horizontalScrollBar()->value() + view->Scroll()->viewport()->width() / 2;
    EXPECT_NEAR(middle / view->Zoom(), 150, 6);
    QTest::mouseClick(view->PicBox(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(view->FitToWindow());
}

// ---- the effect steps' texts

// The five step forms of the view.
std::vector<QWidget*> stepForms(TLOnePicForm& view) {
    return {view.OverviewForm(), view.SliderForm(), view.RedEyeForm(), view.MirrorForm(), view.CropForm()};
}

// Every tagged control of the effect steps has its caption (or, for the picture-only preview,
// its hint) in both shipped catalogs, and the German one is the built-in text, so German
// users see what the forms were designed with.
TEST_F(OnePic, EveryTaggedControlOfTheEffectStepsHasItsTextInBothCatalogs) {
    QHash<int, QString> de, en;
    const QString lang = QString::fromStdString(lqtest::sourceDir()) + QStringLiteral("/lang/");
    ASSERT_TRUE(ReadLanguageCatalog(lang + QStringLiteral("de.lang"), de));
    ASSERT_TRUE(ReadLanguageCatalog(lang + QStringLiteral("en.lang"), en));
    for (QWidget* form : stepForms(*view)) {
        SCOPED_TRACE(form->objectName().toStdString());
        int tagged = 0;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            const int tag = control->property(kTagProperty).toInt();
            if (tag <= 0) continue;
            ++tagged;
            const std::string name = control->objectName().toStdString();
            const QString text = control->property("text").toString();
            const int id = text.isEmpty() ? HintId(tag) : CaptionId(tag);
            EXPECT_EQ(de.value(id), text.isEmpty() ? control->toolTip() : text) << name << " tag " << tag;
            EXPECT_FALSE(en.value(id).isEmpty()) << name << " tag " << tag;
        }
        EXPECT_GT(tagged, 0);
    }
}

class OnePicInEnglish : public OnePic {
protected:
    const char* language() const override { return "en"; }
};

TEST_F(OnePicInEnglish, TheEffectStepsSpeakTheCatalogsLanguage) {
    const auto text = [](QWidget* form, const char* name) {
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(name));
        return control ? control->property("text").toString() : QStringLiteral("(missing)");
    };
    // Installed into a window that is up already: translated at once.
    open(gradient(120, 90), 10);
    EXPECT_EQ(text(view->OverviewForm(), "Headline"), QStringLiteral("Effects"));
    EXPECT_EQ(text(view->OverviewForm(), "BrightBtn"), QStringLiteral("Brightness"));
    EXPECT_EQ(text(view->OverviewForm(), "GrayBtn"), QStringLiteral("Greyscale"));
    EXPECT_EQ(text(view->OverviewForm(), "RestartBtn"), QStringLiteral("Start over"));
    click(view->OverviewForm(), "BrightBtn");
    EXPECT_EQ(text(view->SliderForm(), "Headline"), QStringLiteral("Adjust brightness"));
    EXPECT_EQ(text(view->SliderForm(), "DoneBtn"), QStringLiteral("Done"));
    EXPECT_EQ(view->SliderForm()->findChild<QWidget*>(QStringLiteral("PreviewImage"))->toolTip(),
              QStringLiteral("This is how the picture will look when you click 'Done'"));
    click(view->SliderForm(), "CancelBtn");
    click(view->OverviewForm(), "RedEyeBtn");
    EXPECT_EQ(text(view->RedEyeForm(), "Headline"), QStringLiteral("Corrections"));
    EXPECT_EQ(text(view->RedEyeForm(), "BrushBtn"), QStringLiteral("Brush"));
    bool sensitivityShown = false;
    for (QLabel* label : view->RedEyeForm()->findChildren<QLabel*>())
        sensitivityShown = sensitivityShown || label->text() == QStringLiteral("Sensitivity (150)");
    EXPECT_TRUE(sensitivityShown);
    EXPECT_EQ(text(view->CropForm(), "UpBtn"), QStringLiteral("up"));
    EXPECT_EQ(text(view->MirrorForm(), "VertBtn"), QStringLiteral("Vertical"));

    // Installed before the window's first show: translated with its forms then.
    TestHost secondHost;  // outlives the window whose view uses it
    TMainForm second;
    TLOnePicForm* early = InstallSinglePictureView(second, secondHost);
    EXPECT_EQ(text(early->OverviewForm(), "BrightBtn"), QStringLiteral("Helligkeit"));
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(text(early->OverviewForm(), "BrightBtn"), QStringLiteral("Brightness"));
    EXPECT_EQ(text(early->CropForm(), "Headline"), QStringLiteral("Crop the picture"));
}

}  // namespace
