/*
 * The header is read first and its size checked before any pixel buffer is allocated; libpng then
 * writes the rows straight into a QImage. On every failure the png_image is freed before
 * returning.
 */
#include "vcl/PngImage.h"

#include "vcl/PictureError.h"

#include <png.h>
#include <string>

namespace vcl {

Expected<QImage> DecodePng(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return PictureError{PictureErrorCode::Empty, "no data"};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The message is copied before png_image_free, while the struct is still valid.
    if (png_image_begin_read_from_memory(&image, data.data(), data.size()) == 0) {
        const std::string why = image.message;
        png_image_free(&image);
        return PictureError{PictureErrorCode::WrongFormat, "not a readable PNG: " + why};
    }
    // A side of 16384 passes; 16385 is refused before the QImage is allocated.
    if (image.width > MaxPictureSide || image.height > MaxPictureSide) {
        png_image_free(&image);
        return PictureError{PictureErrorCode::Unsupported, std::to_string(image.width) + " x " +
                                                               std::to_string(image.height) +
                                                               " pixels " + TooLargeMessage};
    }
    // BGRA in memory is QImage's ARGB32 on a little-endian machine, and ARGB on a big-endian one.
    image.format =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage pixels(static_cast<int>(image.width), static_cast<int>(image.height),
                  QImage::Format_ARGB32);
    // isNull catches a failed allocation; the row stride is passed so libpng keeps to QImage's row
    // padding.
    if (pixels.isNull() ||
        png_image_finish_read(&image, nullptr, pixels.bits(),
                              static_cast<png_int_32>(pixels.bytesPerLine()), nullptr) == 0) {
        const std::string why = image.message;
        png_image_free(&image);
        return PictureError{PictureErrorCode::Corrupt, "cannot decode the PNG: " + why};
    }
    return pixels;
}

} // namespace vcl
