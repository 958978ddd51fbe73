/*
 * Tests vcl::ReadJpegHeader and vcl::DecodeJpeg on pictures that fixtures::EncodeJpeg makes during
 * each run. JpegDecode encodes flat 16 × 16 blocks with several encoder options, then reads the
 * header and decodes at both pixel depths. It compares the mean colour near each block's centre.
 * Two cut suites trim a noisy picture: cuts before the scan data must fail at the header, while
 * cuts inside it must pass the header and fail while decoding. The BadInput cases then feed other
 * formats, patched sizes, CMYK data and a broken scan.
 */
#include "vcl/JpegImage.h"

#include "BadInput.h"
#include "PictureFixtures.h"
#include "PrintErrorCode.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using badinput::BadCase;
using badinput::BadInput;
using badinput::Reader;
using fixtures::Bytes;
using fixtures::Rgb;
using vcl::PictureErrorCode;
using vcl::PixelDepth;

namespace {

// Four flat 16 x 16 blocks (whole colour MCUs, so chroma subsampling keeps them clean) and, for
// grey pictures, four grey levels from the red channel.
const Rgb kBlocks[2][2] = {{{220, 30, 30}, {30, 200, 40}}, {{20, 40, 210}, {240, 240, 240}}};

// Repeats kBlocks every 32 pixels: x 0..15 picks column 0, x 16..31 column 1, and x 32..47 column
// 0 again.
Rgb BlockColour(int x, int y)
{
    return kBlocks[(y / 16) % 2][(x / 16) % 2];
}

// Enough detail that the scan data is most of the file.
Rgb Noise(int x, int y)
{
    // Green is the inverse of red and blue is red XOR 0x5a, so no channel copies another.
    const auto v = static_cast<std::uint8_t>((x * 37 + y * 91 + x * y * 13) & 0xff);
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5a)};
}

QRgb ColourAt(const QImage& image, int x, int y)
{
    // An indexed picture stores one palette index per pixel, so the colour is looked up in its
    // colour table.
    return image.format() == QImage::Format_Indexed8 ? image.color(image.pixelIndex(x, y))
                                                     : image.pixel(x, y);
}

// Mean colour of the 8 x 8 pixels around a block's centre: libjpeg's palette path dithers, so
// single pixels may differ from the block colour while the local mean stays true.
::testing::AssertionResult BlockMeanNear(const QImage& image, int blockX, int blockY, Rgb expected,
                                         bool grey, int tolerance)
{
    int sum[3] = {0, 0, 0};
    // Only the inner 8 × 8 pixels of each block are sampled, from offset 4 to 11, away from where
    // neighbouring blocks meet.
    for (int y = blockY * 16 + 4; y < blockY * 16 + 12; ++y) {
        for (int x = blockX * 16 + 4; x < blockX * 16 + 12; ++x) {
            const QRgb colour = ColourAt(image, x, y);
            sum[0] += qRed(colour);
            sum[1] += qGreen(colour);
            sum[2] += qBlue(colour);
        }
    }
    // This is the integer mean of the 64 samples. In colour, block (0,0) must come out near (220,
    // 30, 30).
    const int mean[3] = {sum[0] / 64, sum[1] / 64, sum[2] / 64};
    // A grey picture is checked against the red value on all three channels, for example 220 for
    // the top-left block.
    const int want[3] = {expected.r, grey ? expected.r : expected.g,
                         grey ? expected.r : expected.b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(mean[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "block " << blockX << "," << blockY << ": mean " << mean[0] << "," << mean[1]
                   << "," << mean[2] << ", expected " << want[0] << "," << want[1] << "," << want[2]
                   << " (+-" << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// components is 3 for colour and 1 for grey. tolerance bounds how far each channel's block mean
// may stray.
struct DecodeCase {
    const char* name;
    int components;
    fixtures::JpegOptions options;
    PixelDepth depth;
    int tolerance;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JpegDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecode, HeaderAndPixelsMatchWhatWasEncoded)
{
    const DecodeCase& c = GetParam();
    const int width = 48; // blocks of 16, one and a half repetitions across
    const int height = 32;
    const Bytes jpeg = fixtures::EncodeJpeg(width, height, c.components, BlockColour, c.options);

    const auto header = vcl::ReadJpegHeader(jpeg);
    ASSERT_TRUE(header) << header.error().message;
    EXPECT_EQ(header.value().width, width);
    EXPECT_EQ(header.value().height, height);
    EXPECT_EQ(header.value().components, c.components);

    const auto decoded = vcl::DecodeJpeg(jpeg, c.depth);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QImage& image = decoded.value();
    ASSERT_EQ(image.size(), QSize(width, height));
    // TrueColour must give RGB32 with an opaque fourth byte. Palette8 must give an indexed picture
    // with 1 to 256 colours, and every index must fall inside the table.
    if (c.depth == PixelDepth::TrueColour) {
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        // The fourth byte must say "opaque": Qt copies RGB32 rows as they are into ARGB32.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Reads the raw word instead of calling pixel(), because QImage::pixel on RGB32
                // reports alpha 255 whatever byte is stored.
                ASSERT_EQ(qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]), 255)
                    << "at " << x << "," << y;
            }
        }
    } else {
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        ASSERT_GT(image.colorCount(), 0);
        ASSERT_LE(image.colorCount(), 256);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_LT(image.pixelIndex(x, y), image.colorCount()) << "at " << x << "," << y;
            }
        }
    }
    // A 48 × 32 picture gives three blocks across and two down, six checks, and the third column
    // repeats the first column's colours.
    for (int blockY = 0; blockY < height / 16; ++blockY) {
        for (int blockX = 0; blockX < width / 16; ++blockX) {
            EXPECT_TRUE(BlockMeanNear(image, blockX, blockY, BlockColour(blockX * 16, blockY * 16),
                                      c.components == 1, c.tolerance));
        }
    }
}

// Grey pictures get a tolerance of 4 against 8 for colour. Only the named JpegOptions fields are
// set, and the rest keep their defaults.
INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegDecode,
    ::testing::Values(
        DecodeCase{"ColourTrue", 3, {}, PixelDepth::TrueColour, 8},
        DecodeCase{"ColourPalette", 3, {}, PixelDepth::Palette8, 8},
        DecodeCase{"GreyTrue", 1, {}, PixelDepth::TrueColour, 4},
        DecodeCase{"GreyPalette", 1, {}, PixelDepth::Palette8, 4},
        DecodeCase{"ProgressiveTrue", 3, {.progressive = true}, PixelDepth::TrueColour, 8},
        DecodeCase{"ProgressivePalette", 3, {.progressive = true}, PixelDepth::Palette8, 8},
        DecodeCase{"FullChromaTrue", 3, {.fullChroma = true}, PixelDepth::TrueColour, 8},
        DecodeCase{"RestartMarkersTrue", 3, {.restartRows = 1}, PixelDepth::TrueColour, 8},
        DecodeCase{"ArithmeticTrue", 3, {.arithmetic = true}, PixelDepth::TrueColour, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Where to cut a valid file: an offset from its start, from the start of its first scan's
// entropy-coded data, or from its end.
enum class From { Start, ScanData, End };

// offset is added to the position that from chooses, and it may be negative.
struct CutCase {
    const char* name;
    bool progressive;
    From from;
    long offset;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where the first scan's entropy-coded data begins: after the SOS segment.
std::size_t ScanStart(const Bytes& jpeg)
{
    // The segment length sits two bytes after sos, big-endian, and counts its own two bytes, so
    // the data begins at sos + 2 + length; a length of 12 puts it at sos + 14.
    const std::size_t sos = fixtures::FindMarker(jpeg, 0xda);
    EXPECT_NE(sos, fixtures::kNotFound);
    return sos + 2 + (std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
}

Bytes Cut(const CutCase& c)
{
    // A 64 × 64 noise picture makes the scan long enough for a cut 400 bytes before the end.
    const Bytes jpeg = fixtures::EncodeJpeg(64, 64, 3, Noise, {.progressive = c.progressive});
    long base = 0;
    if (c.from == From::ScanData) {
        base = static_cast<long>(ScanStart(jpeg));
    } else if (c.from == From::End) {
        base = static_cast<long>(jpeg.size());
    }
    // For MidScan, From::End with -400 keeps all but the last 400 bytes.
    return Bytes(jpeg.begin(), jpeg.begin() + (base + c.offset));
}

class JpegCutInHeader : public ::testing::TestWithParam<CutCase> {};

// A cut before the scan data leaves the header incomplete, so the header read and both decodes
// must report Truncated.
TEST_P(JpegCutInHeader, HeaderReportsTruncation)
{
    const Bytes cut = Cut(GetParam());
    const auto header = vcl::ReadJpegHeader(cut);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().code, PictureErrorCode::Truncated) << header.error().message;
    EXPECT_NE(header.error().message.find("truncated"), std::string::npos)
        << header.error().message;
    for (PixelDepth depth : {PixelDepth::TrueColour, PixelDepth::Palette8}) {
        const auto decoded = vcl::DecodeJpeg(cut, depth);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, PictureErrorCode::Truncated) << decoded.error().message;
    }
}

// The Start cases stop after 1, 2 and 30 bytes. InsideScanHeader stops three bytes before the scan
// data, inside the SOS segment.
INSTANTIATE_TEST_SUITE_P(Cuts, JpegCutInHeader,
                         ::testing::Values(CutCase{"OneByte", false, From::Start, 1},
                                           CutCase{"OnlyStartMarker", false, From::Start, 2},
                                           CutCase{"InsideTables", false, From::Start, 30},
                                           CutCase{"InsideScanHeader", false, From::ScanData, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

class JpegCutInScan : public ::testing::TestWithParam<CutCase> {};

// Every header is complete here, so only decoding may fail, and its message must contain libjpeg's
// "Premature end" wording.
TEST_P(JpegCutInScan, HeaderReadsButDecodeReportsTruncation)
{
    const Bytes cut = Cut(GetParam());
    const auto header = vcl::ReadJpegHeader(cut);
    ASSERT_TRUE(header) << header.error().message;
    for (PixelDepth depth : {PixelDepth::TrueColour, PixelDepth::Palette8}) {
        const auto decoded = vcl::DecodeJpeg(cut, depth);
        ASSERT_FALSE(decoded) << "a cut picture must not decode as a whole one";
        EXPECT_EQ(decoded.error().code, PictureErrorCode::Truncated) << decoded.error().message;
        EXPECT_NE(decoded.error().message.find("Premature end"), std::string::npos)
            << "libjpeg's own words belong in the message: " << decoded.error().message;
    }
}

// AtScanData keeps every header but no scan byte. WithoutEndMarker drops only the last two bytes,
// the end-of-image marker. The progressive cases cut once in the first scan and once in the last.
INSTANTIATE_TEST_SUITE_P(Cuts, JpegCutInScan,
                         ::testing::Values(CutCase{"AtScanData", false, From::ScanData, 0},
                                           CutCase{"EarlyInScan", false, From::ScanData, 10},
                                           CutCase{"MidScan", false, From::End, -400},
                                           CutCase{"JustBeforeEnd", false, From::End, -4},
                                           CutCase{"WithoutEndMarker", false, From::End, -2},
                                           CutCase{"ProgressiveFirstScan", true, From::ScanData,
                                                   20},
                                           CutCase{"ProgressiveLastScan", true, From::End, -30}),
                         [](const auto& info) { return std::string(info.param.name); });

// A valid picture with its frame header (SOF0) changed to declare another size.
Bytes WithDeclaredSize(int width, int height)
{
    // A 16 × 16 picture that has an SOF0 marker to patch.
    Bytes jpeg = fixtures::EncodeJpeg(16, 16, 3, BlockColour);
    const std::size_t sof = fixtures::FindMarker(jpeg, 0xc0);
    EXPECT_NE(sof, fixtures::kNotFound);
    // After the marker (2 bytes), length (2) and precision (1), SOF0 holds the height and then the
    // width, each two bytes big-endian.
    jpeg.at(sof + 5) = static_cast<std::uint8_t>(height >> 8);
    jpeg.at(sof + 6) = static_cast<std::uint8_t>(height);
    jpeg.at(sof + 7) = static_cast<std::uint8_t>(width >> 8);
    jpeg.at(sof + 8) = static_cast<std::uint8_t>(width);
    return jpeg;
}

// A valid picture whose scan data has a restart marker where none belongs.
Bytes WithBadScan()
{
    Bytes jpeg = fixtures::EncodeJpeg(64, 64, 3, Noise);
    // The two bytes 100 into the first scan are overwritten with FF D3, a restart marker.
    const std::size_t at = ScanStart(jpeg) + 100;
    jpeg.at(at) = 0xff;
    jpeg.at(at + 1) = 0xd3;
    return jpeg;
}

Bytes Text(const char* text)
{
    // Copies the characters without the terminating zero byte.
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// StrayMarkerInScan uses Reader::JpegPixels because its headers are intact and only the scan data
// is wrong. The three size cases reach different limits: 20000 on one side, 10000 × 10000 pixels
// in total, and 65535, where the expected message comes from libjpeg itself.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, BadInput,
    ::testing::Values(
        BadCase{"ZeroBytes", Reader::Jpeg, [] { return Bytes{}; }, PictureErrorCode::Empty,
                "empty"},
        BadCase{"Garbage", Reader::Jpeg, [] { return Text("this is not a picture at all"); },
                PictureErrorCode::WrongFormat, "not a JPEG file"},
        BadCase{"Png", Reader::Jpeg,
                [] {
                    // A PNG signature followed by the start of an IHDR chunk.
                    return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1};
                },
                PictureErrorCode::WrongFormat, "looks like a PNG"},
        BadCase{"Bmp", Reader::Jpeg,
                [] { return fixtures::MakeBmp24(4, 4, [](int, int) { return Rgb{1, 2, 3}; }); },
                PictureErrorCode::WrongFormat, "looks like a BMP"},
        BadCase{"SideOverOurLimit", Reader::Jpeg, [] { return WithDeclaredSize(20000, 16); },
                PictureErrorCode::Unsupported, "too large"},
        BadCase{"PixelsOverOurLimit", Reader::Jpeg, [] { return WithDeclaredSize(10000, 10000); },
                PictureErrorCode::Unsupported, "too large"},
        BadCase{"OverLibjpegLimit", Reader::Jpeg, [] { return WithDeclaredSize(65535, 65535); },
                PictureErrorCode::Unsupported, "Maximum supported image dimension"},
        BadCase{"ZeroWidth", Reader::Jpeg, [] { return WithDeclaredSize(0, 16); },
                PictureErrorCode::Corrupt, "corrupt"},
        BadCase{"Cmyk", Reader::Jpeg, [] { return fixtures::EncodeCmykJpeg(16, 16); },
                PictureErrorCode::Unsupported, "4 colour components"},
        BadCase{"StrayMarkerInScan", Reader::JpegPixels, WithBadScan, PictureErrorCode::Corrupt,
                "Corrupt JPEG data"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
