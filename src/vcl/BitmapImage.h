#pragma once

#include "vcl/Expected.h"

#include <QImage>
#include <cstdint>
#include <span>

namespace vcl {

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

} // namespace vcl
