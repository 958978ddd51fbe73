#include "vcl/ScreenScale.h"

#include "vcl/FrameExtents.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>
// Qt has no public way to change its scale factor once it has started, and before it has started
// it cannot say how large the screen is. Its own tests change it so; it is only done here, before
// the first window.
#include <QtGui/private/qhighdpiscaling_p.h>

namespace vcl {

namespace {

// Qt 6.4 scales widgets below a factor of 1 only halfway: the backing store, the clip and the input
// take the factor, but every QPainter on a widget holds its device pixel ratio to at least 1
// (painting as at 1) and places a child at its unscaled offset. So below 1 each widget's paint
// event is taken here and the widget is painted again through a painter that scales by the
// factor from the child's true place: every line, text and picture is drawn into the device's
// own pixels (text by the font engine at the device's size, not a shrunken bitmap).
class PaintBelowOne : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish && widget->autoFillBackground()) {
            // Qt would fill the background through its own unscaled painter; it is filled here.
            widget->setAutoFillBackground(false);
            widget->setProperty(kFillsBackground, true);
            return false;
        }
        const qreal ratio = widget->devicePixelRatioF();
        if (event->type() != QEvent::Paint || ratio >= 1.0 || widget == m_painting) {
            return false;
        }
        const QRegion& region = static_cast<QPaintEvent*>(event)->region();
        QWidget* outer = m_painting;
        m_painting = widget;
        {
            QPainter painter(widget);
            const QPoint offset = widget->mapTo(widget->window(), QPoint());
            painter.setWorldTransform(QTransform(ratio, 0, 0, ratio, offset.x() * (ratio - 1.0),
                                                 offset.y() * (ratio - 1.0)));
            if (widget->property(kFillsBackground).toBool()) {
                const QBrush brush = widget->palette().brush(widget->backgroundRole());
                for (const QRect& r : region) {
                    painter.fillRect(r, brush);
                }
            }
            // render() refuses a widget in its paint event; this one is painted anew inside it.
            // It puts the region's top left corner at the offset given.
            widget->setAttribute(Qt::WA_WState_InPaintEvent, false);
            widget->render(&painter, region.boundingRect().topLeft(), region, {});
            widget->setAttribute(Qt::WA_WState_InPaintEvent, true);
        }
        m_painting = outer;
        return true;
    }

private:
    static constexpr const char* kFillsBackground = "vclFillsBackground";
    QWidget* m_painting = nullptr;
};

// Whether Qt's painters themselves scale a device whose pixel ratio is below 1. Qt 6.4's do not
// (they paint as at 1); Qt 6.8's do, and there the widgets are left to Qt: painting them again
// through a scaled painter would scale them twice.
bool QtScalesBelowOne()
{
    QImage probe(4, 4, QImage::Format_RGB32);
    probe.setDevicePixelRatio(0.5);
    const QPainter painter(&probe);
    return painter.deviceTransform().m11() < 0.75;
}

void PaintEveryWidgetBelowOne(const QScreen& screen)
{
    if (screen.devicePixelRatio() < 1.0 && qApp && !QtScalesBelowOne()) {
        qApp->installEventFilter(new PaintBelowOne(qApp));
    }
}

} // namespace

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
        PaintEveryWidgetBelowOne(*screen);
        return;
    }
    const QMargins frame = ExpectedFrameDevicePixels();
    const qreal chosen = choose(desktop, work.shrunkBy(frame));
    if (std::abs(chosen - desktop) >= 1e-9) {
        // The desktop's factor is Qt's global factor (QT_SCALE_FACTOR) times the screen's own;
        // only the global one can be set, so the screen's own is read with the global one at 1.
        QHighDpiScaling::setGlobalFactor(1.0);
        QHighDpiScaling::setGlobalFactor(chosen / screen->devicePixelRatio());
    }
    PaintEveryWidgetBelowOne(*screen);
}

} // namespace vcl
