#pragma once

#include "vcl/Graphic.h"
#include "vcl/JpegImage.h"

#include <string_view>

namespace vcl {

// The picture built into the program at `resource` (a Qt resource path), read by its content:
// JPEG through libjpeg, anything else (the Windows bitmap) through QtGui. JPEGs decode into 8-bit
// colour with a palette on screens that show no more, into 24-bit colour elsewhere. `name` says
// which picture in messages.
LoadedPicture LoadPicture(std::string_view resource, std::string_view name);

// The colour depth pictures are decoded to for the primary screen.
PixelDepth ScreenPixelDepth();

} // namespace vcl
