#pragma once

#include <QPointingDevice>
#include <QWidget>
#include <QtTest>
#include <map>
#include <qpa/qwindowsysteminterface.h>
#include <utility>

// A touch screen over a window, as its driver reports fingers: each frame is one touch event with
// every finger down in it (those that did not change as stationary), through the platform's input
// queue.
class TouchScreen {
public:
    using Changes = std::map<int, std::pair<QEventPoint::State, QPoint>>; // id: what, where

    // The window the screen lies over from now on; no finger is down on it.
    void attach(QWidget* window)
    {
        m_window = window;
        m_down.clear();
    }

    const std::map<int, QPoint>& down() const { return m_down; }

    // One frame with `changes` (window coordinates): delivered before this returns, or
    // (`queued`) once the event loop next turns, as a tracker's frames wait while the program is
    // busy.
    void frame(const Changes& changes, bool queued = false)
    {
        QList<QWindowSystemInterface::TouchPoint> points;
        Changes all = changes;
        for (const auto& [id, at] : m_down) {
            all.emplace(id, std::pair(QEventPoint::State::Stationary, at));
        }
        for (const auto& [id, change] : all) {
            QWindowSystemInterface::TouchPoint p;
            p.id = id;
            p.state = change.first;
            p.pressure = change.first == QEventPoint::State::Released ? 0 : 1;
            p.area = QRectF(0, 0, 4, 4);
            p.area.moveCenter(m_window->mapToGlobal(QPointF(change.second)));
            points << p;
            if (change.first == QEventPoint::State::Released) {
                m_down.erase(id);
            } else {
                m_down[id] = change.second;
            }
        }
        if (queued) {
            QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::AsynchronousDelivery>(
                m_window->windowHandle(), m_device, points);
        } else {
            QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::SynchronousDelivery>(
                m_window->windowHandle(), m_device, points);
        }
    }

    // The screen gives up every touch (a palm, a gesture of the desktop took over).
    void cancel()
    {
        QWindowSystemInterface::handleTouchCancelEvent<QWindowSystemInterface::SynchronousDelivery>(
            m_window->windowHandle(), m_device);
        m_down.clear();
    }

private:
    QWidget* m_window = nullptr;
    // Owned by the application, which outlives every window the screen touched: the device keeps
    // its fingers' last points, each pointing back at it, and nothing else would free them.
    QPointingDevice* m_device = owned(QTest::createTouchDevice());

    static QPointingDevice* owned(QPointingDevice* device)
    {
        device->setParent(qApp);
        return device;
    }
    std::map<int, QPoint> m_down;
};
