#include "vcl/Form.h"

#include "vcl/Bitmap.h"
#include "vcl/Color.h"
#include "vcl/FrameExtents.h"
#include "vcl/Image.h"
#include "vcl/PngImage.h"
#include "vcl/ReportError.h"
#include "vcl/Resource.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWindow>
#include <cmath>
#include <qpa/qplatformscreen.h>

namespace vcl {

TForm::TForm() : m_background(clBtnHighlight.ToQColor(palette()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window's own mouse-move event fires without a button held.
    setMouseTracking(true);
    // Every finger reaches the window as itself (Fingers), not as the one mouse Qt makes of the
    // first.
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void TForm::SetBackground(const QColor& color)
{
    m_background = color;
    Changed(rect());
    update();
}

void TForm::SetFormStyle(TFormStyle style)
{
    m_formStyle = style;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, style == TFormStyle::fsStayOnTop);
    if (wasVisible) {
        show(); // changing the flags hides a shown window
    }
}

void TForm::SetIcon(std::string_view resource, const std::vector<std::string>& otherSizes)
{
    const QByteArray data = LoadResource(resource);
    const auto decoded = DecodeIcon({reinterpret_cast<const std::uint8_t*>(data.constData()),
                                     static_cast<std::size_t>(data.size())});
    if (!decoded) {
        ReportError("cannot read the window icon: " + decoded.error().message);
        return;
    }
    QIcon icon(QPixmap::fromImage(decoded.value()));
    for (const std::string& png : otherSizes) {
        const QByteArray bytes = LoadResource(png);
        const auto size = DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())});
        if (size) {
            icon.addPixmap(QPixmap::fromImage(size.value()));
        } else {
            ReportError("cannot read the window icon " + png + ": " + size.error().message);
        }
    }
    setWindowIcon(icon);
}

void TForm::SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous) {
            setTabOrder(previous, control);
        }
        previous = control;
    }
}

void TForm::DoCreate()
{
    if (OnCreate) {
        OnCreate(this);
    }
}

void TForm::AddGraphicControl(TImage* image)
{
    m_graphics.emplace_back(image);
}

TImage* TForm::GraphicControlAt(QPoint pos) const
{
    for (auto it = m_graphics.rbegin(); it != m_graphics.rend(); ++it) {
        if (*it && (*it)->BoundsRect().contains(pos)) {
            return *it;
        }
    }
    return nullptr;
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // A control over the picture (a strip in the shelf) has no hint of its own: none shows.
        const TImage* image = childAt(help->pos()) ? nullptr : GraphicControlAt(help->pos());
        if (image && image->ShowHint() && !image->Hint().isEmpty()) {
            QToolTip::showText(help->globalPos(), image->Hint(), this, image->BoundsRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void TForm::PaintChanged()
{
    if (!m_changed.empty() && isVisible()) {
        QRegion area;
        for (const QRect& r : m_changed) {
            area += r;
        }
        repaint(area);
    }
    m_changed.clear();
}

void TForm::paintEvent(QPaintEvent* event)
{
    m_changed.clear();
    QPainter painter(this);
    QRegion bare = event->region();
    for (const auto& image : m_graphics) {
        if (image && image->CoversBounds()) {
            bare -= image->BoundsRect();
        }
    }
    for (const QRect& r : bare) {
        painter.fillRect(r, m_background);
    }
    // The raster engine stretches a picture in one fast sweep only through a rectangular clip.
    // The region is rarely one rectangle: the strips, which paint their own faces, are cut out of
    // it. Through such a region the engine would go pixel span by pixel span, several times
    // slower, so each rectangle of the region is painted on its own.
    const QRegion& region = event->region();
    for (const QRect& r : region) {
        if (region.rectCount() > 1) {
            painter.setClipRect(r);
        }
        for (const auto& image : m_graphics) {
            if (image && r.intersects(image->BoundsRect())) {
                image->Paint(painter);
            }
        }
    }
}

bool TForm::IsBareArea(QPoint pos) const
{
    return rect().contains(pos) && !childAt(pos) && GraphicControlAt(pos) == nullptr;
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    // Every press in the window passes the window's own platform window first, whichever control
    // then takes it (a button, the text, a strip): so the window learns of each one.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
        NotePress(*static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::mousePressEvent(QMouseEvent* event)
{
    // A press handed straight to the window, not through its platform window (as test tools
    // do), counts the same; a finger's that a control let pass is no business of the mouse.
    if (!detail::IsFinger(event->pointingDevice())) {
        NotePress(*event);
    }
    QWidget::mousePressEvent(event);
}

void TForm::NotePress(const QMouseEvent& press)
{
    if (press.buttons() == press.button()) { // the first button to go down decides
        m_pressedOnBare = IsBareArea(press.position().toPoint());
    }
}

void TForm::mouseMoveEvent(QMouseEvent* event)
{
    if (detail::IsFinger(event->pointingDevice())) {
        return; // a finger's move that a control let pass: Fingers tells the window itself
    }
    const QPoint at = event->position().toPoint();
    // The window's own event fires only for its bare area. Over a picture the pointer belongs to
    // the picture, which has nothing to do with it; and a press hands the pointer to what was
    // pressed until the buttons are up (an implicit grab, as every X11 and Windows program has), so
    // a drag begun on a picture never reaches the window, not even beyond its edges, while one
    // begun on bare area reaches it everywhere.
    const bool held = event->buttons() != Qt::NoButton;
    if ((held ? m_pressedOnBare : IsBareArea(at)) && OnMouseMove) {
        OnMouseMove(this, event->modifiers(), at.x(), at.y());
    }
}

void TForm::PlaceInDevicePixels(const QScreen& desktop)
{
    // Below a factor of 1 every device pixel is some window pixel's place, so the window is
    // centred exactly as the window manager counts: the frame rounded up to window pixels would
    // come out up to a device pixel too large each side and push a window that just fits off the
    // work area. Qt puts a window pixel at (p - o) × ratio + o from the screen's device origin o,
    // rounded; the place is the first window pixel whose device pixel is the one wanted.
    const qreal ratio = devicePixelRatio();
    const QMargins frame = ExpectedFrameDeviceMargins(*this);
    const QPlatformScreen* screen = desktop.handle();
    const QRect work = screen->availableGeometry();
    const QSize client(qRound(width() * ratio), qRound(height() * ratio));
    const QRect outer =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, client.grownBy(frame), work);
    const QPoint origin = screen->geometry().topLeft();
    const QPoint wanted = outer.topLeft() + QPoint(frame.left(), frame.top()) - origin;
    const auto back = [ratio](int v) { return static_cast<int>(std::ceil((v - 0.5) / ratio)); };
    setGeometry(QRect(origin + QPoint(back(wanted.x()), back(wanted.y())), size()));
}

void TForm::showEvent(QShowEvent* event)
{
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this); // once: installing again only moves it to the front
        m_fingers.Listen();
        // The widget hands its base size on only to a window that existed when it was set.
        window->setBaseSize(baseSize());
    }
    // A Wayland client cannot place its window: the compositor does, and says nothing about it.
    const bool canPlace = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (!m_placed && canPlace) {
        m_placed = true;
        // Centred on the desktop at every start: the whole window, title bar and frame included,
        // on the work area (the screen less panels and docks), as window managers centre windows.
        // With several monitors the desktop is the primary one, wherever it lies: the screen the
        // window starts on is merely the one under its default position, the top-left corner.
        const QScreen* desktop = QGuiApplication::primaryScreen();
        if (desktop && devicePixelRatio() < 1.0) {
            PlaceInDevicePixels(*desktop);
        } else if (desktop) {
            const QMargins frame = ExpectedFrameMargins(*this);
            const QRect outer =
                QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame),
                                    desktop->availableGeometry());
            setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size()));
        }
    }
    // The pictures are decoded and scaled beside the window's way to the screen (its creation,
    // the window manager's frame, the first expose), not after it.
    for (const auto& image : m_graphics) {
        if (image) {
            image->Prepare(devicePixelRatioF());
        }
    }
    QWidget::showEvent(event);
}

} // namespace vcl
