#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <cstdint>

namespace vcl {

// A colour as a 32-bit code: 0x00BBGGRR, red in the lowest byte. With the top bit set it names an
// entry of the colour scheme instead (its index in the low byte: 8 window text, 13 selection, 15
// button face, 20 button highlight), looked up only when the colour is used, so a control follows
// the palette it is shown with.
class TColor {
public:
    constexpr TColor(std::uint32_t value = 0) : m_value(value) {} // NOLINT: a colour is a number
    constexpr std::uint32_t Value() const { return m_value; }
    constexpr bool IsSchemeColor() const { return (m_value & SchemeBit) != 0; }
    // The colour to paint with; a scheme colour is read from `scheme`.
    inline QColor ToQColor(const QPalette& scheme) const;
    // The colour to paint with, a scheme colour read from the application's scheme.
    inline QColor ToQColor() const;
    constexpr bool operator==(const TColor&) const = default;

    static constexpr std::uint32_t SchemeBit = 0x80000000;

private:
    std::uint32_t m_value;
};

inline constexpr TColor clBlack{0x00000000};
inline constexpr TColor clWindowText{TColor::SchemeBit | 8};
inline constexpr TColor clHighlight{TColor::SchemeBit | 13};
inline constexpr TColor clBtnFace{TColor::SchemeBit | 15};
inline constexpr TColor clBtnHighlight{TColor::SchemeBit | 20};

inline QColor TColor::ToQColor() const
{
    if (!IsSchemeColor()) {
        return {static_cast<int>(m_value & 0xFF), static_cast<int>((m_value >> 8) & 0xFF),
                static_cast<int>((m_value >> 16) & 0xFF)};
    }
    return ToQColor(QGuiApplication::palette()); // only a scheme colour needs the scheme
}

inline QColor TColor::ToQColor(const QPalette& scheme) const
{
    if (!IsSchemeColor()) {
        return ToQColor();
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
