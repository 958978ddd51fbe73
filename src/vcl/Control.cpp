/*
 * Keeps the last press delivered to any control, tells a control's form which area changed, maps
 * Qt buttons to the program's own, and ends any pointer grab before the move loop takes the
 * pointer.
 */
#include "vcl/Control.h"

#include "vcl/Form.h"

namespace vcl {

namespace {

// The last press delivered to a control's OnMouseDown: see Perform.
detail::PressPlace g_lastPress;

} // namespace

void ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
}

namespace detail {

void NotePress(const QWidget& receiver, const QMouseEvent& press)
{
    QWidget* window = receiver.window();
    g_lastPress = {window, receiver.mapTo(window, press.position().toPoint()),
                   press.pointingDevice()};
}

PressPlace LastPress()
{
    return g_lastPress;
}

void NoteChanged(QWidget& control, const QRect& area)
{
    QWidget* parent = control.parentWidget();
    auto* form = dynamic_cast<TForm*>(control.window());
    if (parent && form && control.isVisible()) {
        // The parent's origin, mapped into the form, shifts the area from parent to form
        // coordinates: a parent at (10, 20) in the form turns a point (5, 5) into (15, 25).
        form->Changed(area.translated(parent->mapTo(form, QPoint(0, 0))));
    }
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
