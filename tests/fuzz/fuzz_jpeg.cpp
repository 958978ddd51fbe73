// libFuzzer target: the JPEG header reader and both decode paths on arbitrary bytes. Besides
// crashes, leaks and exits it checks that the header and the decoder agree.
#include "FuzzCheck.h"
#include "vcl/JpegImage.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto header = vcl::ReadJpegHeader(bytes);
    if (header) {
        FUZZ_CHECK(header.value().width > 0 && header.value().width <= 16384);
        FUZZ_CHECK(header.value().height > 0 && header.value().height <= 16384);
        FUZZ_CHECK(header.value().components == 1 || header.value().components == 3);
    } else {
        fuzz::CheckError(header.error());
    }
    for (vcl::PixelDepth depth : {vcl::PixelDepth::TrueColour, vcl::PixelDepth::Palette8}) {
        const auto image = vcl::DecodeJpeg(bytes, depth);
        if (!image) {
            fuzz::CheckError(image.error());
            // A header that fails fails the decoder the same way.
            FUZZ_CHECK(header || image.error().code == header.error().code);
            continue;
        }
        FUZZ_CHECK(header);
        const QImage& picture = image.value();
        FUZZ_CHECK(picture.width() == header.value().width);
        FUZZ_CHECK(picture.height() == header.value().height);
        if (depth == vcl::PixelDepth::TrueColour) {
            FUZZ_CHECK(picture.format() == QImage::Format_RGB32);
            FUZZ_CHECK(qAlpha(picture.pixel(0, 0)) == 255);
        } else {
            FUZZ_CHECK(picture.format() == QImage::Format_Indexed8);
            FUZZ_CHECK(picture.colorCount() >= 1 && picture.colorCount() <= 256);
            for (int y = 0; y < picture.height(); ++y) {
                const uchar* row = picture.constScanLine(y);
                for (int x = 0; x < picture.width(); ++x) {
                    FUZZ_CHECK(row[x] < picture.colorCount());
                }
            }
        }
    }
    return 0;
}
