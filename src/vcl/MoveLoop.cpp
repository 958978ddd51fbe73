// The modal move loop a press on a title bar starts: the control follows the pointer, keeping the
// offset the press had, until the left button is released. Meanwhile the pointer is held inside
// the parent's client area (as Windows confines the pointer while it moves a child window), so a
// control can never be dropped where no part of it can be pressed again.
//
// Every position is taken relative to the window, as each event reports it, never from the
// global position mapped through where Qt believes the window lies: under some window managers
// (XWayland's, placing windows itself) that belief lags tens of pixels behind, and the limit would
// shift with it. Where the pointer cannot be held (Wayland lets no client move it), the control
// is still held: the point of it that follows the pointer never leaves the client area.
//
// A pen drives the loop as the left button does, through the mouse events Qt makes of it. Then
// the pointer is never moved: the mouse pointer is not under the pen, and moving it would only
// send the window a move without a button held, as if the drag had ended. Nor does the mouse,
// while a pen drags, move or end the drag. Fingers never run the loop (see Fingers.h): each drags
// its own control without holding the program, and their events pass the loop untouched, so
// they go on while the mouse drags.
#include "vcl/Control.h"
#include "vcl/Fingers.h"
#include "vcl/Form.h"
#include "vcl/PressAndHold.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <xcb/xcb.h>

namespace vcl {

namespace {

// Moves the pointer to `at` in `window`'s client coordinates. X11 is told the window itself, so
// the pointer lands right even where Qt's idea of the window's place is stale; Wayland moves no
// pointer for a client, and is not asked (Qt would only warn).
void warpPointer(QWidget& window, QPoint at)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr) {
        // Below a factor of 1 the window's last window pixel may start in its last device pixel
        // and end past it (its size in window pixels is rounded from the device's): rounding
        // down keeps the pointer on the window.
        const qreal ratio = window.devicePixelRatioF();
        const auto device = [ratio](int v) {
            const qreal scaled = v * ratio;
            return static_cast<std::int16_t>(ratio < 1.0 ? std::floor(scaled)
                                                         : std::lround(scaled));
        };
        xcb_warp_pointer(c, XCB_NONE, static_cast<xcb_window_t>(window.winId()), 0, 0, 0, 0,
                         device(at.x()), device(at.y()));
        xcb_flush(c);
    } else if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        QCursor::setPos(window.mapToGlobal(at));
    }
}

class MoveLoop : public QObject {
public:
    // The press is mostly on the control. It may lie anywhere, even beyond the window, when it
    // reached the control through another button held since a press on it: the control then
    // takes its own nearest point as the grip, so that it stays under the held pointer.
    explicit MoveLoop(QWidget& control)
        : m_control(&control), m_grip(detail::ClampTo(QRect(QPoint(0, 0), control.size()),
                                                      pressInParent() - control.pos())),
          m_contact(pressingContact())
    {}

    void Run()
    {
        MoveLoop* outer = std::exchange(s_running, this);
        qApp->installEventFilter(this);
        m_loop.exec();
        qApp->removeEventFilter(this);
        s_running = outer;
    }

    // The loop that runs: one at most, as it takes all input, but kept as a stack all the same.
    static MoveLoop* Running() { return s_running; }

    void End()
    {
        m_over = true;
        m_loop.quit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The move is over with the release, although the loop returns only once the events at
        // hand have been delivered: input that came right after the release (a quick press on
        // something else, the pointer moving on) is no longer the move's.
        if (m_over || IsFingersEvent(*event)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (!Drives(*move)) {
                return true;
            }
            Follow(pointerInParent(watched, *move));
            if (!(move->buttons() & Qt::LeftButton)) {
                // The release went elsewhere (another program took the pointer): stop here.
                End();
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton && Drives(*release)) {
                Follow(pointerInParent(watched, *release));
                End();
            }
            // The release is let through, so the widgets end their own press state.
            return false;
        }
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            // A window minimised or hidden mid-drag (a key of the window manager, another
            // program) ends the drag where the control is: it must not follow a pointer the
            // child no longer sees it under.
            if (watched == topLevel() && (topLevel()->isMinimized() || !topLevel()->isVisible())) {
                End();
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
            return true; // the loop owns the input while it runs
        default:
            return false;
        }
    }

public:
    // What the loop drags; nullptr once the move is over.
    const QWidget* Control() const { return m_over ? nullptr : m_control.data(); }

private:
    // A finger's mouse event, handed to the control it pressed: none of the loop's business.
    static bool IsFingersEvent(const QEvent& event)
    {
        if (!event.isPointerEvent()) {
            return false;
        }
        const auto& pointer = static_cast<const QPointerEvent&>(event);
        return detail::IsFinger(pointer.pointingDevice());
    }

    // The pen that pressed, or nullptr for a mouse.
    static const QPointingDevice* pressingContact()
    {
        const QPointingDevice* device = detail::LastPress().device;
        return detail::IsFingerOrPen(device) ? device : nullptr;
    }

    // Whether `event` may move or end the drag: any mouse's when a mouse pressed, else only the
    // pressing finger's or pen's.
    bool Drives(const QMouseEvent& event) const
    {
        return !m_contact || event.pointingDevice() == m_contact;
    }

    // The parent's client coordinates of a point in its top-level window's client coordinates.
    QPoint fromWindow(QPoint inWindow) const
    {
        QWidget* parent = m_control->parentWidget();
        return parent ? parent->mapFrom(parent->window(), inWindow) : inWindow;
    }

    QWidget* topLevel() const
    {
        QWidget* parent = m_control->parentWidget();
        return parent ? parent->window() : m_control->window();
    }

    QPoint pressInParent() const
    {
        const detail::PressPlace press = detail::LastPress();
        // A press is always noted before its handler starts the loop, and in the same window.
        return press.window == topLevel() ? fromWindow(press.at) : m_control->pos();
    }

    // Where the pointer is, in the parent's client coordinates, as the event says relative to
    // the widget or window it went to.
    QPoint pointerInParent(QObject* receiver, const QMouseEvent& event) const
    {
        if (!m_control) {
            return {};
        }
        const QPoint at = event.position().toPoint();
        if (auto* widget = qobject_cast<QWidget*>(receiver);
            widget && widget->window() == topLevel()) {
            return fromWindow(widget->mapTo(widget->window(), at));
        }
        if (auto* window = qobject_cast<QWindow*>(receiver);
            window && window == topLevel()->windowHandle()) {
            return fromWindow(at);
        }
        // Another window of ours (a tool tip): only the screen relates the two.
        QWidget* parent = m_control->parentWidget();
        const QPoint global = event.globalPosition().toPoint();
        return parent ? parent->mapFromGlobal(global) : global;
    }

    void Follow(QPoint pointer)
    {
        if (!m_control) {
            End();
            return;
        }
        if (QWidget* parent = m_control->parentWidget()) {
            const QPoint held = detail::ClampTo(parent->rect(), pointer);
            if (held != pointer) {
                pointer = held;
                if (!m_contact) {
                    QWidget* window = parent->window();
                    warpPointer(*window, parent->mapTo(window, held));
                }
            }
        }
        const QRect area = m_control->parentWidget() ? m_control->parentWidget()->rect()
                                                     : QRect(pointer - m_grip, m_control->size());
        m_control->move(detail::DragLimit(area, m_control->size(), m_grip, pointer));
    }

    QPointer<QWidget> m_control;
    QPoint m_grip; // the point of the control that follows the pointer, in its own coordinates
    QPointer<const QPointingDevice> m_contact; // the finger or pen that drags; null: a mouse
    QEventLoop m_loop;
    bool m_over = false;

    static inline MoveLoop* s_running = nullptr;
};

} // namespace

namespace detail {

void RunCaptionDrag(QWidget& control)
{
    auto* form = dynamic_cast<TForm*>(control.window());
    if (form && form->TouchFingers().Drag(control)) {
        return;
    }
    // A release that came before the loop started has already ended the move; a control that a
    // finger drags is that finger's.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || BeingDragged(control)) {
        return;
    }
    MoveLoop loop(control);
    loop.Run();
}

void EndCaptionDrag(const QWidget& control)
{
    if (MoveLoop* loop = MoveLoop::Running(); loop && loop->Control() == &control) {
        loop->End();
    }
    if (auto* form = dynamic_cast<TForm*>(control.window())) {
        form->TouchFingers().Release(control);
    }
}

const QWidget* CaptionDragged()
{
    MoveLoop* loop = MoveLoop::Running();
    return loop ? loop->Control() : nullptr;
}

} // namespace detail
} // namespace vcl
