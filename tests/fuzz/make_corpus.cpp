// Writes the fuzzing seeds: small valid pictures of every kind the readers know, and a few
// damaged ones, so that the fuzzers start deep inside the formats instead of at "not a JPEG".
// Usage: make_fuzz_corpus DIR  (writes DIR/jpeg/* and DIR/bmp/*)
#include "PictureFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using fixtures::Bytes;
using fixtures::Rgb;

namespace {

Rgb Gradient(int x, int y)
{
    // For the seed sizes used below (x below 24, y below 32) no channel wraps. For example, x = 23
    // gives red 184, and x ^ y is at most 31, giving blue 252.
    return {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
            static_cast<std::uint8_t>(128 + (x ^ y) * 4)};
}

std::uint8_t Stripes(int x, int y)
{
    // The result is always 0 to 3, so it always indexes one of kPalette's four entries.
    return static_cast<std::uint8_t>((x / 3 + y) % 4);
}

const std::vector<Rgb> kPalette = {{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 30, 200}};

fixtures::IconImage Icon(int size)
{
    fixtures::IconImage image;
    image.width = size;
    image.height = size;
    image.palette = kPalette;
    image.index = Stripes;
    // The transparent pixels form the upper-left triangle where x + y < size / 2; for example, at
    // size 16 that is x + y below 8.
    image.transparent = [size](int x, int y) { return x + y < size / 2; };
    return image;
}

Bytes Cut(Bytes bytes, std::size_t size)
{
    // Shrinking through resize drops the tail, which turns a valid seed into a truncated one.
    bytes.resize(size);
    return bytes;
}

void Write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so it also catches a file that could not be
    // opened.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto jpeg = root / "jpeg";
    const auto bmp = root / "bmp";
    std::filesystem::create_directories(jpeg);
    std::filesystem::create_directories(bmp);

    const Bytes colour = fixtures::EncodeJpeg(24, 16, 3, Gradient, {.quality = 80});
    Write(jpeg / "colour.jpg", colour);
    Write(jpeg / "grey.jpg", fixtures::EncodeJpeg(16, 8, 1, Gradient, {.quality = 80}));
    Write(jpeg / "progressive.jpg",
          fixtures::EncodeJpeg(24, 16, 3, Gradient, {.progressive = true, .quality = 80}));
    Write(jpeg / "arithmetic.jpg",
          fixtures::EncodeJpeg(16, 16, 3, Gradient, {.quality = 80, .arithmetic = true}));
    Write(jpeg / "restarts.jpg",
          fixtures::EncodeJpeg(16, 32, 3, Gradient,
                               {.quality = 80, .restartRows = 1, .fullChroma = true}));
    Write(jpeg / "cmyk.jpg", fixtures::EncodeCmykJpeg(8, 8));
    // Keeping only 60 bytes stops the file inside its tables, while dropping the last 40 bytes
    // stops it inside the scan.
    Write(jpeg / "cut-in-tables.jpg", Cut(colour, 60));
    Write(jpeg / "cut-in-scan.jpg", Cut(colour, colour.size() - 40));

    Write(bmp / "24-bottom-up.bmp", fixtures::MakeBmp24(5, 3, Gradient));
    // The negative height asks for a file whose rows run top-down.
    Write(bmp / "24-top-down.bmp", fixtures::MakeBmp24(3, -2, Gradient));
    // The extra argument is the info-header size, 124 bytes here as in a V5 header.
    Write(bmp / "24-v5-header.bmp", fixtures::MakeBmp24(2, 2, Gradient, 124));
    Write(bmp / "8-palette.bmp", fixtures::MakeBmp8(7, 3, kPalette, Stripes));
    // This cut keeps only 80 bytes of the 8-bit file, so the file ends early.
    Write(bmp / "8-cut.bmp", Cut(fixtures::MakeBmp8(7, 3, kPalette, Stripes), 80));
    Write(bmp / "icon-16.ico", fixtures::MakeIcon({Icon(16)}));
    Write(bmp / "icon-8-and-32.ico", fixtures::MakeIcon({Icon(8), Icon(32)}));
    return 0;
}
