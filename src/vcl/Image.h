#pragma once

#include "vcl/Canvas.h"
#include "vcl/Graphic.h"
#include "vcl/Text.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <future>
#include <memory>
#include <string_view>

class QPainter;

namespace vcl {

class TForm;

// A picture control. It has no window of its own: the form paints it on its own surface, beneath
// every child control, in creation order.
class TImage : public QObject {
public:
    explicit TImage(TForm* owner);
    ~TImage() override;
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    void SetName(std::string_view name) { setObjectName(ToQString(name)); }

    int Left() const { return m_bounds.left(); }
    int Top() const { return m_bounds.top(); }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return m_bounds; }

    // Stretch: the picture fills the control. Otherwise it is drawn at its own size at the top
    // left, clipped to the control.
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);
    // AutoSize: the control takes the picture's size whenever a picture is set.
    void SetAutoSize(bool autoSize);

    QString Hint() const { return m_hint; }
    void SetHint(std::string_view hint) { m_hint = ToQString(hint); }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }

    void SetPicture(std::unique_ptr<TGraphic> picture);
    TGraphic* Picture()
    {
        Settle();
        return m_picture.get();
    }
    // The canvas of the picture's pixels; a picture that is not yet a bitmap becomes one.
    TCanvas& Canvas();

    // Draws the picture; the scaled pixels are made once and reused until the size or the
    // pixels change.
    void Paint(QPainter& painter);
    // Starts making what Paint() will draw at device pixel ratio `ratio` on a worker thread, so
    // that a window about to be shown need not decode and scale while it waits for its first
    // paint. Whatever touches the picture meanwhile waits for the worker first.
    void Prepare(qreal ratio);
    // Whether Paint() fills the whole control (a picture that cannot be decoded fills nothing).
    bool CoversBounds();
    // What Paint() last drew, at the control's size in device pixels (null before the first
    // paint).
    const QImage& ScaledPixels() const { return m_scaled; }

private:
    void Invalidate(const QRect& area);
    void ApplyAutoSize();
    // Waits for a Prepare() still at work and keeps what it made.
    void Settle();
    // Window pixels the picture covers.
    QSize ShownSize() const;

    TForm* m_owner;
    QRect m_bounds;
    bool m_stretch = false;
    bool m_autoSize = false;
    bool m_showHint = false;
    QString m_hint;
    std::unique_ptr<TGraphic> m_picture;
    QImage m_scaled;
    std::uint64_t m_scaledVersion = 0;
    std::future<QImage> m_preparing;
};

} // namespace vcl
