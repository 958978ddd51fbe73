#pragma once

#include <QFont>

namespace vcl {

// The window's sans-serif face at a character height in pixels. The layout was drawn with
// "MS Sans Serif", which Linux desktops do not have; Liberation Sans has near enough the same
// widths, so texts fit where they were meant to.
QFont SansSerif(int pixels, bool bold = false);

// A control's font: the window's sans-serif face at a character height in pixels.
struct TFont {
    int Height;
    bool Bold = false;
};

} // namespace vcl
