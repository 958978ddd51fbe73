#pragma once

#include "vcl/Expected.h"

#include <QImage>
#include <cstdint>
#include <span>

namespace vcl {

// A PNG file, decoded by libpng into QImage::Format_ARGB32 (straight alpha). Read here, rather than
// by Qt, for the same reason as the window icon: Qt's image reader first looks through its
// image-format plugins, and the window's start should not pay for that. Sizes are limited as for
// every picture we read.
Expected<QImage> DecodePng(std::span<const std::uint8_t> data);

} // namespace vcl
