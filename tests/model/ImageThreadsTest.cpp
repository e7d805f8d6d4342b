// An image shared by the user-interface thread and a print or save job, as the lock and
// progress protocol has it: the job holds the image's lock for what must see the same pixels,
// the interface takes the image only with TryLock and otherwise draws what it already has,
// and the job's progress reaches the interface thread as queued calls. Run in every build, and
// built with ThreadSanitizer by `scripts/test` (label "threads").
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/LQDib.h"
#include "imaging/LQProgress.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQTmpl.h"
#include "tests/model/PixelFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr QRgb kRed = qRgb(200, 30, 10);
constexpr QRgb kInverted = qRgb(55, 225, 245);

TLQImageRef solidImage(int w, int h, QRgb colour) { return fixture::solidImage("/threads.jpg", w, h, colour); }

// The interface draws the image when it can take it, into a bitmap of its own; answers the
// colours found, or nothing when a job held the image.
std::optional<std::vector<QRgb>> drawIfFree(TLQDib& dib) {
    const TLQDibTryLock locked(dib);
    if (!locked) return std::nullopt;
    QImage canvas(32, 16, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        if (!dib.Draw(painter, canvas.rect())) return std::vector<QRgb>{};
    }
    std::vector<QRgb> colours;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (std::find(colours.begin(), colours.end(), canvas.pixel(x, y)) == colours.end()) colours.push_back(canvas.pixel(x, y));
    return colours;
}

using ImageThreads = fixture::PixelTest;

// A job inverts the pixels again and again while the interface draws them: every drawing
// shows the whole image in one state, never half inverted.
TEST_F(ImageThreads, TheInterfaceNeverDrawsAnImageAJobIsChanging) {
    TLQImageRef image = solidImage(200, 100, kRed);
    const std::shared_ptr<TLQDib> dib = image->Dib();
    std::atomic<bool> done{false};
    std::thread job([&] {
        for (int i = 0; i < 200; ++i) {
            {
                const TLQDibLock locked(*dib);
                ASSERT_TRUE(dib->Invert());
                const std::unique_ptr<TLQDib> tile = dib->MakeScaledPart(20, 10, QRect(0, 0, 100, 50), nullptr, 4);
                ASSERT_TRUE(tile);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // the interface's turn
        }
        done = true;
    });
    while (!done.load()) {
        if (const auto colours = drawIfFree(*dib)) {
            ASSERT_EQ(colours->size(), 1u);
            EXPECT_TRUE(colours->front() == kRed || colours->front() == kInverted);
        }
    }
    job.join();
    EXPECT_EQ(drawIfFree(*dib).value_or(std::vector<QRgb>{}), std::vector<QRgb>{kRed});  // inverted an even number of times
}

// A job wakes the image and parks it again while the interface draws and asks for previews
// (by value: a copy held stays valid whatever the job does to the cache).
TEST_F(ImageThreads, DormantCyclesBesideTheInterface) {
    TLQImageRef image = solidImage(120, 60, kRed);
    std::atomic<bool> done{false};
    std::thread job([&] {
        for (int i = 0; i < 40; ++i) {
            image->MakeDormant();  // refused while the interface holds the image
            const std::shared_ptr<TLQDib> dib = image->Dib();
            const TLQDibLock locked(*dib);
            ASSERT_NE(dib->GetDibHandle(), nullptr);
            std::uint8_t b = 0, g = 0, r = 0;
            dib->GetPixelRGB(119, 59, b, g, r);
            ASSERT_EQ(qRgb(r, g, b), kRed);
        }
        done = true;
    });
    // Under load the job may finish its cycles before the interface first gets the image, so the
    // interface keeps going until it has drawn one preview too.
    QImage preview;
    while (!done.load() || preview.isNull()) {
        const std::shared_ptr<TLQDib> dib = image->Dib();
        if (const TLQDibTryLock locked(*dib); locked) preview = image->GetPreview();
        if (!preview.isNull()) {
            ASSERT_EQ(preview.pixel(60, 30), kRed);
        }
        const auto colours = drawIfFree(*dib);
        if (colours && !colours->empty()) {
            ASSERT_EQ(*colours, std::vector<QRgb>{kRed});
        }
    }
    job.join();
    EXPECT_FALSE(preview.isNull());
}

// Receives a job's percentages on the interface thread.
struct Received {
    std::vector<int> percents;
    std::vector<bool> onInterfaceThread;
};

// A job's progress reaches the interface thread as queued calls, never the interface's hook;
// a cancel from the interface stops the job's operation at its next report.
TEST_F(ImageThreads, AJobReportsThroughQueuedCallsAndStopsWhenCancelled) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    int hookCalls = 0;
    SetProgressHook([&](TLQDib*, short, const QString&, bool&) { ++hookCalls; });
    QObject context;
    Received received;
    TLQJobProgress progress(&context, [&](int percent, const QString&) {
        received.percents.push_back(percent);
        received.onInterfaceThread.push_back(QThread::currentThread() == app.thread());
    });

    TLQImageRef image = solidImage(300, 200, kRed);
    std::atomic<bool> finished{false};
    bool sharpened = false;
    std::thread job([&] {
        const TLQJobScope scope(progress);
        sharpened = image->Dib()->Sharpen(5);
        finished = true;
    });
    while (!finished.load()) QCoreApplication::processEvents();
    job.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sharpened);
    EXPECT_EQ(hookCalls, 0);
    ASSERT_GE(received.percents.size(), 2u);
    EXPECT_EQ(received.percents.front(), 0);
    EXPECT_EQ(received.percents.back(), 100);
    EXPECT_EQ(std::count(received.onInterfaceThread.begin(), received.onInterfaceThread.end(), false), 0);

    // Cancelled from the interface: the operation fails at its first report and the image
    // stays as it was.
    progress.Cancel();
    bool sharpenedAfterCancel = true;
    std::thread cancelled([&] {
        const TLQJobScope scope(progress);
        sharpenedAfterCancel = image->Dib()->Sharpen(3);
    });
    cancelled.join();
    received.percents.clear();
    QCoreApplication::processEvents();
    // Stopped at its first report: nothing between the start and the end was reported.
    EXPECT_FALSE(received.percents.empty());
    EXPECT_TRUE(std::all_of(received.percents.begin(), received.percents.end(), [](int p) { return p == 0 || p == 100; }));
    EXPECT_FALSE(sharpenedAfterCancel);
    std::uint8_t b = 0, g = 0, r = 0;
    image->Dib()->GetPixelRGB(150, 100, b, g, r);
    EXPECT_EQ(qRgb(r, g, b), kRed);  // a solid image stays solid under sharpening
    SetProgressHook({});
}

// A job takes its own reference and its own template copy; references move between threads
// and the last one frees the image exactly once.
TEST_F(ImageThreads, JobCopiesAndReferencesOnOtherThreads) {
    TLQImageRef image = solidImage(10, 10, kRed);
    TLQTemplate layout;
    layout.AddArea().SetImage(image);
    const TLQJobSettings settings = TLQJobSettings::Current();
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back([held = image, &layout, settings] {
            for (int i = 0; i < 200; ++i) {
                TLQImageRef copy = held;
                TLQImageRef moved = std::move(copy);
                ASSERT_TRUE(moved);
                EXPECT_DOUBLE_EQ(moved->GetCMWidth(settings.OutputResolution()), PixelsToCm(10, 300));
            }
            EXPECT_EQ(layout.Area(0).Image(), held.get());
        });
    for (std::thread& t : jobs) t.join();
    EXPECT_EQ(image->RefCount(), 2);  // this test's and the area's
}

}  // namespace
