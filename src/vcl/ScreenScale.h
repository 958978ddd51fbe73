#pragma once

#include <QSize>
#include <functional>

namespace vcl {

// Chooses the factor every window of the program is shown at, before any window exists.
// `choose(desktop, room)` gets the factor Qt took from the desktop (its scale setting and
// QT_SCALE_FACTOR) and the room the primary screen's work area leaves for a client area, frame
// taken off, in device pixels, and says the factor to use. The window manager is asked for its
// frame only when a rough guess at it could change the choice (a window that fits with room to
// spare costs no round trip to it). Where the choice differs from the desktop's, Qt's scaling is
// set to it.
void ChooseScreenScale(const std::function<qreal(qreal desktop, QSize room)>& choose);

} // namespace vcl
