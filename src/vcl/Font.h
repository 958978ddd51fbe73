#pragma once

#include <QFont>

namespace vcl {

// The window's sans-serif face at a character height in pixels. The desktop face the layout was
// drawn with does not exist here; Liberation Sans has near enough the same widths, so texts fit
// where they were meant to.
QFont SansSerif(int pixels, bool bold = false);

// A control's font: the window's sans-serif face at a character height in pixels.
struct TFont {
    int Height;
    bool Bold = false;
};

} // namespace vcl
