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
class TCanvas {
public:
    explicit TCanvas(QImage& image) : m_image(image) {}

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
    void Stamp(std::int64_t x, std::int64_t y, std::int64_t low, std::int64_t high, QRgb colour);

    QImage& m_image;
    QPoint m_position;
};

} // namespace vcl
