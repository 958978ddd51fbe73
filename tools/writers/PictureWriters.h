#pragma once

// Writers of the picture files the program reads: Windows bitmaps (24 bits, or 8 bits with a
// palette), Windows icons (8-bit palette entries with their AND masks) and JPEGs through libjpeg's
// own compressor; and of the PNG icons a desktop shows, through libpng. Plain C++, libjpeg and
// libpng, no Qt: the program that paints the pictures and the test fixtures both write through
// these, and two runs with the same input give the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace writers {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using PixelFn = std::function<Rgb(int x, int y)>;
using IndexFn = std::function<std::uint8_t(int x, int y)>;

struct BmpOptions {
    // 40 (BITMAPINFOHEADER), 108 (V4) or 124 (V5); the fields beyond the first 40 bytes are zero.
    std::uint32_t infoSize = 40;
    // What fills each row up to its 4-byte boundary.
    std::uint8_t padding = 0;
    std::uint32_t pixelsPerMetre = 3780; // 96 dpi
};

// A 24-bit uncompressed (BI_RGB) file; a negative height writes the rows top-down.
Bytes WriteBmp24(int width, int height, const PixelFn& pixel, const BmpOptions& options = {});
// An 8-bit uncompressed file with `palette` (biClrUsed is its size).
Bytes WriteBmp8(int width, int height, const std::vector<Rgb>& palette, const IndexFn& index,
                const BmpOptions& options = {});

// One entry of an icon file: an 8-bit palette bitmap with its AND mask.
struct IconImage {
    int width = 32;
    int height = 32;
    std::vector<Rgb> palette; // at most 256 entries
    IndexFn index;
    std::function<bool(int x, int y)> transparent; // true: the screen shows through
};

// The entries in the order given; the padding option fills the rows of both bitmaps.
Bytes WriteIcon(const std::vector<IconImage>& images, const BmpOptions& options = {});

struct JpegOptions {
    int quality = 95; // 1..100
    bool progressive = false;
    bool arithmetic = false;     // arithmetic instead of Huffman coding
    int restartRows = 0;         // a restart marker every this many MCU rows; 0: none
    bool fullChroma = false;     // colour at full resolution instead of halved both ways
    bool optimizeCoding = false; // Huffman tables made for the picture: smaller, still baseline
    int dotsPerInch = 0;         // written into the JFIF header; 0: libjpeg's default (none)
};

// The JPEG of `pixels`, interleaved rows of `components` bytes a pixel: 1 (grey), 3 (RGB) or
// 4 (CMYK). Returns false and libjpeg's message in `error` when libjpeg refuses.
bool WriteJpeg(int width, int height, int components, const std::vector<std::uint8_t>& pixels,
               const JpegOptions& options, Bytes& out, std::string& error);
// The same from a pixel function: 1 component takes the red channel, 3 all three.
bool WriteJpeg(int width, int height, int components, const PixelFn& pixel,
               const JpegOptions& options, Bytes& out, std::string& error);

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0; // 0: fully transparent, 255: opaque; the colour is not premultiplied
    bool operator==(const Rgba&) const = default;
};

using RgbaFn = std::function<Rgba(int x, int y)>;

// An 8-bit RGBA PNG, non-interlaced, with no time or text chunks, so that the bytes depend on the
// pixels alone (and on libpng's and zlib's compressor, fixed per distribution release). Returns
// false and libpng's message in `error` when libpng refuses.
bool WritePng(int width, int height, const RgbaFn& pixel, Bytes& out, std::string& error);

} // namespace writers
