#include "vcl/Memo.h"

namespace vcl {

TMemo::TMemo(QWidget* parent) : TControl<QPlainTextEdit>(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void TMemo::SetLines(const QStringList& lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TMemo::Lines() const
{
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown) {
        // A left press belongs to the handler (it drags the panel), so the text must not start
        // a selection that would never see its release; it still takes the focus.
        setFocus(Qt::MouseFocusReason);
        FireMouseDown(event);
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
    FireMouseDown(event);
}

} // namespace vcl
