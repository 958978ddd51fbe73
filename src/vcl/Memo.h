#pragma once

#include "vcl/Control.h"

#include <QPlainTextEdit>
#include <QStringList>

namespace vcl {

// A multi-line text box: editable, word-wrapped, without scroll bars.
class TMemo : public TControl<QPlainTextEdit> {
public:
    explicit TMemo(QWidget* parent);

    void SetLines(const QStringList& lines);
    QStringList Lines() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vcl
