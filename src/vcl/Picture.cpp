#include "vcl/Picture.h"

#include "vcl/Bitmap.h"
#include "vcl/ReportError.h"
#include "vcl/Resource.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <string>

namespace vcl {

namespace {

// ":/wall.jpg" at scale 2 is ":/wall@2x.jpg".
std::string scaledResource(std::string_view resource, int scale)
{
    std::string path(resource);
    if (scale > 1) {
        const std::size_t slash = path.rfind('/');
        std::size_t dot = path.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            dot = path.size();
        }
        // Appended piece by piece: GCC 12 at -O3 warns falsely of overlapping copies in
        // "@" + std::to_string(scale) (GCC bug 105329).
        std::string suffix(1, '@');
        suffix.append(std::to_string(scale)).push_back('x');
        path.insert(dot, suffix);
    }
    return path;
}

LoadedPicture decode(QByteArray data, std::string_view name)
{
    if (data.startsWith("\xFF\xD8")) {
        return LoadJpeg(std::move(data), name, ScreenPixelDepth());
    }
    return LoadBmp(data, name);
}

} // namespace

PixelDepth ScreenPixelDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? PixelDepth::Palette8 : PixelDepth::TrueColour;
}

int ScreenPictureScale(int most)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // A ratio a hair above a whole number (1.0000001 from 96 × 1.0 / 96) is that number.
    const int scale = static_cast<int>(std::ceil(ratio - 1e-6));
    return std::clamp(scale, 1, std::max(most, 1));
}

LoadedPicture LoadPicture(std::string_view resource, std::string_view name, int scale)
{
    if (scale > 1) {
        QByteArray data = LoadResource(scaledResource(resource, scale));
        if (!data.isEmpty()) {
            LoadedPicture finer = decode(std::move(data), name);
            if (finer.picture && finer.picture->PixelSize().width() % scale == 0 &&
                finer.picture->PixelSize().height() % scale == 0) {
                finer.picture->SetScale(scale);
                return finer;
            }
            // A finer picture that cannot be read, or whose size is no multiple of its scale,
            // would show wrong: the plain one is shown instead, and the reason told.
            ReportError(finer.picture
                            ? "picture " + std::string(name) + " at scale " +
                                  std::to_string(scale) + ": its size is no multiple of the scale"
                            : finer.error);
        }
    }
    QByteArray data = LoadResource(resource);
    if (data.isEmpty()) {
        return {nullptr, "cannot read picture " + std::string(name) + ": " + std::string(resource) +
                             " is not built into the program"};
    }
    return decode(std::move(data), name);
}

} // namespace vcl
