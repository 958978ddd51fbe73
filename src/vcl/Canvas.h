#pragma once

#include "vcl/Color.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>

namespace vcl {

struct TPen {
    // A fixed colour; a scheme colour draws as the application's scheme has it.
    TColor Color = clBlack;
    // Side of the square stamped at every pixel of a line, in pixels; below 1 draws as 1.
    int Width = 1;
};

// Draws lines into a picture it does not own, pixel by pixel and without anti-aliasing, so that
// the same calls always give the same pixels. The picture must outlive the canvas. Pictures that
// are not 32-bit RGB are converted to QImage::Format_RGB32 on the first line drawn.
//
// Coordinates and pen widths are in the picture's pixels at scale 1. A picture painted at scale s
// (s × s pixels for each of those) gets the same line s times as wide at s times the
// coordinates: it covers the same part of the picture, with edges as sharp as its pixels allow.
class TCanvas {
public:
    explicit TCanvas(QImage& image, int scale = 1) : m_image(image), m_scale(scale) {}
    void SetScale(int scale) { m_scale = scale; }

    TPen Pen;
    // Called after every LineTo, so that whoever shows the picture can drop a scaled copy of it.
    std::function<void()> OnChange;

    // Sets the current position; draws nothing.
    void MoveTo(int x, int y) { m_position = QPoint(x, y); }
    // Draws from the current position to (x, y), leaving out (x, y) itself, then makes (x, y) the
    // current position: consecutive lines meet without painting their shared corner twice. The
    // pixels are those of a Bresenham line (ties rounded towards the start), each stamped with a
    // Pen.Width square centred on it (for width 3: offsets -1 to +1) and clipped to the picture.
    void LineTo(int x, int y);

    QPoint PenPos() const { return m_position; }

private:
    void DrawLine(QPoint from, QPoint to);
    struct Span {
        std::int64_t first;
        std::int64_t last; // inclusive
    };
    void Stamp(Span columns, Span rows, QRgb colour);

    QImage& m_image;
    int m_scale;
    QPoint m_position;
};

} // namespace vcl
