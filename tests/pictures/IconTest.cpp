/*
 * Checks vcl::DecodeIcon against icons that fixtures::MakeIcon builds from IconImage descriptions.
 * Each icon is a disc whose colours come from palette indices and whose corners come from the
 * transparency mask. Two tests decode valid icons and compare every pixel or the chosen entry's
 * size. The BadInput suite takes a valid icon, cuts it short or patches one field, and gives each
 * case an expected error code and a phrase.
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
using fixtures::IconImage;
using fixtures::Patched16;
using fixtures::Patched32;
using fixtures::Rgb;
using fixtures::Shortened;
using vcl::PictureErrorCode;

namespace {

// Indices 2 and 3 are the disc's orange and blue. Disc pads the palette to 256 entries with
// {9,9,9}, so a wrongly read index decodes to that grey.
const std::vector<Rgb> kColours = {{0, 0, 0}, {250, 250, 250}, {255, 140, 0}, {20, 20, 200}};

// A disc on a transparent ground; the top-left quarter of the disc is orange and the rest blue,
// so an icon read upside down or mirrored shows.
bool OutsideDisc(int x, int y, int size)
{
    // Doubling the coordinates compares pixel centres with the circle without fractions. At size
    // 32, pixel (0,0) gives dx = dy = -31 and 1922 > 1024, so it is outside; pixel (16,16) gives
    // dx = dy = 1 and 2, so it is inside.
    const int dx = 2 * x + 1 - size;
    const int dy = 2 * y + 1 - size;
    return dx * dx + dy * dy > size * size;
}

IconImage Disc(int size, std::uint8_t colourOffset = 0)
{
    IconImage image;
    image.width = size;
    image.height = size;
    image.palette = kColours;
    image.palette.resize(256, Rgb{9, 9, 9});
    image.index = [size, colourOffset](int x, int y) {
        // colourOffset shifts both indices, so with an offset of 1 the quarters use indices 3 and
        // 4.
        return static_cast<std::uint8_t>((x < size / 2 && y < size / 2 ? 2 : 3) + colourOffset);
    };
    image.transparent = [size](int x, int y) { return OutsideDisc(x, y, size); };
    return image;
}

TEST(Icon, ReadsColoursWhereTheMaskIsClearAndTransparencyWhereItIsSet)
{
    const auto decoded = vcl::DecodeIcon(fixtures::MakeIcon({Disc(32)}));
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QImage& image = decoded.value();
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (OutsideDisc(x, y, 32)) {
                ++transparent;
                ASSERT_EQ(qAlpha(pixel), 0) << "at " << x << "," << y;
            } else {
                // Pixels inside the disc must come back fully opaque, with the palette colour of
                // their index.
                const Rgb want = kColours[x < 16 && y < 16 ? 2 : 3];
                ASSERT_EQ(pixel, qRgba(want.r, want.g, want.b, 255)) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(transparent, 100); // the corners
}

TEST(Icon, PrefersThe32By32EntryAndOtherwiseTakesTheFirst)
{
    // Orange/blue at 16 x 16 first, then a 32 x 32 disc with the colours moved by one
    // (white/orange).
    const auto both = vcl::DecodeIcon(fixtures::MakeIcon({Disc(16), Disc(32, 1)}));
    ASSERT_TRUE(both) << both.error().message;
    EXPECT_EQ(both.value().size(), QSize(32, 32));
    // (8,8) lies inside the top-left quarter of the 32 × 32 disc, so its index is 2 + 1 = 3, the
    // blue entry.
    EXPECT_EQ(both.value().pixel(8, 8), qRgba(20, 20, 200, 255)); // index 3

    // With no 32 × 32 entry, the first entry, 16 × 16, is decoded.
    const auto onlySmall = vcl::DecodeIcon(fixtures::MakeIcon({Disc(16), Disc(48)}));
    ASSERT_TRUE(onlySmall) << onlySmall.error().message;
    EXPECT_EQ(onlySmall.value().size(), QSize(16, 16));
}

Bytes Valid()
{
    return fixtures::MakeIcon({Disc(32)});
}

// The single entry's bitmap replaced by the start of a PNG file.
Bytes WithPngEntry()
{
    Bytes bytes = Valid();
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // kFirstImage is where the entry's data starts, so these eight bytes take the place of the
    // start of its bitmap header.
    std::copy(std::begin(png), std::end(png), bytes.begin() + fixtures::ico::kFirstImage);
    return bytes;
}

using namespace fixtures::ico;

// Shortened keeps only the first given number of bytes, and Patched16 and Patched32 overwrite one
// field at an offset. A 32 × 32 entry with a 256-colour palette needs 40 + 1024 + 1024 bytes
// before its mask, so EntryTooSmallForMask leaves no room for the mask. The icon's bitmap height
// counts colour rows plus mask rows, 64 here, which HeightNotDoubled and TopDown change.
INSTANTIATE_TEST_SUITE_P(
    Icon, BadInput,
    ::testing::Values(
        BadCase{"ZeroBytes", Reader::Icon, [] { return Bytes{}; }, PictureErrorCode::Empty,
                "empty"},
        BadCase{"Garbage", Reader::Icon, [] { return Bytes{'G', 'I', 'F', '8', '9', 'a'}; },
                PictureErrorCode::WrongFormat, "not an icon"},
        BadCase{"Bmp", Reader::Icon,
                [] { return fixtures::MakeBmp24(2, 2, [](int, int) { return Rgb{}; }); },
                PictureErrorCode::WrongFormat, "not an icon"},
        BadCase{"Cursor", Reader::Icon, [] { return Patched16(Valid(), 2, 2); },
                PictureErrorCode::Unsupported, "cursor"},
        BadCase{"CutInDirectory", Reader::Icon, [] { return Shortened(Valid(), 4); },
                PictureErrorCode::Truncated, "directory"},
        BadCase{"CutInEntry", Reader::Icon, [] { return Shortened(Valid(), 15); },
                PictureErrorCode::Truncated, "directory"},
        BadCase{"CutInMask", Reader::Icon, [] { return Shortened(Valid(), Valid().size() - 10); },
                PictureErrorCode::Truncated, "truncated"},
        BadCase{"NoEntries", Reader::Icon, [] { return Patched16(Valid(), kCount, 0); },
                PictureErrorCode::Corrupt, "no entries"},
        BadCase{"ManyEntriesFewBytes", Reader::Icon,
                [] { return Patched16(Valid(), kCount, 60000); }, PictureErrorCode::Truncated,
                "60000 entries"},
        BadCase{"OffsetInsideDirectory", Reader::Icon,
                [] { return Patched32(Valid(), kEntryOffset, 4); }, PictureErrorCode::Corrupt,
                "inside the directory"},
        BadCase{"OffsetPastEnd", Reader::Icon,
                [] { return Patched32(Valid(), kEntryOffset, 0xffffff00); },
                PictureErrorCode::Truncated, "truncated"},
        BadCase{"EntryTooSmallForMask", Reader::Icon,
                [] { return Patched32(Valid(), kEntryBytes, 40 + 1024 + 1024); },
                PictureErrorCode::Corrupt, "mask"},
        BadCase{"PngEntry", Reader::Icon, WithPngEntry, PictureErrorCode::Unsupported, "PNG"},
        BadCase{"HeightNotDoubled", Reader::Icon,
                [] { return Patched32(Valid(), kFirstImage + kDibHeight, 33); },
                PictureErrorCode::Corrupt, "height 33"},
        BadCase{"TopDown", Reader::Icon,
                [] {
                    // The negative height is written as its 32-bit two's-complement pattern.
                    return Patched32(Valid(), kFirstImage + kDibHeight,
                                     static_cast<std::uint32_t>(-64));
                },
                PictureErrorCode::Corrupt, "height -64"},
        BadCase{"ThirtyTwoBits", Reader::Icon,
                [] { return Patched16(Valid(), kFirstImage + kDibBitCount, 32); },
                PictureErrorCode::Unsupported, "32 bits"},
        BadCase{"HugeWidth", Reader::Icon,
                [] { return Patched32(Valid(), kFirstImage + 4, 0x40000000); },
                PictureErrorCode::Unsupported, "too large"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
