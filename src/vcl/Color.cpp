#include "vcl/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace vcl {

QColor TColor::ToQColor() const
{
    // Only a scheme colour needs the scheme, and only then does it have to exist.
    return IsSchemeColor() ? ToQColor(QGuiApplication::palette()) : ToQColor(QPalette());
}

QColor TColor::ToQColor(const QPalette& scheme) const
{
    if (!IsSchemeColor()) {
        return {static_cast<int>(m_value & 0xFF), static_cast<int>((m_value >> 8) & 0xFF),
                static_cast<int>((m_value >> 16) & 0xFF)};
    }
    switch (m_value & 0xFF) {
    case clHighlight.Value() & 0xFF:
        return scheme.color(QPalette::Highlight);
    case clBtnFace.Value() & 0xFF:
        return scheme.color(QPalette::Button);
    case clBtnHighlight.Value() & 0xFF:
        return scheme.color(QPalette::Light);
    case clWindowText.Value() & 0xFF:
    default:
        return scheme.color(QPalette::WindowText);
    }
}

} // namespace vcl
