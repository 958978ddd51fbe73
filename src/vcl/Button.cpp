/*
 * Forwards each click of the button to OnClick, when one is set.
 */
#include "vcl/Button.h"

namespace vcl {

TButton::TButton(QWidget* parent) : TControl<QPushButton>(parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) {
            OnClick(this);
        }
    });
}

} // namespace vcl
