#include "vcl/Sleep.h"

#include "vcl/Control.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <thread>
#include <vector>

namespace vcl {

namespace {

// Areas of parents whose controls moved since the last pause, to be shown before the next one.
struct Changed {
    QPointer<QWidget> parent;
    QRegion area;
};
std::vector<Changed> g_changed;

} // namespace

namespace detail {

void NoteGeometryChange(QWidget& control, const QRect& before)
{
    QWidget* parent = control.parentWidget();
    if (!parent || !control.isVisible()) {
        return;
    }
    const QRegion area = QRegion(before) + control.geometry();
    for (Changed& c : g_changed) {
        if (c.parent == parent) {
            c.area += area;
            return;
        }
    }
    g_changed.push_back({parent, area});
}

} // namespace detail

void Sleep(int ms)
{
    // Paint just what moved, synchronously: input stays queued until the caller returns to the
    // event loop, as it would while the thread sleeps.
    for (Changed& c : std::exchange(g_changed, {})) {
        if (c.parent && c.parent->isVisible()) {
            c.parent->repaint(c.area);
        }
    }
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace vcl
