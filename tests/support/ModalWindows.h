// Steps a test takes in a modal window that a call under test opens and waits for.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace lqtest {

// Runs `step` once the modal window of its kind is up (polling the event loop), then returns.
template <class Window>
void whenShown(std::function<void(Window*)> step) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget()); window && window->isVisible()) {
            poll->stop();
            poll->deleteLater();
            step(window);
        }
    });
    poll->start(10);
}

}  // namespace lqtest
