#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class QEventPoint;
class QMouseEvent;
class QPointingDevice;
class QTouchEvent;

namespace vcl::detail {

// Whether `device` is a finger or a pen on the screen. Their contacts reach the controls as
// left-button mouse events (a pen's made by Qt, a finger's by Fingers), so every control works by
// touch as it does with the left button.
bool IsFingerOrPen(const QPointingDevice* device);

// Press and hold, the right button of touch screens and pen tablets: a finger or pen that presses
// a control and stays within Qt's drag distance (QStyleHints::startDragDistance, as a Manhattan
// length on the screen) for Qt's press-and-hold interval (QStyleHints::mousePressAndHoldInterval)
// is held. A mouse never is: its right button is there. Moving away or lifting ends the watch
// for that contact.
//
// The contact is followed through its own touch or tablet events, which reach the window before
// they become mouse events: the move loop, which takes every mouse event while a control follows
// a pen, does not hide them. Each control watches one contact at a time (a control takes the
// press of no second finger while one holds it), so every finger on a control has its own watch.
// A contact whose window loses the focus or is hidden is no longer heard of: its watch ends.
class PressAndHold : public QObject {
public:
    // `onHeld` is called once per held contact with where the contact is, in `control`'s
    // coordinates; never while the handler of the press that began the contact runs (see Watch).
    PressAndHold(QWidget& control, std::function<void(QPoint at)> onHeld);

    // Starts watching the contact that made `press`, a press on the control by a finger (touch
    // point `pointId`) or pen; anything else only ends an earlier watch. Call it before the
    // press's handler runs and PressHandled() once it has returned: a hold that comes meanwhile
    // ends the drag the handler runs, and the held contact is reported as soon as the handler has
    // returned. A hold that comes later ends the contact's drag of the control first.
    void Watch(const QMouseEvent& press, int pointId);
    void PressHandled();
    void Stop();

    // How far the watched contact has come towards being held: 0 … 1, 0 when none is watched.
    qreal Progress() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The watched contact among the points of `touch`; nullptr when it has none of them.
    const QEventPoint* ContactIn(QTouchEvent& touch) const;
    // Where the contact now is, on the screen; false once it has moved away.
    bool Follow(QPointF global);
    void Held();

    QWidget& m_control;
    std::function<void(QPoint)> m_onHeld;
    QPointer<QObject> m_window; // the platform window whose events show the contact
    const QPointingDevice* m_device = nullptr;
    int m_pointId = -1;  // a finger's touch point
    QPointF m_pressedAt; // on the screen
    QPointF m_at;        // on the screen
    QElapsedTimer m_since;
    int m_intervalMs = 0;
    QBasicTimer m_tick;
    bool m_inPressHandler = false;
    bool m_heldInPressHandler = false;
};

} // namespace vcl::detail
