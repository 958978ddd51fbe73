#include "vcl/ScreenScale.h"

#include "vcl/FrameExtents.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
// Qt has no public way to change its scale factor once it has started, and before it has started
// it cannot say how large the screen is. Its own tests change it so; it is only done here, before
// the first window.
#include <QtGui/private/qhighdpiscaling_p.h>

namespace vcl {

void ChooseScreenScale(const std::function<qreal(qreal desktop, QSize room)>& choose)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const qreal desktop = screen->devicePixelRatio();
    const QSize work = (QSizeF(screen->availableGeometry().size()) * desktop).toSize();
    // No window manager's frame is this large: where the choice stays with it, it stays anyway.
    constexpr int kLargestFrame = 256;
    if (std::abs(choose(desktop, work - QSize(kLargestFrame, kLargestFrame)) - desktop) < 1e-9 &&
        std::abs(choose(desktop, work) - desktop) < 1e-9) {
        return;
    }
    const QMargins frame = ExpectedFrameDevicePixels();
    const qreal chosen = choose(desktop, work.shrunkBy(frame));
    if (std::abs(chosen - desktop) < 1e-9) {
        return;
    }
    // The desktop's factor is Qt's global factor (QT_SCALE_FACTOR) times the screen's own; only
    // the global one can be set, so the screen's own is read with the global one at 1.
    QHighDpiScaling::setGlobalFactor(1.0);
    QHighDpiScaling::setGlobalFactor(chosen / screen->devicePixelRatio());
}

} // namespace vcl
