// The layout view under test: a real TVorlage window on the offscreen platform, driven with
// QTest's mouse and key events, with a page whose scale is a whole number of pixels per cm.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cmath>
#include <memory>

#include "lang/LQLang.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PixelFixtures.h"
#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace viewtest {

// One QApplication for the whole test program.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "view_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
inline testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

// The shipped German catalog, so that messages read as the program shows them.
class ShippedCatalog {
public:
    ShippedCatalog() {
        SetLanguageChoice(QString::fromStdString(lqtest::sourceDir() + "/lang/de.lang"));
        LoadLanguageLibrary();
        TakeModelWordsFromLanguage();
    }
    ~ShippedCatalog() {
        FreeLanguageLibrary();
        SetLanguageChoice({});
        SetModelSettings(TLQModelSettings());
    }
};

// A view showing a page of `pageWidth` × `pageHeight` cm at `pixelsPerCm`, editable, help
// lines on; temporary images in a folder of the test's own, a 1000 × 800 screen.
class ViewTest : public fixture::PixelTest {
protected:
    void SetUp() override { ShowPage(20, 30, 20); }
    void TearDown() override { QApplication::clipboard()->clear(); }

    void ShowPage(float pageWidth, float pageHeight, int pixelsPerCm) {
        TLQTemplate page;
        page.Page.Width = pageWidth;
        page.Page.Height = pageHeight;
        view.LoadTemplate(page, false);
        view.resize(Round(pageWidth * pixelsPerCm), Round(pageHeight * pixelsPerCm));
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // An area at (left, top) cm; with a cell size an image area of cols × rows cells.
    TBereich* Area(float left, float top, float width, float height, float cellWidth = 0, float cellHeight = 0,
                   int cols = 0, int rows = 0, float gapX = 0.5f, float gapY = 0.5f) {
        TBereich* control = view.NewArea(height, width, top, left);
        TLQTemplateArea& a = control->TmplArea();
        a.CellWidth = cellWidth;
        a.CellHeight = cellHeight;
        a.Cols = cols;
        a.Rows = rows;
        a.GapX = gapX;
        a.GapY = gapY;
        control->UpdateBounds(1);
        view.Selector().Clear();
        return control;
    }

    // The view as it is on screen.
    QImage Render(qreal dpr = 1) {
        QImage image(view.size() * dpr, QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::magenta);
        view.render(&image);
        return image;
    }

    // A press, moves in `steps` and a release, as a hand drags.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}, int steps = 4) {
        QTest::mousePress(&view, Qt::LeftButton, keys, from);
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(&view, from + (to - from) * i / steps);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
    }

    // The view's layout as a saved file (image paths kept).
    QByteArray Saved() {
        TLQTemplate copy;
        copy.AssignSharing(view.Template());
        QString error;
        const QString path = QString::fromStdString(cache.file("saved.qlt"));
        EXPECT_TRUE(copy.SaveToFile(path, 2, error)) << error.toStdString();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Cursor shape with the pointer at `at` (not pressed).
    Qt::CursorShape CursorAt(QPoint at) {
        QTest::mouseMove(&view, at);
        return view.cursor().shape();
    }

    fixture::Messages messages;
    ShippedCatalog catalog;
    TVorlage view;
};

// A picture whose pixels show where they came from: a green band across the top quarter,
// below it the left half red and the right half blue.
inline TLQImageRef Photo(const QString& name, int w, int h) {
    return fixture::picture(name, w, h, [w, h](int x, int y) {
        return y < h / 4 ? qRgb(0, 255, 0) : x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    });
}

// True when a pixel within one pixel of `p` is dark.
inline bool DarkNear(const QImage& image, QPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && qGray(image.pixel(p + QPoint(dx, dy))) < 128) return true;
    return false;
}

}  // namespace viewtest
