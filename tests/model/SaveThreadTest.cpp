// The background save: the work runs on a thread of its own while the interface goes on, and
// its end arrives on the interface thread, where the images take their new names. Built with
// ThreadSanitizer too (label threads).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <optional>

#include "imaging/LQDib.h"
#include "model/LQSaveThread.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PixelFixtures.h"

namespace {

struct Ended {
    bool success = false;
    QString error;
    bool intoTemplates = false;
    QThread* thread = nullptr;
    QString nameAtEnd;  // the image's name when the end notification ran
};

class SaveThread : public fixture::PixelTest {
protected:
    QString file(const std::string& name) const { return fixture::qpath(dir, name); }

    // Starts the save and runs the event loop until its end has been delivered; meanwhile
    // the interface keeps taking the image the job writes, never waiting for it.
    Ended saveInBackground(TLQTemplate& layout, const QString& path, const QString& templateFolder) {
        std::optional<Ended> ended;
        QEventLoop loop;
        TLQImage* image = layout.Area(0).Image();
        const QString nameBefore = image->FileName;
        TLQSaveThread* job = TLQSaveThread::Start(&loop, layout, PlanLayoutSave(layout, path, 2, QStringLiteral("png")), templateFolder,
                                                  [&](TLQSaveThread& t) {
                                                      t.Job().Finish(&layout);
                                                      ended = Ended{t.Success(), t.ErrorText(), t.IntoTemplateFolder(),
                                                                    QThread::currentThread(), image->FileName};
                                                      loop.quit();
                                                  });
        EXPECT_NE(job, nullptr);
        // The name changes only in the end notification, never while the work runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!ended) {
                EXPECT_EQ(image->FileName, nameBefore);
            }
            const std::shared_ptr<TLQDib> dib = image->Dib();
            if (TLQDibTryLock locked(*dib); locked) {
                EXPECT_GT(dib->Width(), 0);
            }
        });
        poll.start(0);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // The thread's end relay is freed by the event loop once its call has returned; this
        // loop ended inside that call, so let it do that as a running program's loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ended.has_value()) << "the end notification never came";
        return ended.value_or(Ended{});
    }

    fixture::Catalog catalog;
    fixture::Messages messages;
    lqtest::TempDir dir;
};

std::unique_ptr<TLQTemplate> layoutWith(TLQImageRef image) {
    auto layout = std::make_unique<TLQTemplate>();
    TLQTemplateArea& area = layout->AddArea();
    area.Width = area.Height = area.CellWidth = area.CellHeight = 5;
    area.SetImage(std::move(image));
    return layout;
}

TEST_F(SaveThread, TheEndArrivesOnTheInterfaceThreadWithTheNewNames) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    const QString templates = file("data/Vorlagen");
    QDir().mkpath(templates + "/Karten");
    QDir().mkpath(file("data/Vorlagen2"));
    struct Case {
        const char* target;
        bool intoTemplates;
    };
    for (const Case& c : {Case{"data/Vorlagen/Karten/Neu.qts", true}, Case{"data/Vorlagen2/Neu.qts", false}}) {
        SCOPED_TRACE(c.target);
        TLQImageRef image = fixture::solidImage(QString(), 600, 400, qRgb(10, 120, 200));
        auto layout = layoutWith(image);
        const Ended end = saveInBackground(*layout, file(c.target), templates);
        EXPECT_TRUE(end.success) << end.error.toStdString();
        EXPECT_EQ(end.thread, app.thread());
        EXPECT_EQ(end.intoTemplates, c.intoTemplates);
        const QString written = QFileInfo(file(c.target)).absolutePath() + "/Neu_1.png";
        EXPECT_EQ(end.nameAtEnd, written);
        EXPECT_EQ(layout->FileName, file(c.target));
        TLQDib back;
        ASSERT_TRUE(back.LoadFromFile(written));
        EXPECT_EQ(back.Width(), 600);
    }
}

TEST_F(SaveThread, AFailedBackgroundSaveRenamesNothingAndTellsWhy) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    TLQImageRef image = fixture::solidImage(file("src/a.png"), 60, 40, qRgb(200, 10, 10));
    auto layout = layoutWith(image);
    layout->Modified = true;
    QDir().mkpath(file("out/L.qlt"));  // a folder where the layout file should go
    const Ended end = saveInBackground(*layout, file("out/L.qlt"), file("data/Vorlagen"));
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(end.error.startsWith("T1012 " + file("out/L.qlt") + ":\n")) << end.error.toStdString();
    EXPECT_EQ(image->FileName, file("src/a.png"));
    EXPECT_FALSE(QFileInfo::exists(file("out/L_1.png")));
    EXPECT_TRUE(layout->Modified);
    EXPECT_EQ(layout->FileName, QString());
}

}  // namespace
