// The modal move loop a press on a title bar starts: the control follows the pointer, keeping the
// offset the press had, until the left button is released. Like the desktop does for child
// windows, the pointer is held inside the parent's client area meanwhile, so a control can never
// be dropped where no part of it can be pressed again.
#include "vcl/Control.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

namespace vcl {

namespace {

QPointF g_lastPress;

QPoint clampTo(const QRect& area, QPoint p)
{
    return {std::clamp(p.x(), area.left(), area.right()),
            std::clamp(p.y(), area.top(), area.bottom())};
}

class MoveLoop : public QObject {
public:
    // The press is mostly on the control. It may lie anywhere, even beyond the window, when it
    // reached the control through another button held since a press on it: the control then
    // takes its own nearest point as the grip, so that it stays under the held pointer.
    explicit MoveLoop(QWidget& control)
        : m_control(&control), m_grip(clampTo(QRect(QPoint(0, 0), control.size()),
                                              mapToParent(g_lastPress.toPoint()) - control.pos()))
    {}

    void Run()
    {
        qApp->installEventFilter(this);
        m_loop.exec();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // The move is over with the release, although the loop returns only once the events at
        // hand have been delivered: input that came right after the release (a quick press on
        // something else, the pointer moving on) is no longer the move's.
        if (m_over) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (!(move->buttons() & Qt::LeftButton)) {
                // The release went elsewhere (another program took the pointer): stop here.
                Follow(move->globalPosition().toPoint());
                End();
                return true;
            }
            Follow(move->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton) {
                Follow(release->globalPosition().toPoint());
                End();
            }
            // The release is let through, so the widgets end their own press state.
            return false;
        }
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

private:
    void End()
    {
        m_over = true;
        m_loop.quit();
    }

    QPoint mapToParent(QPoint global) const
    {
        QWidget* parent = m_control->parentWidget();
        return parent ? parent->mapFromGlobal(global) : global;
    }

    void Follow(QPoint global)
    {
        if (!m_control) {
            End();
            return;
        }
        QWidget* parent = m_control->parentWidget();
        QPoint pointer = mapToParent(global);
        if (parent) {
            const QPoint held = clampTo(parent->rect(), pointer);
            if (held != pointer) {
                pointer = held;
                QCursor::setPos(parent->mapToGlobal(held));
            }
        }
        m_control->move(pointer - m_grip);
    }

    QPointer<QWidget> m_control;
    QPoint m_grip; // the point of the control that follows the pointer, in its own coordinates
    QEventLoop m_loop;
    bool m_over = false;
};

} // namespace

void ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
}

namespace detail {

void NotePress(const QMouseEvent& press)
{
    g_lastPress = press.globalPosition();
}

bool ToMouseButton(Qt::MouseButton button, TMouseButton& out)
{
    switch (button) {
    case Qt::LeftButton:
        out = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        out = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        out = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

void RunCaptionDrag(QWidget& control)
{
    // A release that came before the loop started has already ended the move.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        return;
    }
    MoveLoop loop(control);
    loop.Run();
}

} // namespace detail
} // namespace vcl
