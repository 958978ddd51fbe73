#include "vcl/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

void TCanvas::LineTo(int x, int y)
{
    const QPoint from = m_position;
    m_position = QPoint(x, y);
    DrawLine(from, m_position);
    if (OnChange) {
        OnChange();
    }
}

void TCanvas::DrawLine(QPoint from, QPoint to)
{
    if (m_image.isNull()) {
        return;
    }
    if (m_image.format() != QImage::Format_RGB32 && m_image.format() != QImage::Format_ARGB32 &&
        m_image.format() != QImage::Format_ARGB32_Premultiplied) {
        m_image.convertTo(QImage::Format_RGB32);
    }
    // Work along the longer axis ("major"), one pixel per step; the other coordinate is the exact
    // line rounded to the nearest pixel. 64 bits hold every difference of two ints.
    const std::int64_t scale = std::max(m_scale, 1);
    const std::int64_t dx = (std::int64_t{to.x()} - from.x()) * scale;
    const std::int64_t dy = (std::int64_t{to.y()} - from.y()) * scale;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t steps = std::llabs(majorDelta); // the end point is step `steps`, not drawn
    if (steps == 0) {
        return;
    }
    const std::int64_t majorStart = (xMajor ? from.x() : from.y()) * scale;
    const std::int64_t minorStart = (xMajor ? from.y() : from.x()) * scale;
    const std::int64_t majorSign = majorDelta > 0 ? 1 : -1;
    const std::int64_t minorSign = minorDelta >= 0 ? 1 : -1;
    const std::int64_t minorSpan = std::llabs(minorDelta);

    // Stamp offsets low .. high around each pixel: at scale 1 a square of the pen's width. At
    // scale s the line's own pixels come s to each pixel at scale 1 along it, but across it only
    // the first of each s is a line pixel: there the stamp reaches s - 1 further, so that the line
    // covers the s × s pixels of each pixel it covers at scale 1. Walking backwards, the line's
    // pixels are the last of each s, one pixel at scale 1 later: the stamp moves s - 1 back.
    const std::int64_t width = std::max(Pen.Width, 1);
    const std::int64_t low = -(width - 1) / 2 * scale + (majorSign < 0 ? scale - 1 : 0);
    const std::int64_t high = low + (width - 1) * scale;
    const std::int64_t lowAcross = -(width - 1) / 2 * scale;
    const std::int64_t highAcross = lowAcross + width * scale - 1;

    // Only the steps whose stamp can touch the picture along the major axis are walked, so a line
    // from far outside costs no more than one across the picture.
    const std::int64_t majorLast = (xMajor ? m_image.width() : m_image.height()) - 1;
    std::int64_t first = 0;
    std::int64_t last = steps - 1;
    if (majorSign > 0) {
        first = std::max(first, -high - majorStart);
        last = std::min(last, majorLast - low - majorStart);
    } else {
        first = std::max(first, majorStart - (majorLast - low));
        last = std::min(last, majorStart + high);
    }

    const QRgb colour = Pen.Color.ToQColor().rgb();
    for (std::int64_t i = first; i <= last; ++i) {
        // round(i * minorSpan / steps), halves towards the start; 128 bits, as the product of two
        // 33-bit spans does not fit in 64.
        const __int128 twice = static_cast<__int128>(2) * i * minorSpan + steps - 1;
        const auto offset = static_cast<std::int64_t>(twice / (static_cast<__int128>(2) * steps));
        const std::int64_t along = majorStart + majorSign * i;
        const std::int64_t across = minorStart + minorSign * offset;
        if (xMajor) {
            Stamp({along + low, along + high}, {across + lowAcross, across + highAcross}, colour);
        } else {
            Stamp({across + lowAcross, across + highAcross}, {along + low, along + high}, colour);
        }
    }
}

void TCanvas::Stamp(Span columns, Span rows, QRgb colour)
{
    const std::int64_t left = std::max<std::int64_t>(columns.first, 0);
    const std::int64_t right = std::min<std::int64_t>(columns.last, m_image.width() - 1);
    const std::int64_t top = std::max<std::int64_t>(rows.first, 0);
    const std::int64_t bottom = std::min<std::int64_t>(rows.last, m_image.height() - 1);
    if (left > right) {
        return;
    }
    for (std::int64_t row = top; row <= bottom; ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(m_image.scanLine(static_cast<int>(row)));
        std::fill(pixels + left, pixels + right + 1, colour);
    }
}

} // namespace vcl
