/*
 * Builds small test pictures in memory by handing pixel callbacks or fixed pixel buffers to the
 * writers, and offers little-endian byte patches, truncation and a marker search for damaging or
 * inspecting the results. JPEG encoding goes through OrAbort, which ends the program when the
 * writer fails instead of handing back an empty buffer. BMP and icon files get their options from
 * Padded, so every padding byte is 0xEE. Patched16, Patched32 and Shortened take their buffer by
 * value and return the changed copy, leaving the caller's bytes as they were.
 */
#include "PictureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fixtures {
namespace {

// Row padding is filled with 0xEE, not zeros, so a reader that takes padding for pixels shows it.
writers::BmpOptions Padded(std::uint32_t infoSize = 40)
{
    writers::BmpOptions options;
    options.infoSize = infoSize;
    options.padding = 0xEE;
    return options;
}

// Prints the writer's message and aborts when ok is false; otherwise hands the encoded bytes on
// unchanged.
Bytes OrAbort(bool ok, Bytes bytes, const std::string& error)
{
    if (!ok) {
        std::fprintf(stderr, "fixture JPEG encoder failed: %s\n", error.c_str());
        std::abort();
    }
    return bytes;
}

} // namespace

Bytes EncodeJpeg(int width, int height, int components, const PixelFn& pixel,
                 const JpegOptions& options)
{
    Bytes out;
    std::string error;
    const bool ok = writers::WriteJpeg(width, height, components, pixel, options, out, error);
    return OrAbort(ok, std::move(out), error);
}

Bytes EncodeCmykJpeg(int width, int height)
{
    // Every sample is 128 in all four channels; the size is computed in size_t so width × height ×
    // 4 cannot overflow int, e.g. 2 × 3 gives 24 bytes.
    const std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 128);
    Bytes out;
    std::string error;
    const bool ok = writers::WriteJpeg(width, height, 4, pixels, {}, out, error);
    return OrAbort(ok, std::move(out), error);
}

Bytes MakeBmp24(int width, int height, const PixelFn& pixel, std::uint32_t infoSize)
{
    return writers::WriteBmp24(width, height, pixel, Padded(infoSize));
}

Bytes MakeBmp8(int width, int height, const std::vector<Rgb>& palette, const IndexFn& index)
{
    return writers::WriteBmp8(width, height, palette, index, Padded());
}

Bytes MakeIcon(const std::vector<IconImage>& images)
{
    return writers::WriteIcon(images, Padded());
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    // Low byte first: 0x1234 at offset 0 writes 0x34 then 0x12; at() throws std::out_of_range past
    // the end instead of writing beyond the buffer.
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    // Two 16-bit halves, low half first, so 0x11223344 lands as 44 33 22 11.
    Put16(bytes, at, static_cast<std::uint16_t>(value));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

Bytes Patched16(Bytes bytes, std::size_t at, std::uint16_t value)
{
    Put16(bytes, at, value);
    return bytes;
}

Bytes Patched32(Bytes bytes, std::size_t at, std::uint32_t value)
{
    Put32(bytes, at, value);
    return bytes;
}

Bytes Shortened(Bytes bytes, std::size_t size)
{
    // resize also lengthens: a size beyond the end appends zero bytes.
    bytes.resize(size);
    return bytes;
}

std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code)
{
    // Testing i + 1 < size keeps both reads in range and makes an empty or one-byte buffer return
    // kNotFound without unsigned underflow.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == code) {
            return i;
        }
    }
    return kNotFound;
}

} // namespace fixtures
