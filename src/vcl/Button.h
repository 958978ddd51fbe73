/*
 * Declares a push button with a UTF-8 caption and a click handler.
 */
#pragma once

#include "vcl/Control.h"

#include <QPushButton>

namespace vcl {

class TButton : public TControl<QPushButton> {
public:
    explicit TButton(QWidget* parent);

    std::string Caption() const { return ToUtf8(text()); }
    void SetCaption(std::string_view caption)
    {
        setText(ToQString(caption));
        // Lets the form show the new caption at its next pause.
        detail::NoteChanged(*this, geometry());
    }

    TNotifyEvent OnClick;
};

} // namespace vcl
