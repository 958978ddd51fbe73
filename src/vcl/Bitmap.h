#pragma once

#include "vcl/Canvas.h"
#include "vcl/Expected.h"
#include "vcl/Graphic.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vcl {

// Pixels held in memory, always as QImage::Format_RGB32, with a canvas to draw on them.
class TBitmap final : public TGraphic {
public:
    explicit TBitmap(const QImage& pixels, int scale = 1);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    QSize PixelSize() const override { return m_pixels.size(); }
    void SetScale(int scale) override;
    const QImage& Pixels() override { return m_pixels; }
    TCanvas& Canvas() { return *m_canvas; }

private:
    QImage m_pixels;
    std::unique_ptr<TCanvas> m_canvas;
};

// A Windows bitmap file: BITMAPFILEHEADER and a BITMAPINFOHEADER (or one of its larger successors,
// V2 to V5), uncompressed (BI_RGB), 24 bits per pixel or 8 bits with a palette, rows bottom-up or
// top-down. The result is always QImage::Format_RGB32, so a canvas can draw on any bitmap we load.
// Data shorter than the file's own size field says is Truncated; fields that contradict each other
// or the data are Corrupt; valid encodings we do not read (RLE, bit fields, 1/4/16/32 bits) are
// Unsupported. Sizes are limited to 16384 pixels a side and 256 MiB of pixels.
Expected<QImage> DecodeBmp(std::span<const std::uint8_t> data);

// A Windows .ico file: takes the first 32 x 32 entry of the directory, or the first entry when
// there is none. Its bitmap (8 bits with a palette, or 24 bits) is drawn where the 1-bit AND mask
// is clear and left fully transparent where it is set. The result is QImage::Format_ARGB32.
// PNG-compressed entries are Unsupported. Read here, rather than by Qt, so that no image-format
// plugin is loaded for the window icon.
Expected<QImage> DecodeIcon(std::span<const std::uint8_t> data);

// A Windows bitmap is decoded now: it is small, and drawing on it needs the pixels. `name` says
// which picture in a failure's message.
LoadedPicture LoadBmp(const QByteArray& data, std::string_view name);

} // namespace vcl
