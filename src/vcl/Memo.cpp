#include "vcl/Memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vcl {

TMemo::TMemo(QWidget* parent) : TControl<QPlainTextEdit>(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void TMemo::SetLines(std::span<const std::string_view> lines)
{
    QStringList text;
    for (std::string_view line : lines) {
        text << ToQString(line);
    }
    setPlainText(text.join(QLatin1Char('\n')));
}

QStringList TMemo::Lines() const
{
    return toPlainText().split(QLatin1Char('\n'));
}

QString TMemo::Insertable(const QString& text)
{
    QString out;
    out.reserve(std::min(text.size(), MaxInsertedChars));
    for (qsizetype i = 0; i < text.size() && out.size() < MaxInsertedChars; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A lone CR or CR LF is one line break.
            if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n')) {
                out += QLatin1Char('\n');
            }
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                   (c.category() != QChar::Other_Control && c != QChar::Null)) {
            out += c;
        }
    }
    // Never leave half of a surrogate pair at the cut.
    if (!out.isEmpty() && out.back().isHighSurrogate()) {
        out.chop(1);
    }
    return out;
}

void TMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown) {
        // A left press belongs to the handler (it drags the panel), so the text must not start
        // a selection that would never see its release; it still takes the focus.
        setFocus(Qt::MouseFocusReason);
        FireMouseDown(event, viewport());
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
    FireMouseDown(event, viewport());
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first: children double-click out of
    // habit, and it must move the panel, not select a word.
    if (event->button() == Qt::LeftButton && OnMouseDown) {
        mousePressEvent(event);
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // The text control's own middle-button paste dereferences a null selection when no
        // client owns PRIMARY (Qt 6.4), so the box pastes the selection itself.
        PasteSelectionAt(event->position().toPoint());
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void TMemo::PasteSelectionAt(QPoint pos)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (isReadOnly() || !clipboard->supportsSelection()) {
        return;
    }
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    if (!canInsertFromMimeData(selection)) {
        return;
    }
    setTextCursor(cursorForPosition(pos));
    insertFromMimeData(selection);
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !canInsertFromMimeData(source)) {
        return;
    }
    const QString text = Insertable(source->text());
    if (!text.isEmpty()) {
        insertPlainText(text);
        ensureCursorVisible();
    }
}

} // namespace vcl
