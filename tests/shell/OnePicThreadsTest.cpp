// Full-size effects run on a worker thread while the interface thread keeps its event loop:
// progress reaches the status bar, the abort button cancels. Kept apart from the view's other
// tests, which paint through Qt's own image threads, so that the ThreadSanitizer build runs
// exactly this hand-over (label threads).
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "imaging/LQProgress.h"
#include "tests/shell/OnePicFixture.h"

namespace {

using namespace onepictest;

class OnePicThreads : public shelltest::MainWindow {
protected:
    void SetUp() override {
        shelltest::MainWindow::SetUp();
        show();
        view = InstallSinglePictureView(*form, host);
    }

    TestHost host;
    TLOnePicForm* view = nullptr;
};

TEST_F(OnePicThreads, FullSizeWorkRunsOffTheInterfaceThreadAndCanBeCancelled) {
    TLQImageRef image = MakeImage("/tmp/photo.jpg");
    image->SetDib(dibOf(gradient(50, 40)));
    ASSERT_TRUE(view->OpenImage(image, 3));
    const QImage before = pixelsOf(*view->WorkingImage());
    std::atomic<bool> otherThread{false};
    const QThread* ui = QThread::currentThread();
    QTimer::singleShot(50, form.get(), [this] { QTest::mouseClick(form->AbortButton(), Qt::LeftButton); });
    const bool done = view->ApplyEffect([&](TLQDib& dib) {
        otherThread = QThread::currentThread() != ui;
        for (int i = 0; i < 1000; ++i) {
            if (!ReportProgress(&dib, 10 + i % 80, QStringLiteral("Warten"))) return false;  // cancelled
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return dib.Invert();
    });
    EXPECT_TRUE(otherThread.load());
    EXPECT_FALSE(done);
    EXPECT_EQ(pixelsOf(*view->WorkingImage()), before);
    EXPECT_FALSE(view->Modified());
    EXPECT_FALSE(view->Busy());
    // Without a cancel the same work lands.
    EXPECT_TRUE(view->ApplyEffect([](TLQDib& dib) { return dib.Invert(); }));
    EXPECT_NE(pixelsOf(*view->WorkingImage()), before);
}

}  // namespace
