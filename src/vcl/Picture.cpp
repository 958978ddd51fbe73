#include "vcl/Picture.h"

#include "vcl/Bitmap.h"
#include "vcl/Resource.h"

#include <QGuiApplication>
#include <QScreen>
#include <string>

namespace vcl {

PixelDepth ScreenPixelDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? PixelDepth::Palette8 : PixelDepth::TrueColour;
}

LoadedPicture LoadPicture(std::string_view resource, std::string_view name)
{
    QByteArray data = LoadResource(resource);
    if (data.isEmpty()) {
        return {nullptr, "cannot read picture " + std::string(name) + ": " + std::string(resource) +
                             " is not built into the program"};
    }
    if (data.startsWith("\xFF\xD8")) {
        return LoadJpeg(std::move(data), name, ScreenPixelDepth());
    }
    return LoadBmp(data, name);
}

} // namespace vcl
