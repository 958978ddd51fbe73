/*
 * Marks a picture's pixels as changed and notifies its listener.
 */
#include "vcl/Graphic.h"

namespace vcl {

void TGraphic::Changed()
{
    // Bumped first, so the OnChange handler already sees the new version.
    ++m_version;
    if (OnChange) {
        OnChange();
    }
}

} // namespace vcl
