#include "vcl/Fingers.h"

#include "vcl/Control.h"
#include "vcl/Form.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace vcl::detail {

bool IsFinger(const QPointingDevice* device)
{
    return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

Fingers::Fingers(TForm& window) : m_window(window) {}

void Fingers::Listen()
{
    QWindow* platform = m_window.windowHandle();
    if (platform && platform != m_platformWindow) {
        if (m_platformWindow) {
            m_platformWindow->removeEventFilter(this);
        }
        m_platformWindow = platform;
        platform->installEventFilter(this);
    }
}

bool Fingers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_platformWindow) {
        return false;
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!IsFinger(touch->pointingDevice())) {
            return false;
        }
        // One frame is one instant: lifted fingers let go first, so that a finger coming in the
        // same frame may take what they held (a tracker that lost a finger reports it gone only
        // in the frame that brings the next one); then the moves, so that a new finger presses
        // what lies under it now.
        for (const QEventPoint::State state :
             {QEventPoint::State::Released, QEventPoint::State::Updated,
              QEventPoint::State::Stationary, QEventPoint::State::Pressed}) {
            for (const QEventPoint& point : touch->points()) {
                if (point.state() == state) {
                    Touched(*touch, point);
                }
            }
        }
        // Taken here, whatever became of it: Qt makes no mouse events of the first finger.
        touch->accept();
        return true;
    }
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!IsFinger(touch->pointingDevice())) {
            return false;
        }
        for (auto it = m_fingers.begin(); it != m_fingers.end();) {
            auto next = std::next(it);
            if (it->first.first == touch->pointingDevice()) {
                Vanish(it);
            }
            it = next;
        }
        touch->accept();
        return true;
    }
    case QEvent::FocusOut: // the touch surface hands its fingers to the window with the focus
    case QEvent::Hide:
        LetGo();
        return false;
    default:
        return false;
    }
}

void Fingers::Touched(const QTouchEvent& touch, const QEventPoint& point)
{
    const Key key{touch.pointingDevice(), point.id()};
    const QPoint at = point.position().toPoint();
    const Qt::KeyboardModifiers modifiers = touch.modifiers();
    switch (point.state()) {
    case QEventPoint::State::Pressed:
        Press(key, at, modifiers);
        break;
    case QEventPoint::State::Updated:
    case QEventPoint::State::Stationary:
        if (auto it = m_fingers.find(key); it != m_fingers.end()) {
            Move(it->second, at, modifiers);
        }
        break;
    case QEventPoint::State::Released:
        if (auto it = m_fingers.find(key); it != m_fingers.end()) {
            Lift(it, at, modifiers);
        }
        break;
    default:
        break;
    }
}

bool Fingers::Taken(const QWidget& control) const
{
    // A control that merely lies under another finger (a panel's rim, which takes no press) is
    // not held by it: only one that is dragged, or that took the other finger's press itself.
    for (const auto& [key, finger] : m_fingers) {
        if (finger.pressed == &control) {
            return true;
        }
    }
    return BeingDragged(control);
}

void Fingers::Press(const Key& key, QPoint at, Qt::KeyboardModifiers modifiers)
{
    if (auto stale = m_fingers.find(key); stale != m_fingers.end()) {
        Lift(stale, stale->second.at, modifiers); // a press without its lift: lifted where seen
    }
    QWidget* target = m_window.childAt(at);
    Finger& finger = m_fingers[key];
    finger.device = key.first;
    finger.id = key.second;
    finger.at = at;
    if (!target) {
        finger.onBare = m_window.IsBareArea(at);
        return;
    }
    if (Taken(*target)) {
        return;
    }
    finger.pressed = target;
    // The press gives the focus as a click does (a strip takes none, the text takes it itself).
    for (QWidget* w = target; w && w != &m_window; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    const std::optional<Key> outer = std::exchange(m_pressing, key);
    Send(*target, QEvent::MouseButtonPress, Qt::LeftButton, finger, at, modifiers);
    m_pressing = outer;
}

void Fingers::Move(Finger& finger, QPoint at, Qt::KeyboardModifiers modifiers)
{
    if (at == finger.at) {
        return; // a tracker reports a finger held still in every frame: it did not move
    }
    finger.at = at;
    if (finger.dragged) {
        Follow(finger);
    } else if (finger.onBare) {
        // Pressed on bare area, the window has the finger wherever it goes, as it has the mouse.
        if (m_window.OnMouseMove) {
            m_window.OnMouseMove(&m_window, modifiers, at.x(), at.y());
        }
    } else if (finger.pressed) {
        Send(*finger.pressed, QEvent::MouseMove, Qt::NoButton, finger, at, modifiers);
    }
}

void Fingers::Lift(Map::iterator it, QPoint at, Qt::KeyboardModifiers modifiers)
{
    Finger finger = it->second;
    m_fingers.erase(it);
    finger.at = at;
    if (finger.dragged) {
        Follow(finger);
    } else if (finger.pressed) {
        Send(*finger.pressed, QEvent::MouseButtonRelease, Qt::LeftButton, finger, at, modifiers);
    }
}

void Fingers::Vanish(Map::iterator it)
{
    Finger finger = it->second;
    m_fingers.erase(it);
    if (!finger.dragged && finger.pressed) {
        // Let go far away from it: a button takes that as a press that slid off, no click.
        const QPoint away(-0x4000, -0x4000);
        Send(*finger.pressed, QEvent::MouseButtonRelease, Qt::LeftButton, finger,
             finger.pressed->mapTo(&m_window, away), {});
    }
}

void Fingers::LetGo()
{
    while (!m_fingers.empty()) {
        Vanish(m_fingers.begin());
    }
}

int Fingers::Pressing() const
{
    const auto it = m_pressing ? m_fingers.find(*m_pressing) : m_fingers.end();
    return it != m_fingers.end() ? it->second.id : -1;
}

bool Fingers::Drag(QWidget& control)
{
    const auto it = m_pressing ? m_fingers.find(*m_pressing) : m_fingers.end();
    if (it == m_fingers.end()) {
        return false;
    }
    Finger& finger = it->second;
    QWidget* parent = control.parentWidget();
    const QPoint pointer = parent ? parent->mapFrom(&m_window, finger.at) : finger.at;
    finger.grip = ClampTo(QRect(QPoint(0, 0), control.size()), pointer - control.pos());
    finger.dragged = &control;
    return true;
}

bool Fingers::Drags(const QWidget& control) const
{
    return std::any_of(m_fingers.begin(), m_fingers.end(),
                       [&](const auto& entry) { return entry.second.dragged == &control; });
}

void Fingers::Release(const QWidget& control)
{
    for (auto& [key, finger] : m_fingers) {
        if (finger.dragged == &control || finger.pressed == &control) {
            finger.dragged = nullptr;
            finger.pressed = nullptr;
        }
    }
}

void Fingers::Follow(const Finger& finger)
{
    QWidget* control = finger.dragged;
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent) {
        return;
    }
    control->move(DragLimit(parent->rect(), control->size(), finger.grip,
                            parent->mapFrom(&m_window, finger.at)));
}

void Fingers::Send(QWidget& to, QEvent::Type type, Qt::MouseButton button, const Finger& finger,
                   QPoint at, Qt::KeyboardModifiers modifiers)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local = to.mapFrom(&m_window, QPointF(at));
    QMouseEvent event(type, local, QPointF(at), m_window.mapToGlobal(QPointF(at)), button, buttons,
                      modifiers, finger.device);
    QCoreApplication::sendEvent(&to, &event);
}

int PressingTouchPoint(const QWidget& control)
{
    const auto* form = dynamic_cast<const TForm*>(control.window());
    return form ? form->TouchFingers().Pressing() : -1;
}

bool BeingDragged(const QWidget& control)
{
    const auto* form = dynamic_cast<const TForm*>(control.window());
    for (const QWidget* w = &control; w; w = w->parentWidget()) {
        if (w == CaptionDragged() || (form && form->TouchFingers().Drags(*w))) {
            return true;
        }
    }
    return false;
}

} // namespace vcl::detail
