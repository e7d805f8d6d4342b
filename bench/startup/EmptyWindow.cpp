// An empty QMainWindow placed as the program's window at a first start (639 x 479, maximized),
// marked the way the program marks its start-up (LQ_STARTUP_MARK=1): the monotonic clock at
// the first show event and after the first frame is drawn. Ends MS milliseconds after the show (argument 1).
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void mark(const char* what) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("lq-startup-mark %s %.6f\n", what, std::chrono::duration<double>(now).count());
    std::fflush(stdout);
}

class Window : public QMainWindow {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Show && !FShown) {
            FShown = true;
            mark("show");
        } else if (e->type() == QEvent::Paint && FShown && !FPainted) {
            FPainted = true;
            QMetaObject::invokeMethod(this, [] { mark("frame"); }, Qt::QueuedConnection);
        }
        return QMainWindow::event(e);
    }

private:
    bool FShown = false;
    bool FPainted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(639, 479);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    QTimer::singleShot(argc > 1 ? std::atoi(argv[1]) : 0, &app, &QApplication::quit);
    return app.exec();
}
