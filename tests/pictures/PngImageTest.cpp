/*
 * Checks vcl::DecodePng against a 5 × 7 PNG made by writers::WritePng: the valid file must come
 * back as non-premultiplied ARGB32 matching Sample at every pixel, and four damaged inputs run
 * through the shared BadInput parameterised test, each with the error code and message it must
 * produce.
 */
#include "vcl/PngImage.h"

#include "BadInput.h"
#include "PictureFixtures.h"
#include "PictureWriters.h"

#include <gtest/gtest.h>
#include <string>

using badinput::BadCase;
using badinput::BadInput;
using badinput::Reader;
using fixtures::Bytes;
using vcl::PictureErrorCode;

namespace {

// Every channel differs across the picture, and the alpha runs from clear to opaque, so a reader
// that swaps channels, premultiplies, or reads rows upside down shows.
writers::Rgba Sample(int x, int y)
{
    // Worked: Sample(4, 6) is r 160, g 180, b 160, a 255; row 0 has alpha 0 and row 3 has 127, so
    // the first row is fully clear and the last fully opaque.
    return {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(30 * y),
            static_cast<std::uint8_t>(200 - 10 * x), static_cast<std::uint8_t>(255 * y / 6)};
}

Bytes Valid()
{
    Bytes png;
    std::string error;
    // EXPECT rather than ASSERT because GoogleTest's ASSERT macros need a void function; on
    // failure the test goes on with an empty buffer.
    EXPECT_TRUE(writers::WritePng(5, 7, Sample, png, error)) << error;
    return png;
}

TEST(PngImage, GivesEveryPixelWithItsOwnAlpha)
{
    const auto image = vcl::DecodePng(Valid());
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image.value().size(), QSize(5, 7));
    // Non-premultiplied ARGB32, so comparing with qRgba checks the stored channels exactly even
    // where alpha is 0.
    EXPECT_EQ(image.value().format(), QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            const writers::Rgba want = Sample(x, y);
            EXPECT_EQ(image.value().pixel(x, y), qRgba(want.r, want.g, want.b, want.a))
                << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Png, BadInput,
    ::testing::Values(BadCase{"ZeroBytes", Reader::Png, [] { return Bytes{}; },
                              PictureErrorCode::Empty, "no data"},
                      BadCase{"Garbage", Reader::Png, [] { return Bytes{'G', 'I', 'F', '8', '9'}; },
                              PictureErrorCode::WrongFormat, "not a readable PNG"},
                      BadCase{"CutInHeader", Reader::Png,
                              [] { return fixtures::Shortened(Valid(), 20); },
                              PictureErrorCode::WrongFormat, "not a readable PNG"},
                      BadCase{"CutInPixels", Reader::Png,
                              [] { return fixtures::Shortened(Valid(), Valid().size() - 20); },
                              PictureErrorCode::Corrupt, "cannot decode"}),
    badinput::NameOf);

} // namespace
