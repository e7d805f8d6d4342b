// The image pool in a shown main window (step 3), pictures written at test time, a message sink
// that records, and a way to answer the next modal dialog as a person would.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <vector>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQOptions.h"
#include "platform/MessageSink.h"
#include "shell/UPImage.h"
#include "shell/UPImageLayout.h"
#include "tests/shell/ShellFixture.h"

namespace pooltest {

// Runs `answer` on the next modal dialog that opens (polled from the event loop the dialog
// runs), once.
inline void onNextDialog(std::function<void(QWidget*)> answer) {
    // Owned by the application: a timer whose deleteLater is still pending when a test ends (it
    // ran inside a dialog's event loop) goes with the application instead of leaking.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto seen = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || *seen) return;
        *seen = true;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start(10);
}

// Clicks the button of a pool question with the given result.
inline void clickResult(QWidget* dialog, int result) {
    auto* button = dialog->findChild<QWidget*>(QStringLiteral("Result%1").arg(result));
    ASSERT_NE(button, nullptr) << dialog->objectName().toStdString() << " has no button " << result;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A pool picture layout stand-in: the areas the pool asks about, with a current one.
struct FakeLayout : TPoolLayoutLink {
    bool HasLayout() const override { return true; }
    const TLQTemplateArea* CurrentArea() const override { return current; }
    std::vector<TLQTemplateArea*> ImageHolders() override {
        std::vector<TLQTemplateArea*> out;
        for (auto& a : layout.Areas) out.push_back(a.get());
        return out;
    }
    void ReleaseImage(TLQTemplateArea& holder) override {
        holder.SetImage({});
        ++released;
    }
    void AssignImage(TLQImageRef image, QPoint) override { assigned.push_back(image); }
    void SetBackground(TLQImageRef, bool) override {}

    TLQTemplate layout;
    const TLQTemplateArea* current = nullptr;
    int released = 0;
    std::vector<TLQImageRef> assigned;
};

class Pool : public shelltest::MainWindow {
protected:
    void SetUp() override {
        shelltest::MainWindow::SetUp();
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        options = Options();
        Options().ImagesSaveDir = QString::fromStdString(saved.path().string());
        Options().ImagesDir = QString::fromStdString(photos.path().string());
        TMainForm& f = show();
        pool = f.InstallImagePool();
        f.SetCurrentStep(3);
        f.UpdateCommands();
        pool->resize(420, 400);
        QApplication::processEvents();
        previousSink = lqp::setMessageSink([this](const lqp::Message& m) {
            messages.push_back(QString::fromStdString(m.text));
            return answers.empty() ? lqp::defaultAnswer(m.buttons) : next();
        });
    }
    void TearDown() override {
        lqp::setMessageSink(previousSink);
        pool = nullptr;
        shelltest::MainWindow::TearDown();
        Options() = options;
        SetModelSettings(TLQModelSettings());
        unsetenv("XDG_CACHE_HOME");
    }
    lqp::MsgAnswer next() {
        const lqp::MsgAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // A picture file of w × h pixels in the photo folder (any extension the writers know).
    QString picture(const QString& name, int w, int h, QRgb colour = qRgb(200, 120, 40)) {
        const QString path = QString::fromStdString(photos.path().string()) + QLatin1Char('/') + name;
        TLQDib dib;
        dib.AttachHandle(rv::RVTDib::CreateDib(w, h, 24));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dib.SetPixelColor(x, y, lqp::rgb(qRed(colour), qGreen(colour), qBlue(colour)));
        EXPECT_TRUE(dib.SaveToFile(path));
        return path;
    }
    TLQImage* load(const QString& name, int w = 60, int h = 40) { return pool->AddImageFromFile(picture(name, w, h), false); }
    // The centre of a picture's cell in the grid.
    QPoint cell(int index) const { return pool->CellRect(index).center(); }
    void click(int index, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(pool->Grid(), Qt::LeftButton, mods, cell(index)); }

    lqtest::TempDir cache, photos, saved;
    TPImagesForm* pool = nullptr;
    TLQOptions options;
    std::vector<QString> messages;
    std::vector<lqp::MsgAnswer> answers;
    lqp::MessageSink previousSink;
};

}  // namespace pooltest
