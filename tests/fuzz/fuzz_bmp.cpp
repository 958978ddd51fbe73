// libFuzzer target: the BMP and icon readers on arbitrary bytes (the seeds hold both kinds).
// Besides crashes, leaks and exits it checks the shape of what they return.
#include "FuzzCheck.h"
#include "vcl/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    const auto bitmap = vcl::DecodeBmp(bytes);
    if (bitmap) {
        FUZZ_CHECK(bitmap.value().format() == QImage::Format_RGB32);
        FUZZ_CHECK(!bitmap.value().isNull());
        // Every pixel came from the data: 3 bytes each, or one palette index.
        const auto pixels = static_cast<std::size_t>(bitmap.value().width()) *
                            static_cast<std::size_t>(bitmap.value().height());
        FUZZ_CHECK(pixels <= size);
    } else {
        fuzz::CheckError(bitmap.error());
    }

    const auto icon = vcl::DecodeIcon(bytes);
    if (icon) {
        FUZZ_CHECK(icon.value().format() == QImage::Format_ARGB32);
        FUZZ_CHECK(!icon.value().isNull());
        const auto pixels = static_cast<std::size_t>(icon.value().width()) *
                            static_cast<std::size_t>(icon.value().height());
        FUZZ_CHECK(pixels <= size);
        // Each pixel is fully opaque or fully transparent: the mask has one bit.
        for (int y = 0; y < icon.value().height(); ++y) {
            for (int x = 0; x < icon.value().width(); ++x) {
                const int alpha = qAlpha(icon.value().pixel(x, y));
                FUZZ_CHECK(alpha == 0 || alpha == 255);
            }
        }
    } else {
        fuzz::CheckError(icon.error());
    }
    return 0;
}
