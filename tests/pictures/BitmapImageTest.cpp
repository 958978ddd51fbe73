/*
 * Tests DecodeBmp on valid 24- and 8-bit files built by the fixtures, comparing every pixel with
 * the function that made it. It also adds this reader's damaged files to the shared BadInput
 * table, which BadInputTest.cpp runs. Most damaged files start from Valid24 or Valid8 and either
 * shorten them or patch one header field at an offset taken from fixtures::bmp.
 */
#include "BadInput.h"
#include "PictureFixtures.h"
#include "PrintErrorCode.h"
#include "vcl/Bitmap.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using badinput::BadCase;
using badinput::BadInput;
using badinput::Reader;
using fixtures::Bytes;
using fixtures::Patched16;
using fixtures::Patched32;
using fixtures::Rgb;
using fixtures::Shortened;
using vcl::PictureErrorCode;

namespace {

// A different colour for every pixel, so a swapped row, a shifted column or a swapped channel
// shows.
Rgb Distinct(int x, int y)
{
    // Red depends only on x and green only on y, so any two different positions differ in colour.
    // For the sizes used here (x up to 6, y up to 5) no channel wraps.
    return {static_cast<std::uint8_t>(10 + 20 * x), static_cast<std::uint8_t>(5 + 40 * y),
            static_cast<std::uint8_t>(200 - 7 * x - 3 * y)};
}

const std::vector<Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {250, 240, 10}};

std::uint8_t PaletteIndex(int x, int y)
{
    // The index is always 0 to 3, inside the four-entry palette.
    return static_cast<std::uint8_t>((x + 2 * y) % 4);
}

struct ValidCase {
    const char* name;
    std::function<Bytes()> file;
    int width;
    int height; // rows, always positive
    std::function<Rgb(int, int)> expected;
};

void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << c.name;
}

class BmpValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(BmpValid, DecodesEveryPixel)
{
    const ValidCase& c = GetParam();
    const auto decoded = vcl::DecodeBmp(c.file());
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QImage& image = decoded.value();
    // Eight-bit palette files must come back as RGB32 too, with the palette already resolved into
    // colours.
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // Top-down files are built with a negative height, but the decoded image must report it as
    // positive.
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const Rgb want = c.expected(x, y);
            ASSERT_EQ(image.pixel(x, y), qRgb(want.r, want.g, want.b)) << "at " << x << "," << y;
        }
    }
}

Rgb FromPalette(int x, int y)
{
    return kPalette[PaletteIndex(x, y)];
}

// Negative heights passed to the fixture builders make top-down files, and the expected height is
// given as positive. The extra arguments 108 and 124 are the info-header sizes of V4 and V5
// headers.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpValid,
    ::testing::Values(
        // Widths 5 and 7 need 1 and 3 bytes of padding per row at 24 bits; 5 needs 3 at 8 bits.
        ValidCase{"BottomUp24", [] { return fixtures::MakeBmp24(5, 3, Distinct); }, 5, 3, Distinct},
        ValidCase{"TopDown24", [] { return fixtures::MakeBmp24(7, -4, Distinct); }, 7, 4, Distinct},
        ValidCase{"OnePixelWide24", [] { return fixtures::MakeBmp24(1, 6, Distinct); }, 1, 6,
                  Distinct},
        ValidCase{"V4Header24", [] { return fixtures::MakeBmp24(3, 2, Distinct, 108); }, 3, 2,
                  Distinct},
        ValidCase{"V5Header24", [] { return fixtures::MakeBmp24(6, 5, Distinct, 124); }, 6, 5,
                  Distinct},
        ValidCase{"BottomUp8", [] { return fixtures::MakeBmp8(5, 3, kPalette, PaletteIndex); }, 5,
                  3, FromPalette},
        ValidCase{"TopDown8", [] { return fixtures::MakeBmp8(9, -2, kPalette, PaletteIndex); }, 9,
                  2, FromPalette}),
    [](const auto& info) { return std::string(info.param.name); });

Bytes Valid24()
{
    return fixtures::MakeBmp24(5, 3, Distinct);
}

Bytes Valid8()
{
    return fixtures::MakeBmp8(5, 3, kPalette, PaletteIndex);
}

// Four palette entries, but the last column uses entry 9.
Bytes WithIndexPastPalette()
{
    // The picture is three columns wide, so x == 2 is the last column and gets index 9, past the
    // four entries.
    return fixtures::MakeBmp8(3, 2, kPalette,
                              [](int x, int) { return static_cast<std::uint8_t>(x == 2 ? 9 : 0); });
}

using namespace fixtures::bmp;

// Each row builds its bytes lazily, when the test runs. CutInPalette keeps the 14-byte file
// header, the 40-byte info header and 6 palette bytes, which is one and a half entries of four
// bytes. The two negative-height rows differ in outcome: a most-negative height is refused as
// corrupt, while -100000 reads as a top-down height that is too large.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BadInput,
    ::testing::Values(
        BadCase{"ZeroBytes", Reader::Bmp, [] { return Bytes{}; }, PictureErrorCode::Empty, "empty"},
        BadCase{"Garbage", Reader::Bmp, [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; },
                PictureErrorCode::WrongFormat, "not a BMP"},
        BadCase{"JpegGivenAsBmp", Reader::Bmp,
                [] { return fixtures::EncodeJpeg(8, 8, 3, Distinct); },
                PictureErrorCode::WrongFormat, "not a BMP"},
        BadCase{"CutInFileHeader", Reader::Bmp, [] { return Shortened(Valid24(), 9); },
                PictureErrorCode::Truncated, "file header"},
        BadCase{"CutInInfoHeader", Reader::Bmp, [] { return Shortened(Valid24(), 30); },
                PictureErrorCode::Truncated, "info header"},
        BadCase{"CutInPalette", Reader::Bmp, [] { return Shortened(Valid8(), 14 + 40 + 6); },
                PictureErrorCode::Truncated, "palette"},
        BadCase{"CutInLastRow", Reader::Bmp,
                [] { return Shortened(Valid24(), Valid24().size() - 1); },
                PictureErrorCode::Truncated, "pixel data"},
        // The file claims to be complete, so the missing part was never there.
        BadCase{"PixelOffsetPastEnd", Reader::Bmp,
                [] { return Patched32(Valid24(), kPixelOffset, 0xfffffff0); },
                PictureErrorCode::Corrupt, "pixel data"},
        BadCase{"PixelOffsetInsidePalette", Reader::Bmp,
                [] { return Patched32(Valid8(), kPixelOffset, 60); }, PictureErrorCode::Corrupt,
                "offset 60"},
        BadCase{"HugeWidth", Reader::Bmp, [] { return Patched32(Valid24(), kWidth, 0x7fffffff); },
                PictureErrorCode::Unsupported, "too large"},
        BadCase{"HugeArea", Reader::Bmp,
                [] { return Patched32(Patched32(Valid24(), kWidth, 16000), kHeight, 16000); },
                PictureErrorCode::Unsupported, "too large"},
        BadCase{"ZeroWidth", Reader::Bmp, [] { return Patched32(Valid24(), kWidth, 0); },
                PictureErrorCode::Corrupt, "width 0"},
        BadCase{"NegativeWidth", Reader::Bmp,
                [] { return Patched32(Valid24(), kWidth, static_cast<std::uint32_t>(-5)); },
                PictureErrorCode::Corrupt, "width -5"},
        BadCase{"ZeroHeight", Reader::Bmp, [] { return Patched32(Valid24(), kHeight, 0); },
                PictureErrorCode::Corrupt, "height 0"},
        // -2^31 has no positive counterpart: negating it overflows.
        BadCase{"MostNegativeHeight", Reader::Bmp,
                [] { return Patched32(Valid24(), kHeight, 0x80000000u); },
                PictureErrorCode::Corrupt, "height -2147483648"},
        BadCase{"HugeTopDownHeight", Reader::Bmp,
                [] { return Patched32(Valid24(), kHeight, static_cast<std::uint32_t>(-100000)); },
                PictureErrorCode::Unsupported, "too large"},
        BadCase{"SixteenBits", Reader::Bmp, [] { return Patched16(Valid24(), kBitCount, 16); },
                PictureErrorCode::Unsupported, "16 bits"},
        BadCase{"ThirtyTwoBits", Reader::Bmp, [] { return Patched16(Valid24(), kBitCount, 32); },
                PictureErrorCode::Unsupported, "32 bits"},
        BadCase{"OneBit", Reader::Bmp, [] { return Patched16(Valid24(), kBitCount, 1); },
                PictureErrorCode::Unsupported, "1 bits"},
        BadCase{"SevenBits", Reader::Bmp, [] { return Patched16(Valid24(), kBitCount, 7); },
                PictureErrorCode::Corrupt, "bit count 7"},
        BadCase{"Rle8", Reader::Bmp, [] { return Patched32(Valid8(), kCompression, 1); },
                PictureErrorCode::Unsupported, "RLE8"},
        BadCase{"BitFields", Reader::Bmp, [] { return Patched32(Valid24(), kCompression, 3); },
                PictureErrorCode::Unsupported, "bit fields"},
        BadCase{"TwoPlanes", Reader::Bmp, [] { return Patched16(Valid24(), kPlanes, 2); },
                PictureErrorCode::Corrupt, "plane"},
        BadCase{"CoreHeader", Reader::Bmp, [] { return Patched32(Valid24(), kInfoSize, 12); },
                PictureErrorCode::Unsupported, "OS/2"},
        BadCase{"ShortInfoHeader", Reader::Bmp, [] { return Patched32(Valid24(), kInfoSize, 20); },
                PictureErrorCode::Corrupt, "header size 20"},
        BadCase{"UnknownInfoHeader", Reader::Bmp,
                [] { return Patched32(Valid24(), kInfoSize, 64); }, PictureErrorCode::Unsupported,
                "64 bytes"},
        BadCase{"PaletteTooBig", Reader::Bmp, [] { return Patched32(Valid8(), kColoursUsed, 300); },
                PictureErrorCode::Corrupt, "300 colours"},
        BadCase{"IndexPastPalette", Reader::Bmp, WithIndexPastPalette, PictureErrorCode::Corrupt,
                "colour 9"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
