#include "vcl/Control.h"

namespace vcl {

namespace {

// Global position of the last press delivered to a control's OnMouseDown: see Perform.
QPointF g_lastPress;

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

QPointF LastPress()
{
    return g_lastPress;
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

} // namespace detail
} // namespace vcl
