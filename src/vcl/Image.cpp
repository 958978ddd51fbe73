#include "vcl/Image.h"

#include "vcl/Bitmap.h"
#include "vcl/Form.h"

#include <QPainter>

namespace vcl {

namespace {

// `pixels`, made with `scale` pixels a side for each window pixel, as shown `shown` window pixels
// large at `ratio` device pixels to a window pixel. A picture made for this ratio is enlarged
// nearest-neighbour (each device pixel takes the nearest picture pixel, no smoothing): lines drawn
// into it stay crisp. One made for another ratio (a fractional one takes the next finer picture,
// one below 1 the plain picture) is first stretched so, as the screen it was made for shows it,
// and then resampled smoothly to this screen's pixels: the same picture, only finer or coarser,
// where resampling the picture itself would blur what it stretches and dropping whole rows would
// break the lines drawn into it.
QImage shownPixels(const QImage& pixels, int scale, QSize shown, qreal ratio)
{
    const QSize target = (QSizeF(shown) * ratio).toSize();
    if (target == pixels.size() && pixels.devicePixelRatio() == ratio) {
        return pixels;
    }
    const QSize asMade = shown * scale;
    QImage made;
    if (qFuzzyCompare(ratio, qreal(scale))) {
        made = pixels.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else if (asMade == pixels.size()) {
        made = pixels.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        made = pixels.scaled(asMade, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                   .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    made.setDevicePixelRatio(ratio);
    return made;
}

} // namespace

TImage::TImage(TForm* owner) : QObject(owner), m_owner(owner)
{
    owner->AddGraphicControl(this);
}

// The worker reads the picture: it must be done before the picture goes.
TImage::~TImage()
{
    Settle();
}

void TImage::SetBounds(int left, int top, int width, int height)
{
    const QRect bounds(left, top, width, height);
    if (bounds == m_bounds) {
        return;
    }
    const QRect old = m_bounds;
    m_bounds = bounds;
    Invalidate(old | bounds);
}

void TImage::SetStretch(bool stretch)
{
    Settle();
    m_stretch = stretch;
    m_scaled = {};
    Invalidate(m_bounds);
}

void TImage::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    ApplyAutoSize();
}

void TImage::SetPicture(std::unique_ptr<TGraphic> picture)
{
    Settle();
    m_picture = std::move(picture);
    m_scaled = {};
    if (m_picture) {
        m_picture->OnChange = [this] { Invalidate(m_bounds); };
    }
    ApplyAutoSize();
    Invalidate(m_bounds);
}

TCanvas& TImage::Canvas()
{
    Settle();
    auto* bitmap = dynamic_cast<TBitmap*>(m_picture.get());
    if (!bitmap) {
        QImage pixels = m_picture ? m_picture->Pixels() : QImage();
        if (pixels.isNull()) {
            pixels = QImage(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_RGB32);
            pixels.fill(Qt::white);
        }
        const int scale = m_picture ? m_picture->Scale() : 1;
        auto owned = std::make_unique<TBitmap>(std::move(pixels), scale);
        bitmap = owned.get();
        SetPicture(std::move(owned));
    }
    return bitmap->Canvas();
}

void TImage::Prepare(qreal ratio)
{
    if (!m_picture || m_bounds.isEmpty() || m_preparing.valid()) {
        return;
    }
    TGraphic* picture = m_picture.get();
    const QSize shown = ShownSize();
    m_preparing = std::async(std::launch::async, [picture, shown, ratio] {
        const QImage& pixels = picture->Pixels();
        return pixels.isNull() ? QImage() : shownPixels(pixels, picture->Scale(), shown, ratio);
    });
}

void TImage::Settle()
{
    if (m_preparing.valid()) {
        QImage made = m_preparing.get();
        if (!made.isNull()) {
            m_scaled = std::move(made);
            m_scaledVersion = m_picture->Version();
        }
    }
}

QSize TImage::ShownSize() const
{
    return m_stretch ? m_bounds.size() : m_picture->Size();
}

void TImage::Paint(QPainter& painter)
{
    Settle();
    if (!m_picture || m_bounds.isEmpty()) {
        return;
    }
    const QImage& pixels = m_picture->Pixels();
    if (pixels.isNull()) {
        return;
    }
    // Made for the device's pixels: on a fine screen (device pixel ratio above 1) a picture painted
    // that much finer is drawn pixel for pixel, as a plain one is on a plain screen.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QSize target = (QSizeF(ShownSize()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != target || m_scaled.devicePixelRatio() != ratio ||
        m_scaledVersion != m_picture->Version()) {
        m_scaled = shownPixels(pixels, m_picture->Scale(), ShownSize(), ratio);
        m_scaledVersion = m_picture->Version();
    }
    painter.save();
    painter.setClipRect(m_bounds, Qt::IntersectClip);
    painter.drawImage(m_bounds.topLeft(), m_scaled);
    painter.restore();
}

bool TImage::CoversBounds()
{
    Settle();
    if (!m_picture || m_picture->Pixels().isNull()) {
        return false;
    }
    const QSize size = m_picture->Size();
    return m_stretch || (size.width() >= Width() && size.height() >= Height());
}

void TImage::Invalidate(const QRect& area)
{
    if (!area.isEmpty()) {
        m_owner->update(area);
        m_owner->Changed(area);
    }
}

void TImage::ApplyAutoSize()
{
    if (m_autoSize && m_picture) {
        const QSize size = m_picture->Size();
        SetBounds(Left(), Top(), size.width(), size.height());
    }
}

} // namespace vcl
