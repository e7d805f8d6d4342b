// Work that the user need not wait for at the program's start (finding scanners, say) runs once
// the main window has drawn its first frame, so that it does not compete with the start.
#pragma once

#include <functional>

class QWidget;

// Runs `action` once on the interface thread after `window` has painted its first frame, or at
// the next turn of the event loop when the window is already on screen. Nothing runs when the
// window goes before.
void AfterFirstFrame(QWidget& window, std::function<void()> action);
