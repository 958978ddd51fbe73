#pragma once

#include "vcl/DragLimit.h"

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>

class QEventPoint;
class QPointingDevice;
class QTouchEvent;

namespace vcl {
class TForm;
}

namespace vcl::detail {

// Whether `device` is a touch screen: its contacts reach the controls through Fingers alone.
bool IsFinger(const QPointingDevice* device);

// Every finger on a touch screen at once, each on its own. A finger does on a control what the
// left button does: its press, moves and lift reach the control it pressed as mouse events of
// that finger, so a button takes a tap from any finger, and a control whose press handler starts a
// caption drag (Perform) follows that finger until it lifts, without holding the program: other
// fingers, the mouse and the window's buttons go on working meanwhile. A control that a finger or
// the mouse already drags takes no other finger's press (no tug of war); such a finger does
// nothing until it lifts.
//
// A contact that vanishes (the touch screen cancels its touches, the window loses the focus the
// touch surface follows, or is hidden) leaves its control where it was last seen; the next touch
// starts afresh. Pens and mice are left to Qt: a pen is one contact, the mouse has its own drag.
class Fingers : public QObject {
public:
    explicit Fingers(TForm& window);

    // Listens on the window's platform window (call once it exists).
    void Listen();

    // The touch point whose press a control is handed just now; -1 outside such a press.
    int Pressing() const;
    // Lets `control` follow the finger whose press is handed on just now, keeping the offset the
    // press had. False when no finger is pressing: the press is the mouse's or a pen's.
    bool Drag(QWidget& control);
    // Whether a finger drags `control`.
    bool Drags(const QWidget& control) const;
    // Ends the finger's drag of `control`, leaving it where it is; that finger then does nothing
    // more until it lifts.
    void Release(const QWidget& control);
    // Ends every finger's part as if each had vanished.
    void LetGo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Key = std::pair<const QPointingDevice*, int>; // the screen and its touch point's id
    struct Finger {
        const QPointingDevice* device = nullptr;
        int id = -1;
        QPointer<QWidget> pressed; // what took its press; null: nothing does (see the class)
        QPointer<QWidget> dragged; // what follows it
        QPoint grip;               // the point of `dragged` that follows it, its own coordinates
        QPoint at;                 // in the window's client coordinates
        bool onBare = false;       // pressed on the window's bare area
    };
    using Map = std::map<Key, Finger>;

    void Touched(const QTouchEvent& touch, const QEventPoint& point);
    void Press(const Key& key, QPoint at, Qt::KeyboardModifiers modifiers);
    void Move(Finger& finger, QPoint at, Qt::KeyboardModifiers modifiers);
    void Lift(Map::iterator finger, QPoint at, Qt::KeyboardModifiers modifiers);
    // A finger that went without lifting: a button it pressed is let go without a click.
    void Vanish(Map::iterator finger);
    void Follow(const Finger& finger);
    // Whether another finger pressed `control`, or a finger or the mouse drags it or the control
    // it lies in.
    bool Taken(const QWidget& control) const;
    // Hands `to` a mouse event of `finger` at `at` (the window's client coordinates).
    void Send(QWidget& to, QEvent::Type type, Qt::MouseButton button, const Finger& finger,
              QPoint at, Qt::KeyboardModifiers modifiers);

    TForm& m_window;
    QPointer<QObject> m_platformWindow;
    Map m_fingers;
    std::optional<Key> m_pressing; // the finger whose press a control is handed just now
};

// The touch point whose press `control` is handed just now (see Fingers::Pressing); -1 if none.
int PressingTouchPoint(const QWidget& control);
// Whether a finger or the mouse's move loop drags `control` or a control it lies in.
bool BeingDragged(const QWidget& control);

} // namespace vcl::detail
