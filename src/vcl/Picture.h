#pragma once

#include "vcl/Graphic.h"
#include "vcl/JpegImage.h"

#include <string_view>

namespace vcl {

// The picture built into the program at `resource` (a Qt resource path), read by its content:
// JPEG through libjpeg, anything else (the Windows bitmap) through QtGui. JPEGs decode into 8-bit
// colour with a palette on screens that show no more, into 24-bit colour elsewhere. `name` says
// which picture in messages.
//
// With a `scale` above 1 the picture painted with that many pixels a side for each of the plain
// one's is taken where the program has it ("name@2x.ext" beside "name.ext"); its Size() stays that
// of the plain picture. Where the program has none, the plain picture is taken.
LoadedPicture LoadPicture(std::string_view resource, std::string_view name, int scale = 1);

// The colour depth pictures are decoded to for the primary screen.
PixelDepth ScreenPixelDepth();

// How many pictures' pixels a side a window pixel on the primary screen wants, up to `most`: its
// device pixel ratio, rounded up (a fractional ratio shows the next finer picture, scaled down).
int ScreenPictureScale(int most);

} // namespace vcl
