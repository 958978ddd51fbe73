/*
 * Runs every BadCase row that the reader test files add to the shared table through the reader the
 * row names. Each reader must refuse the input with the row's code and with its words somewhere in
 * the message. Rows for Jpeg and JpegPixels both go on to DecodeJpeg at both pixel depths.
 * JpegPixels rows first require the header to read, so they test failures that only the pixel data
 * reveals.
 */
#include "BadInput.h"

#include "PrintErrorCode.h"
#include "vcl/Bitmap.h"
#include "vcl/JpegImage.h"
#include "vcl/PngImage.h"

#include <string>

namespace badinput {
namespace {

template <class T>
void ExpectRefused(const vcl::Expected<T>& result, const BadCase& c, const char* what)
{
    // Asserting here stops the test before error() is read from an accepted result.
    ASSERT_FALSE(result) << what << " accepted the input";
    EXPECT_EQ(result.error().code, c.code) << what << ": " << result.error().message;
    EXPECT_NE(result.error().message.find(c.says), std::string::npos)
        << what << ": " << result.error().message;
}

TEST_P(BadInput, IsRefusedWithCodeAndMessage)
{
    const BadCase& c = GetParam();
    const fixtures::Bytes data = c.data();
    switch (c.reader) {
    case Reader::Bmp:
        ExpectRefused(vcl::DecodeBmp(data), c, "DecodeBmp");
        return;
    case Reader::Icon:
        ExpectRefused(vcl::DecodeIcon(data), c, "DecodeIcon");
        return;
    case Reader::Png:
        ExpectRefused(vcl::DecodePng(data), c, "DecodePng");
        return;
    case Reader::Jpeg:
        ExpectRefused(vcl::ReadJpegHeader(data), c, "ReadJpegHeader");
        // Only the two JPEG readers leave the switch instead of returning, so only they reach the
        // DecodeJpeg loop below.
        break;
    case Reader::JpegPixels:
        ASSERT_TRUE(vcl::ReadJpegHeader(data)) << "the header should read";
        break;
    }
    for (vcl::PixelDepth depth : {vcl::PixelDepth::TrueColour, vcl::PixelDepth::Palette8}) {
        ExpectRefused(vcl::DecodeJpeg(data, depth), c, "DecodeJpeg");
    }
}

} // namespace
} // namespace badinput
