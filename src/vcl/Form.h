#pragma once

#include "vcl/Control.h"
#include "vcl/Fingers.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QScreen;

namespace vcl {

class TImage;

enum class TFormStyle { fsNormal = 0, fsStayOnTop = 3 };

// A top-level window. It paints its picture controls on its own surface, routes the pointer over
// them to them (so the window's own mouse-move event only fires over bare area), shows their hints,
// and centres itself on the desktop each time it is first shown.
class TForm : public QWidget {
public:
    TForm();

    void SetName(std::string_view name) { setObjectName(ToQString(name)); }
    std::string Caption() const { return ToUtf8(windowTitle()); }
    void SetCaption(std::string_view caption) { setWindowTitle(ToQString(caption)); }
    // The window's icon, from the Windows icon file built into the program at `resource`; a
    // failure is reported and leaves the window manager's default icon. `otherSizes` are PNG
    // resources of the same icon at other sizes, for title bars and task bars that want them
    // (on fine screens, larger ones); one that cannot be read is reported and left out.
    void SetIcon(std::string_view resource, const std::vector<std::string>& otherSizes = {});
    // The keyboard's Tab order among `controls`, first to last.
    void SetTabOrder(std::initializer_list<QWidget*> controls);
    // Also the base the window manager counts resize steps from: at a factor that is no whole
    // number, Qt asks for steps of one window pixel in whole device pixels (3 at 2.96), and from a
    // base of nothing the window manager would round the size down to the nearest step, cutting
    // the window's last rows.
    void SetClientSize(int width, int height)
    {
        setBaseSize(width, height);
        resize(width, height);
    }
    void SetBackground(const QColor& color);

    // The whole window, title bar and frame included.
    int OuterWidth() const { return frameGeometry().width(); }
    int OuterHeight() const { return frameGeometry().height(); }

    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return m_formStyle; }
    // Qt already paints every window through an off-screen backing store; the flag is kept so
    // the setting reads as the window asks for it.
    void SetDoubleBuffered(bool on) { m_doubleBuffered = on; }
    bool DoubleBuffered() const { return m_doubleBuffered; }

    void Close() { close(); }

    TNotifyEvent OnCreate;
    TMouseMoveEvent OnMouseMove;

    // Fires OnCreate once all controls exist.
    void DoCreate();
    // Why the window could not be built; empty when it was.
    std::string CreateError() const { return m_createError; }

    void AddGraphicControl(TImage* image);
    // Topmost picture control at `pos` (client coordinates), or nullptr.
    TImage* GraphicControlAt(QPoint pos) const;
    // Whether `pos` (client coordinates) is client area that no control covers, picture or child.
    bool IsBareArea(QPoint pos) const;
    // Something in the window changed (client coordinates): a control moved or resized (old and
    // new place), a caption, colour or picture. Qt paints it once the event loop turns; a pause
    // that holds the loop (Sleep) paints it first with PaintChanged().
    void Changed(const QRect& area) { m_changed.push_back(area); }
    void PaintChanged();

    // Every finger on the window (see Fingers.h).
    detail::Fingers& TouchFingers() { return m_fingers; }
    const detail::Fingers& TouchFingers() const { return m_fingers; }

protected:
    // Records that building the window failed; the first failure is the one reported.
    void FailCreate(std::string_view why)
    {
        if (m_createError.empty()) {
            m_createError = why;
        }
    }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void NotePress(const QMouseEvent& press);
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceInDevicePixels(const QScreen& desktop);

    std::vector<QPointer<TImage>> m_graphics;
    // See Changed(); emptied whenever the window is painted, since Qt then paints every update
    // it holds. Kept as a list: a region would merge at every caption of a values toggle.
    std::vector<QRect> m_changed;
    QColor m_background;
    std::string m_createError;
    TFormStyle m_formStyle = TFormStyle::fsNormal;
    bool m_doubleBuffered = false;
    bool m_placed = false;
    // Whether the buttons now held went down over bare area: only then is the pointer the window's
    // own while they are held, wherever it goes.
    bool m_pressedOnBare = false;
    detail::Fingers m_fingers{*this};
};

} // namespace vcl
