#include "vcl/Sleep.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <thread>

namespace vcl {

void Sleep(int ms)
{
    // Paint every visible window as it is now, synchronously, before the thread sleeps: whatever
    // changed since the last pause (places, captions, colours, pictures) is on screen for the
    // whole pause. Input stays queued until the caller returns to the event loop, as it would
    // while the thread sleeps. A whole window costs about a quarter of a millisecond.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->repaint();
        }
    }
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace vcl
