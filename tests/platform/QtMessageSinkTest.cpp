#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/qt/QtColor.h"
#include "platform/qt/QtMessageSink.h"

namespace {

TEST(QtColor, ConvertsBothWays) {
    const lqp::ColorRef c = lqp::rgb(200, 100, 50);
    EXPECT_EQ(lqp::toQColor(c), QColor(200, 100, 50));
    EXPECT_EQ(lqp::fromQColor(QColor(200, 100, 50)), c);
    EXPECT_EQ(lqp::fromQColor(QColor::fromHsv(0, 255, 255)), lqp::rgb(255, 0, 0));
}

// A print or save job must never wait for the user interface: the interface thread may itself
// be waiting for the job. So a message from a worker returns at once with the answer that
// changes nothing, while the interface thread is busy and runs no event loop, and the text is
// shown on the interface thread afterwards.
TEST(QtMessageSink, MessageFromAWorkerThreadDoesNotWaitAndIsShownOnTheUserInterfaceThread) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QApplication app(argc, argv);
    std::vector<std::pair<lqp::Message, QThread*>> shown;
    lqp::installQtMessageSink(QStringLiteral("Title"), [&](const lqp::Message& m) {
        shown.emplace_back(m, QThread::currentThread());
        return lqp::MsgAnswer::Yes;
    });

    const struct { lqp::MsgButtons buttons; lqp::MsgAnswer answer; } cases[] = {
        {lqp::MsgButtons::Ok, lqp::MsgAnswer::Ok},
        {lqp::MsgButtons::OkCancel, lqp::MsgAnswer::Cancel},
        {lqp::MsgButtons::YesNo, lqp::MsgAnswer::No},
        {lqp::MsgButtons::YesNoCancel, lqp::MsgAnswer::Cancel},
        {lqp::MsgButtons::RetryCancel, lqp::MsgAnswer::Cancel},
        {lqp::MsgButtons::AbortRetryIgnore, lqp::MsgAnswer::Abort},
    };
    std::vector<lqp::MsgAnswer> answers;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const auto& c : cases) answers.push_back(lqp::showMessage("vom Druckfaden", {}, lqp::MsgIcon::Warning, c.buttons));
        done = true;
    });
    // The interface thread is busy (no event loop) until the worker has finished or 10 s passed.
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finishedWhileBusy = done;
    EXPECT_TRUE(finishedWhileBusy) << "the worker waited for the user interface";
    EXPECT_TRUE(shown.empty());
    // Release a worker that waits anyway, so the test ends either way.
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    QCoreApplication::processEvents();

    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].answer) << i;
    if (finishedWhileBusy) ASSERT_EQ(shown.size(), std::size(cases));
    for (const auto& [m, thread] : shown) {
        EXPECT_EQ(m.text, "vom Druckfaden");
        EXPECT_EQ(m.buttons, lqp::MsgButtons::Ok);  // shown as information: no one waits for the answer
        EXPECT_EQ(thread, app.thread());
    }
    // On the interface thread itself the user is asked and answers.
    EXPECT_EQ(lqp::showMessage("direkt", {}, lqp::MsgIcon::Question, lqp::MsgButtons::YesNo), lqp::MsgAnswer::Yes);
    lqp::setMessageSink({});
}

}  // namespace
