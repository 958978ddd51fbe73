#include "vcl/Panel.h"

#include <QPainter>

namespace vcl {

TPanel::TPanel(QWidget* parent) : TControl<QWidget>(parent), m_color(clBtnFace)
{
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
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, m_caption);
    }
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    if (!FireMouseDown(event)) {
        event->ignore();
    }
}

} // namespace vcl
