#pragma once

#include "vcl/Control.h"

#include <QPushButton>

namespace vcl {

class TButton : public TControl<QPushButton> {
public:
    explicit TButton(QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    TNotifyEvent OnClick;
};

} // namespace vcl
