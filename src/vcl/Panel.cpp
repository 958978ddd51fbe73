/*
 * Setters repaint and note a change only when the value really differs; paintEvent draws the face
 * colour, a raised bevel, the press-and-hold cue and the caption in that order, so the caption
 * stays on top of the cue. A press starts the hold watch around the mouse-down handler, and a hold
 * that fires comes back through Held as a right press.
 */
#include "vcl/Panel.h"

#include <QGuiApplication>
#include <QPainter>

namespace vcl {

TPanel::TPanel(QWidget* parent)
    : TControl<QWidget>(parent), m_color(clBtnFace), m_hold(*this, [this](QPoint at) { Held(at); })
{
    // paintEvent fills the whole rectangle with the face colour, so Qt need not clear the
    // background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(std::string_view caption)
{
    const QString text = ToQString(caption);
    if (text != m_caption) {
        m_caption = text;
        update();
        detail::NoteChanged(*this, geometry());
    }
}

void TPanel::SetColor(TColor color)
{
    if (color != m_color) {
        m_color = color;
        update();
        detail::NoteChanged(*this, geometry());
    }
}

void TPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_color.ToQColor(palette()));
    // Raised bevel: light on the top and left edge, dark on the bottom and right edge.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // The cue covers the face inside the bevel, widening with progress: a 100-pixel panel has a
    // 98-pixel face, 49 pixels of it white at 0.5.
    if (const qreal held = m_hold.Progress(); held > 0) {
        const QRectF face = QRectF(r).adjusted(1, 1, -1, -1);
        p.fillRect(QRectF(face.topLeft(), QSizeF(face.width() * held, face.height())),
                   QColor(255, 255, 255, 128));
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, m_caption);
    }
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    if (detail::BeingDragged(*this)) {
        return; // a finger or the mouse has it: the press does nothing, nor does it reach the
                // window
    }
    // Watch comes before the handler and PressHandled after it, so a hold reached while the
    // handler runs is reported only once it has returned.
    m_hold.Watch(*event, detail::PressingTouchPoint(*this));
    if (!FireMouseDown(event)) {
        // A press the handler declines is passed on to the parent and watched no longer;
        // PressHandled still clears the in-handler state.
        m_hold.Stop();
        event->ignore();
    }
    m_hold.PressHandled();
}

void TPanel::Held(QPoint at)
{
    if (OnMouseDown) {
        OnMouseDown(this, TMouseButton::mbRight, QGuiApplication::keyboardModifiers(), at.x(),
                    at.y());
    }
}

} // namespace vcl
