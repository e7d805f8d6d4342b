// Print jobs into PDF files: the copies as pages, a failed or cancelled job that leaves the old
// file as it was, and the job on its own thread with its progress and end on this thread.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "model/LQImageFiles.h"
#include "model/LQMeasures.h"
#include "printing/LQPrintJob.h"
#include "tests/model/PixelFixtures.h"
#include "tests/printing/PrintingFixtures.h"

namespace {

using fixture::imageArea;
using fixture::picture;

int pdfPages(const QString& pdf) {
    const auto info = lqtest::run("pdfinfo " + lqtest::shellQuote(pdf.toStdString()) + " 2>&1");
    const std::size_t at = info.output.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrintJob : public fixture::PixelTest {
protected:
    PrintJob() {
        layout.Page.Width = 10;
        layout.Page.Height = 15;
        layout.Page.OffsetA = 1.5f;
        layout.Page.OffsetC = 2.5f;
        photo = fixture::pictureFile(files, "photo.png", 1200, 900, [](int x, int y) { return qRgb(x % 256, y % 256, 90); });
        imageArea(layout, 1, 1, 8, 6).SetImage(MakeImage(photo));
        EXPECT_TRUE(AttachAreaImageFiles(layout).empty());
        pdf = fixture::qpath(files, "out.pdf");
    }
    std::unique_ptr<TLQPrinter> filePrinter(int copies = 1) {
        auto printer = std::make_unique<TLQPrinter>();
        printer->SetOutputFile(pdf, 150);
        printer->SetPageSize(QPageSize(QSizeF(100, 150), QPageSize::Millimeter));
        printer->SetCopies(copies);
        return printer;
    }
    fixture::GermanCatalog catalog;
    lqtest::TempDir files;
    TLQTemplate layout;
    QString photo, pdf;
};

TEST_F(PrintJob, CopiesBecomePagesAndThePageOffsetsStayAsTheyWere) {
    const TLQPage page = layout.Page;
    const std::unique_ptr<TLQPrinter> printer = filePrinter(3);
    const TLQPrintOutcome outcome = RunPrintJob(layout, *printer, 10, 15, {});
    ASSERT_EQ(outcome.State, TLQPrintOutcome::Printed) << outcome.Message.toStdString();
    EXPECT_EQ(outcome.Pages, 3);
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_EQ(layout.Page, page);
}

TEST_F(PrintJob, AFailedOrCancelledJobLeavesTheOldFile) {
    lqtest::writeFile(pdf.toStdString(), std::string("the old file"));
    // Stopped at the first tile.
    const TLQPrintOutcome stopped = RunPrintJob(layout, *filePrinter(), 10, 15, [](int percent) { return percent <= 0; });
    EXPECT_EQ(stopped.State, TLQPrintOutcome::Cancelled);
    EXPECT_EQ(contentOf(pdf), QByteArray("the old file"));
    // The photo is gone: the job fails, naming it.
    QFile::remove(photo);
    const TLQPrintOutcome failed = RunPrintJob(layout, *filePrinter(), 10, 15, {});
    EXPECT_EQ(failed.State, TLQPrintOutcome::Failed);
    EXPECT_TRUE(failed.Message.contains(photo)) << failed.Message.toStdString();
    EXPECT_EQ(contentOf(pdf), QByteArray("the old file"));
    // A file that cannot be written fails at once.
    TLQPrinter nowhere;
    nowhere.SetOutputFile(QStringLiteral("/nonexistent/folder/out.pdf"));
    const TLQPrintOutcome unwritable = RunPrintJob(layout, nowhere, 10, 15, {});
    EXPECT_EQ(unwritable.State, TLQPrintOutcome::Failed);
    EXPECT_TRUE(unwritable.Message.startsWith(QStringLiteral("Druckerfehler: /nonexistent/folder/out.pdf")))
        << unwritable.Message.toStdString();
}

TEST_F(PrintJob, ATileRepeatedInCellsIsEmbeddedOnce) {
    // Nine cells of one photo.
    layout.Areas.clear();
    layout.Page.Width = 21;
    layout.Page.Height = 29.7f;
    imageArea(layout, 0.5f, 0.5f, 6, 5, 3, 3, 0.5f).SetImage(MakeImage(photo));
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    auto printer = filePrinter();
    printer->SetOutputFile(pdf, 300);
    const TLQPrintOutcome outcome = RunPrintJob(layout, *printer, 21, 29.7f, {});
    ASSERT_EQ(outcome.State, TLQPrintOutcome::Printed) << outcome.Message.toStdString();
    // pdfimages lists every drawing of an image with the number of the object it draws.
    const auto list = lqtest::run("pdfimages -list " + lqtest::shellQuote(pdf.toStdString()));
    std::set<std::string> objects;
    int drawings = 0;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() < 11 || w[2] != "image") continue;
        ++drawings;
        objects.insert(w[10]);
    }
    // 709 × 591 device pixels a cell: 2 × 2 tiles.
    EXPECT_EQ(objects.size(), 4u) << list.output;
    EXPECT_EQ(drawings, 36) << list.output;
}

// Runs a job on its thread and waits (running this thread's event loop) for its end.
struct ThreadRun {
    std::vector<int> progress;
    std::vector<bool> progressOnThisThread;
    bool endOnThisThread = false;
    TLQPrintOutcome outcome;
    bool ended = false;

    ThreadRun(std::unique_ptr<TLQTemplate> copy, std::unique_ptr<TLQPrinter> printer, bool cancelAtOnce = false) {
        QObject context;
        QEventLoop loop;
        const QThread* self = QThread::currentThread();
        TLQPrintThread* job = TLQPrintThread::Start(
            std::move(copy), std::move(printer), 10, 15, &context,
            [&](int percent, const QString&) {
                progress.push_back(percent);
                progressOnThisThread.push_back(QThread::currentThread() == self);
            },
            [&](const TLQPrintOutcome& o) {
                outcome = o;
                ended = true;
                endOnThisThread = QThread::currentThread() == self;
                loop.quit();
            });
        if (cancelAtOnce) job->Cancel();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (!ended) loop.exec();
    }
};

TEST_F(PrintJob, OnItsThreadTheJobReportsHereAndLetsItsImagesGo) {
    TLQImage* image = layout.Area(0).Image();
    const int references = image->RefCount();
    ThreadRun run(layout.MakeJobCopy(TLQJobSettings::Current()), filePrinter(2));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.outcome.State, TLQPrintOutcome::Printed) << run.outcome.Message.toStdString();
    EXPECT_TRUE(run.endOnThisThread);
    // Progress from 0 to 100 for each page, every report on this thread.
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(std::count(run.progress.begin(), run.progress.end(), 0), 2);
    EXPECT_EQ(std::count(run.progress.begin(), run.progress.end(), 100), 2);
    EXPECT_EQ(run.progress.back(), 100);
    EXPECT_EQ(std::count(run.progressOnThisThread.begin(), run.progressOnThisThread.end(), false), 0);
    EXPECT_EQ(pdfPages(pdf), 2);
    // The job's copy held the image; it let it go with the job.
    EXPECT_EQ(image->RefCount(), references);
}

TEST_F(PrintJob, ACancelledThreadWritesNothing) {
    // Enough tiles that the job is still drawing when the cancel arrives.
    layout.Areas.clear();
    const std::string name = "big.png";
    const QString big = fixture::pictureFile(files, name, 2400, 1800, [](int x, int y) { return qRgb(x % 256, y % 256, 0); });
    imageArea(layout, 0, 0, 10, 15).SetImage(MakeImage(big));  // 35 tiles at 600 dpi
    ASSERT_TRUE(AttachAreaImageFiles(layout).empty());
    auto printer = filePrinter();
    printer->SetOutputFile(pdf, 600);
    ThreadRun run(layout.MakeJobCopy(TLQJobSettings::Current()), std::move(printer), true);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.outcome.State, TLQPrintOutcome::Cancelled) << run.outcome.Message.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
