/*
 * Builds the window's sans-serif font at a pixel height, optionally bold.
 */
#include "vcl/Font.h"

namespace vcl {

QFont SansSerif(int pixels, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // Lets Qt fall back to another sans-serif face where this family is absent.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace vcl
