#pragma once

// Small pictures made in memory for the reader tests and the fuzzing seeds, through the same
// writers the painter uses (tools/writers). No Qt, so the seed generator needs none.

#include "PictureWriters.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fixtures {

using writers::Bytes;
using writers::IconImage;
using writers::IndexFn;
using writers::JpegOptions;
using writers::PixelFn;
using writers::Rgb;

// components: 1 (grey, from the red channel of `pixel`) or 3. A fixture that cannot be encoded is
// a broken test: these stop the test program loudly.
Bytes EncodeJpeg(int width, int height, int components, const PixelFn& pixel,
                 const JpegOptions& options = {});
// A four-component (CMYK) JPEG, which our reader refuses.
Bytes EncodeCmykJpeg(int width, int height);

// Offsets of the BITMAPFILEHEADER + BITMAPINFOHEADER fields, for damaging files on purpose.
namespace bmp {
constexpr std::size_t kFileSize = 2;
constexpr std::size_t kPixelOffset = 10;
constexpr std::size_t kInfoSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;
constexpr std::size_t kPlanes = 26;
constexpr std::size_t kBitCount = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kColoursUsed = 46;
} // namespace bmp

// A 24-bit BI_RGB file; height < 0 writes top-down rows. Row padding is filled with 0xEE, not
// zeros, so a reader that takes padding for pixels shows it. infoSize 40, 108 (V4) or 124 (V5).
Bytes MakeBmp24(int width, int height, const PixelFn& pixel, std::uint32_t infoSize = 40);
// An 8-bit BI_RGB file with the given palette (biClrUsed = palette size).
Bytes MakeBmp8(int width, int height, const std::vector<Rgb>& palette, const IndexFn& index);

// Offsets inside an icon file with one entry.
namespace ico {
constexpr std::size_t kCount = 4;
constexpr std::size_t kEntryWidth = 6;
constexpr std::size_t kEntryBytes = 14;
constexpr std::size_t kEntryOffset = 18;
constexpr std::size_t kFirstImage = 22; // where the first entry's bitmap starts
// Fields of the bitmap's info header, relative to kFirstImage.
constexpr std::size_t kDibHeight = 8;
constexpr std::size_t kDibBitCount = 14;
} // namespace ico

Bytes MakeIcon(const std::vector<IconImage>& images);

// Little-endian patches for damaging a file.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value);
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value);
// The same as copies, for tables of damaged files.
Bytes Patched16(Bytes bytes, std::size_t at, std::uint16_t value);
Bytes Patched32(Bytes bytes, std::size_t at, std::uint32_t value);
// The first `size` bytes.
Bytes Shortened(Bytes bytes, std::size_t size);

// Offset of the first marker 0xFF `code` in a JPEG; kNotFound if there is none.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code);

} // namespace fixtures
