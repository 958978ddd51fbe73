#pragma once

#include "vcl/Accessible.h"
#include "vcl/Fingers.h"
#include "vcl/Font.h"
#include "vcl/Text.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string_view>

// The handful of control properties and events the window's handlers use, on top of a Qt widget.
namespace vcl {

// What sends an event: the control it happened on.
using TObject = QObject;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = Qt::KeyboardModifiers;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y)>;

// The one window message the program sends to its controls: a press on a title bar, which
// starts the modal move loop.
inline constexpr unsigned WM_NCLBUTTONDOWN = 0xA1;
inline constexpr int HTCAPTION = 2;

// Ends any explicit pointer grab, so the move loop can take the pointer.
void ReleaseCapture();

namespace detail {
// Drags `control` with what pressed it: a finger's press lets it follow that finger and returns
// at once (see Fingers); the mouse's or a pen's runs the modal move loop and returns once the
// left button is up. A control that a finger already drags is left alone.
void RunCaptionDrag(QWidget& control);
// Ends the drag of `control`, by the move loop or a finger, if one runs, leaving it where it is.
void EndCaptionDrag(const QWidget& control);
// The control the modal move loop drags, or nullptr while none runs.
const QWidget* CaptionDragged();
// Where a press happened: in its top-level window's client coordinates, as the event said, so
// that no possibly stale idea of where the window lies on the screen enters.
struct PressPlace {
    QPointer<QWidget> window;               // the top-level window the press went to
    QPoint at;                              // in that window's client coordinates
    QPointer<const QPointingDevice> device; // what pressed: a mouse, a finger, a pen
};
// Remembers where the last press, delivered to `receiver`, happened: the move loop keeps the
// offset between that point and the control.
void NotePress(const QWidget& receiver, const QMouseEvent& press);
PressPlace LastPress();
// Tells the window of `control` that `area` (in the coordinates of the control's parent) changed,
// so that the next pause shows it; nothing while the control is hidden.
void NoteChanged(QWidget& control, const QRect& area);
// Maps a Qt button to ours; false for buttons the program never sees (back, forward, …).
bool ToMouseButton(Qt::MouseButton button, TMouseButton& out);
} // namespace detail

// Geometry, visibility, stacking and messages of a control, in the names the handlers use.
template <class Base> class TControl : public Base {
public:
    using Base::Base;

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height)
    {
        const QRect before = this->geometry();
        // A move alone lets Qt shift what the control shows and paint only what it uncovers;
        // setGeometry paints the whole control again even where its size stays.
        if (before.size() == QSize(width, height)) {
            this->move(left, top);
        } else {
            this->setGeometry(left, top, width, height);
        }
        detail::NoteChanged(*this, before);
        detail::NoteChanged(*this, this->geometry());
    }

    // The component name by which the program finds the control.
    void SetName(std::string_view name) { this->setObjectName(ToQString(name)); }
    // What assistive technology calls the control, and what it says beyond that (see Accessible.h).
    void SetAccessibleName(std::string_view name) { vcl::SetAccessibleName(*this, name); }
    void SetAccessibleDescription(std::string_view description)
    {
        vcl::SetAccessibleDescription(*this, description);
    }
    void SetFont(TFont font) { this->setFont(SansSerif(font.Height, font.Bold)); }
    void SetFocus() { this->setFocus(); }
    // The control this one lies in, as a T; nullptr when it lies in none or in something else.
    template <class T> T* ParentAs() const { return dynamic_cast<T*>(this->parentWidget()); }

    // The control's own flag, not whether its window happens to be on screen.
    bool Visible() const { return !this->isHidden(); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    void BringToFront() { this->raise(); }

    // WM_NCLBUTTONDOWN with HTCAPTION drags the control, gripping it where the last press handed
    // to an OnMouseDown happened (the press whose handler sends the message); lParam is ignored.
    // For the mouse or a pen it returns once the left button is up; for a finger at once, the
    // control following that finger until it lifts (see detail::RunCaptionDrag).
    long Perform(unsigned message, int wParam, long /*lParam*/)
    {
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
            detail::RunCaptionDrag(*this);
        }
        return 0;
    }

    TMouseEvent OnMouseDown;

protected:
    // Fires OnMouseDown for a press that went to `receiver` (default: this control; a scroll
    // area's presses go to its viewport); returns whether a handler ran. A control that a finger
    // or the mouse drags takes no other press: no tug of war.
    bool FireMouseDown(QMouseEvent* event, const QWidget* receiver = nullptr)
    {
        TMouseButton button{};
        if (!OnMouseDown || !detail::ToMouseButton(event->button(), button) ||
            detail::BeingDragged(*this)) {
            return false;
        }
        detail::NotePress(receiver ? *receiver : *this, *event);
        const QPoint at = event->position().toPoint();
        OnMouseDown(this, button, event->modifiers(), at.x(), at.y());
        return true;
    }
};

} // namespace vcl
