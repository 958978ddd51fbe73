#include "vcl/Control.h"

#include "vcl/Form.h"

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

void NotePress(QWidget& control, const QMouseEvent& press)
{
    g_lastPress = press.globalPosition();
    if (auto* form = dynamic_cast<TForm*>(control.window())) {
        form->ControlTookPress();
    }
}

QPointF LastPress()
{
    return g_lastPress;
}

void NoteChanged(QWidget& control, const QRegion& area)
{
    QWidget* parent = control.parentWidget();
    auto* form = dynamic_cast<TForm*>(control.window());
    if (parent && form && control.isVisible()) {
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
