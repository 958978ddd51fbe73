#pragma once

#include "vcl/Control.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <span>
#include <string_view>

namespace vcl {

// A multi-line text box: editable, word-wrapped, without scroll bars.
//
// Text reaches it from outside in four ways: typing, pasting (keys and context menu), the middle
// button (the X primary selection) and dropping. Whatever the other side offers, only plain text is
// taken, with control characters other than line breaks and tabs removed, and at most
// MaxInsertedChars of it at a time: the box holds a short note, and a selection of megabytes would
// hold the window for seconds while it is laid out. Nor does the whole text ever grow past
// MaxTotalChars, however often a child pastes or however long a key repeats: a paste takes what
// still fits, typing stops at the limit, so every gesture is answered at once and memory stays
// flat.
class TMemo : public TControl<QPlainTextEdit> {
public:
    explicit TMemo(QWidget* parent);

    void SetLines(std::span<const std::string_view> lines);
    QStringList Lines() const;

    static constexpr qsizetype MaxInsertedChars = 65536;
    // Measured on one unbroken paragraph, the costliest text to lay out, the slowest answer to
    // select all, copy, to the end and paste: Qt 6.4 45 ms at 256K characters; Qt 6.8 0.6 s at
    // 64K and 128K, 2.5 s at 192K, up to 10 s at 256K. 128K keeps both within a second.
    static constexpr qsizetype MaxTotalChars = 131072;
    // What the box takes of `text` from outside, `room` characters at most: see the class comment.
    static QString Insertable(const QString& text, qsizetype room = MaxInsertedChars);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void PasteSelectionAt(QPoint pos);
    // How many characters may still go in where the cursor is, its selection replaced.
    qsizetype Room() const;
};

} // namespace vcl
