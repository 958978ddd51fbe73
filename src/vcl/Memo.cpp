#include "vcl/Memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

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

QString TMemo::Insertable(const QString& text, qsizetype room)
{
    const qsizetype most = std::clamp<qsizetype>(room, 0, MaxInsertedChars);
    QString out;
    out.reserve(std::min(text.size(), most));
    for (qsizetype i = 0; i < text.size() && out.size() < most; ++i) {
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

qsizetype TMemo::Room() const
{
    // The document counts the paragraph separator after its last line too.
    const qsizetype kept = document()->characterCount() - 1 - textCursor().selectedText().size();
    return std::max<qsizetype>(0, MaxTotalChars - kept);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Typed text (a held key repeats) stops at the limit; keys that edit or move, and the
    // shortcuts, still work: a paste then takes what fits.
    const QString typed = event->text();
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    const bool types =
        !shortcut && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                      std::any_of(typed.begin(), typed.end(),
                                  [](QChar c) { return c.category() != QChar::Other_Control; }));
    if (types && !isReadOnly() && Room() < std::max<qsizetype>(1, typed.size())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    // What an input method commits counts like typing.
    if (!isReadOnly() && event->commitString().size() > Room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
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
    const QString text = Insertable(source->text(), Room());
    if (!text.isEmpty()) {
        insertPlainText(text);
        ensureCursorVisible();
    }
}

} // namespace vcl
