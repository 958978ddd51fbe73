#pragma once

#include <QMargins>

class QWidget;

namespace vcl {

// The decoration (title bar and borders) the window manager will put around the top-level
// `window`, asked for before the window is first shown, so that the window can be placed as a
// whole. Empty where nobody says: no window manager, one that does not answer such questions, or
// a platform other than X11.
// In the window's own pixels.
QMargins ExpectedFrameMargins(QWidget& window);
// The same in device pixels, as the window manager counts them.
QMargins ExpectedFrameDeviceMargins(QWidget& window);

// The same for a window not made yet, in device pixels: what the window manager would put around
// a plain top-level window.
QMargins ExpectedFrameDevicePixels();

} // namespace vcl
