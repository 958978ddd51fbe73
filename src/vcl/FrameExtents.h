#pragma once

#include <QMargins>

class QWidget;

namespace vcl {

// The decoration (title bar and borders) the window manager will put around the top-level
// `window`, asked for before the window is first shown, so that the window can be placed as a
// whole. Empty where nobody says: no window manager, one that does not answer such questions, or
// a platform other than X11.
QMargins ExpectedFrameMargins(QWidget& window);

} // namespace vcl
