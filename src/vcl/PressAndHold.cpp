#include "vcl/PressAndHold.h"

#include "vcl/Control.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace vcl::detail {

namespace {

// How often the cue is redrawn while a contact is held: smooth enough for a fill that takes most
// of a second, and cheap for a control of a few hundred pixels.
constexpr int TickMs = 20;

} // namespace

bool IsFingerOrPen(const QPointingDevice* device)
{
    if (!device) {
        return false;
    }
    using Type = QPointingDevice::PointerType;
    return device->type() == QInputDevice::DeviceType::TouchScreen ||
           device->pointerType() == Type::Pen || device->pointerType() == Type::Eraser;
}

PressAndHold::PressAndHold(QWidget& control, std::function<void(QPoint at)> onHeld)
    : m_control(control), m_onHeld(std::move(onHeld))
{}

void PressAndHold::Watch(const QMouseEvent& press, int pointId)
{
    Stop();
    m_inPressHandler = true;
    m_heldInPressHandler = false;
    QWidget* window = m_control.window();
    if (!IsFingerOrPen(press.pointingDevice()) || !window || !window->windowHandle()) {
        return;
    }
    m_window = window->windowHandle();
    m_window->installEventFilter(this);
    m_device = press.pointingDevice();
    m_pointId = pointId;
    m_pressedAt = m_at = press.globalPosition();
    m_intervalMs = std::max(QGuiApplication::styleHints()->mousePressAndHoldInterval(), 1);
    m_since.start();
    m_tick.start(TickMs, Qt::PreciseTimer, this);
    m_control.update();
}

void PressAndHold::PressHandled()
{
    m_inPressHandler = false;
    if (std::exchange(m_heldInPressHandler, false)) {
        m_onHeld(m_control.mapFromGlobal(m_at).toPoint());
    }
}

void PressAndHold::Stop()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = nullptr;
    m_device = nullptr;
    if (m_tick.isActive()) {
        m_tick.stop();
        m_control.update(); // the cue goes
    }
}

qreal PressAndHold::Progress() const
{
    if (!m_tick.isActive()) {
        return 0;
    }
    return std::clamp(static_cast<qreal>(m_since.elapsed()) / m_intervalMs, 0.0, 1.0);
}

bool PressAndHold::Follow(QPointF global)
{
    m_at = global;
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    if ((global - m_pressedAt).manhattanLength() >= distance) {
        Stop();
        return false;
    }
    return true;
}

const QEventPoint* PressAndHold::ContactIn(QTouchEvent& touch) const
{
    return touch.pointingDevice() == m_device ? touch.pointById(m_pointId) : nullptr;
}

bool PressAndHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const QEventPoint* point = ContactIn(*static_cast<QTouchEvent*>(event));
        if (point && Follow(point->globalPosition()) &&
            point->state() == QEventPoint::State::Released) {
            Stop();
        }
        break;
    }
    case QEvent::MouseButtonRelease: // made of the lifted contact, should its touch go unseen
        if (static_cast<QMouseEvent*>(event)->pointingDevice() == m_device) {
            Stop();
        }
        break;
    case QEvent::TouchCancel:
        if (static_cast<QTouchEvent*>(event)->pointingDevice() == m_device) {
            Stop();
        }
        break;
    case QEvent::FocusOut: // the touch surface hands its contacts to the window with the focus
    case QEvent::Hide:
        Stop();
        break;
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (tablet->pointingDevice() == m_device && Follow(tablet->globalPosition()) &&
            event->type() == QEvent::TabletRelease) {
            Stop();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void PressAndHold::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_tick.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_since.elapsed() >= m_intervalMs) {
        Held();
    } else {
        m_control.update();
    }
}

void PressAndHold::Held()
{
    Stop();
    // The contact drags the control no more: the press's handler, if it still runs, runs a pen's
    // drag; otherwise a finger may drag it.
    EndCaptionDrag(m_control);
    if (m_inPressHandler) {
        m_heldInPressHandler = true;
    } else {
        m_onHeld(m_control.mapFromGlobal(m_at).toPoint());
    }
}

} // namespace vcl::detail
