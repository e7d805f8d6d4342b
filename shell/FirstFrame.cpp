#include "shell/FirstFrame.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

// Holds the action until the first paint event of a widget in the window (the window and its
// children are painted in one pass) and runs it queued behind that pass. A child of the window,
// so it goes with the window, and a queued run with it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget& window, std::function<void()> action) : QObject(&window), FAction(std::move(action)) {}

    void Watch() { qApp->installEventFilter(this); }

    void RunQueued() {
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(this, [this] {
            const std::function<void()> action = std::move(FAction);
            deleteLater();
            if (action) action();
        }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == parent())
            RunQueued();
        return false;
    }

private:
    std::function<void()> FAction;
};

}  // namespace

void AfterFirstFrame(QWidget& window, std::function<void()> action) {
    auto* watch = new FirstFrameWatch(window, std::move(action));
    const QWindow* handle = window.windowHandle();
    if (handle && handle->isExposed()) watch->RunQueued();
    else watch->Watch();
}
