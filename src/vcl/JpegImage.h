#pragma once

#include "vcl/Expected.h"
#include "vcl/Graphic.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vcl {

// Pixel size of the picture and its colour components: 1 for grey, 3 for colour.
struct JpegHeader {
    int width;
    int height;
    int components;
};

// Reads only the header (up to the first scan). A header that reads back as a value describes a
// picture DecodeJpeg can decode: grey or colour (YCbCr/RGB), at most 16384 pixels a side and at
// most 256 MiB as 32-bit pixels. Damaged pixel data shows only when decoding.
Expected<JpegHeader> ReadJpegHeader(std::span<const std::uint8_t> data);

// TrueColour: a QImage::Format_RGB32 picture. Palette8: a QImage::Format_Indexed8 picture whose
// colour table holds libjpeg's own choice of at most 256 colours (for screens with a palette).
enum class PixelDepth { TrueColour, Palette8 };

// Decodes the whole picture at full size. Data that ends early is a Truncated error, data that
// decodes only with libjpeg's "corrupt data" warnings a Corrupt error: a picture is either all
// there or not there at all.
Expected<QImage> DecodeJpeg(std::span<const std::uint8_t> data, PixelDepth depth);

// A JPEG picture: the header is read when it is loaded, the pixels are decoded when the picture is
// first drawn. Decoding failures are reported on stderr once, and the picture then shows nothing.
class TJPEGImage final : public TGraphic {
public:
    TJPEGImage(QByteArray data, JpegHeader header, std::string name, PixelDepth depth);
    QSize PixelSize() const override { return {m_header.width, m_header.height}; }
    const QImage& Pixels() override;

private:
    QByteArray m_data;
    JpegHeader m_header;
    std::string m_name;
    PixelDepth m_depth;
    QImage m_pixels;
    bool m_decodeTried = false;
};

// A JPEG's header is read now, its pixels when first drawn. `name` says which picture in messages.
LoadedPicture LoadJpeg(QByteArray data, std::string_view name, PixelDepth depth);

} // namespace vcl
