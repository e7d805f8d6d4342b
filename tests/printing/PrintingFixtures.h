// Fixtures for the printing tests: a GUI application (fonts, the printer list), the program's
// German catalog, scripted answers to the questions asked, pictures and layouts made at test
// time, and reading back what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQImage.h"
#include "model/LQTmpl.h"
#include "platform/MessageSink.h"
#include "printing/LQPrinters.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/TestSupport.h"

namespace fixture {

// Fonts and Qt's printer list need a GUI application (App = QGuiApplication; a test binary
// that shows widgets takes QApplication); offscreen is enough.
template <class App>
class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { app = std::make_unique<App>(argc, argv); }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[5] = "test";
    char* argv[1] = {name};
    std::unique_ptr<App> app;
};

// The shipped German catalog, loaded for the test's lifetime.
class GermanCatalog {
public:
    GermanCatalog() {
        SetLanguageChoice(QString::fromStdString(lqtest::binaryDir() + "/share/lumquil/lang/de.lang"));
        EXPECT_TRUE(LoadLanguageLibrary());
    }
    ~GermanCatalog() {
        FreeLanguageLibrary();
        SetLanguageChoice({});
    }
};

// Answers the questions asked with the answers given, in turn (Cancel when they run out), and
// keeps every message.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(std::deque<lqp::MsgAnswer> answers) : FAnswers(std::move(answers)) {
        FPrevious = lqp::setMessageSink([this](const lqp::Message& m) {
            asked.push_back(m);
            if (FAnswers.empty()) return lqp::MsgAnswer::Cancel;
            const lqp::MsgAnswer a = FAnswers.front();
            FAnswers.pop_front();
            return a;
        });
    }
    ~ScriptedAnswers() { lqp::setMessageSink(FPrevious); }
    std::vector<lqp::Message> asked;

private:
    std::deque<lqp::MsgAnswer> FAnswers;
    lqp::MessageSink FPrevious;
};

// A printer profile file whose colour entry has the given brightness.
inline QString profileFile(const lqtest::TempDir& dir, const std::string& name, int bright) {
    TLQProfile profile;
    profile.SetBright(bright);
    const QString path = qpath(dir, name);
    EXPECT_TRUE(profile.SaveToFile(path));
    return path;
}

// A 24-bit picture of w × h pixels from a function of (x, y) giving a QRgb.
template <class Colour>
std::unique_ptr<TLQDib> picture(int w, int h, Colour colour) {
    auto dib = std::make_unique<TLQDib>();
    EXPECT_TRUE(dib->AttachHandle(rv::RVTDib::CreateDib(w, h, 24)));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->Row(y);
        for (int x = 0; x < w; ++x, row += 3) {
            const QRgb c = colour(x, y);
            row[0] = std::uint8_t(qBlue(c)), row[1] = std::uint8_t(qGreen(c)), row[2] = std::uint8_t(qRed(c));
        }
    }
    dib->Changed();
    return dib;
}

// A picture file written by the image object's writer (by extension).
template <class Colour>
QString pictureFile(const lqtest::TempDir& dir, const std::string& name, int w, int h, Colour colour) {
    const QString path = qpath(dir, name);
    EXPECT_TRUE(picture(w, h, colour)->SaveToFile(path));
    return path;
}

// An image of the pool holding a picture (no file).
inline TLQImageRef imageOf(std::unique_ptr<TLQDib> dib, const QString& name = {}) {
    TLQImageRef image = MakeImage(name);
    image->SetDib(std::move(dib));
    return image;
}

// An image area at (left, top) cm with cells of w × h cm, cols × rows, gaps g.
inline TLQTemplateArea& imageArea(TLQTemplate& layout, float left, float top, float w, float h, int cols = 1, int rows = 1,
                                  float gap = 0) {
    TLQTemplateArea& area = layout.AddArea();
    area.Left = left, area.Top = top;
    area.CellWidth = w, area.CellHeight = h;
    area.Cols = cols, area.Rows = rows;
    area.GapX = area.GapY = gap;
    area.Width = cols * w + (cols - 1) * gap;
    area.Height = rows * h + (rows - 1) * gap;
    return area;
}

// The pixels of a DIB as a QImage (top-down, RGB).
inline QImage imageOfDib(TLQDib& dib) { return dib.ToQImage(0, dib.Height()).convertToFormat(QImage::Format_RGB32); }

// PSNR of two pictures of the same size (Pillow), rotating the second by `turn` degrees first.
inline double psnr(const std::string& a, const std::string& b, int turn = 0) {
    const auto r = lqtest::runPython(
        "from PIL import Image\nimport math\n"
        "a = Image.open(" + lqtest::shellQuote(a) + ").convert('RGB')\nb = Image.open(" + lqtest::shellQuote(b) + ").convert('RGB').rotate(" +
        std::to_string(turn) + ", expand=True)\n"
        "assert a.size == b.size, (a.size, b.size)\n"
        "d = sum((p - q) ** 2 for x, y in zip(a.getdata(), b.getdata()) for p, q in zip(x, y))\n"
        "print(10 * math.log10(255 ** 2 * a.size[0] * a.size[1] * 3 / max(1, d)))\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.exitCode == 0 ? std::stod(r.output) : 0;
}

}  // namespace fixture
