/*
 * Decodes uncompressed Windows bitmaps (BMP files and the bitmap inside an icon file) from raw
 * bytes into QImage, and wraps a decoded image as a TBitmap graphic. DecodeBmp and DecodeIcon each
 * check their container's own header, then share ParseInfoHeader for the info header and palette
 * and ReadPixels for the colour rows; DecodeIcon also applies the AND mask as transparency. Each
 * reader checks every offset against the data before reading, and reports failures as a
 * PictureError whose code separates data that was cut off, data that contradicts itself, and data
 * that is sound but not supported. LoadBmp is the entry point that turns a byte array into a
 * LoadedPicture or a message naming the picture.
 */
#include "vcl/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace vcl {
namespace {

constexpr std::size_t kFileHeaderSize = 14; // BITMAPFILEHEADER
constexpr std::size_t kInfoHeaderSize = 40; // BITMAPINFOHEADER; V2 .. V5 only add fields after it
constexpr std::size_t kIconDirSize = 6;     // ICONDIR
constexpr std::size_t kIconEntrySize = 16;  // ICONDIRENTRY
constexpr std::uint32_t kBiRgb = 0;         // uncompressed
// The signature a PNG stream starts with; an icon may hold such a stream instead of a bitmap,
// which DecodeIcon refuses.
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::string Str(std::uint64_t value)
{
    return std::to_string(value);
}

// Little-endian fields at byte offsets the caller has checked against the data.
std::uint16_t U16(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

// Each byte is widened to 32 bits before shifting, so the top byte shifted by 24 never lands in an
// int's sign bit.
std::uint32_t U32(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) |
           (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// Reinterprets the same bits as signed, so a stored height such as 0xFFFFFFF6 reads as -10, the
// top-down marker.
std::int32_t I32(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::int32_t>(U32(data, at));
}

// Where a device-independent bitmap keeps its parts, all offsets into the same data, all checked
// to lie inside it.
struct DibLayout {
    int width = 0;
    int height = 0; // rows of colour pixels (an icon's header counts the mask rows too)
    bool topDown = false;
    int bitCount = 0;
    std::size_t paletteOffset = 0;
    int paletteSize = 0; // entries of 4 bytes: blue, green, red, unused
    // Left at zero by ParseInfoHeader: a BMP takes it from its file header, an icon places it
    // right after the palette.
    std::size_t pixelOffset = 0;
    // Example: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes; at 8 bits, (40 + 31) / 32
    // * 4 = 8.
    std::uint64_t stride = 0; // bytes per row, padded to 4
    std::size_t infoEnd = 0;  // just past the info header
};

// What a DIB reader needs to know about its container: the name for messages, how to judge data
// that ends too soon, and whether the header's height counts the icon's AND mask too.
struct DibContext {
    const char* kind;           // "BMP" or "icon"
    PictureErrorCode shortCode; // for a part that lies past the end of the data
    // When true, the header height is halved and must be even and bottom-up.
    bool iconHeight;
};

// The verb follows the container's code, so a BMP cut short before its stated size reads "is
// truncated" and anything else reads "is corrupt".
PictureError Short(const DibContext& context, const std::string& what, std::uint64_t needed,
                   std::uint64_t available)
{
    const char* verb =
        context.shortCode == PictureErrorCode::Truncated ? " is truncated: " : " is corrupt: ";
    return {context.shortCode, std::string(context.kind) + " data" + verb + what + " needs " +
                                   Str(needed) + " bytes, only " + Str(available) + " are there"};
}

// Parses the info header at `at` and the palette after it. Pixel data is located by the caller.
Expected<DibLayout> ParseInfoHeader(std::span<const std::uint8_t> data, std::size_t at,
                                    const DibContext& context)
{
    const std::string kind = context.kind;
    // The first 4 bytes give the header's size, which decides how much more must be there before
    // any other field is read.
    if (data.size() < at + 4) {
        return Short(context, "the info header", at + 4, data.size());
    }
    const std::uint32_t infoSize = U32(data, at);
    if (infoSize == 12) {
        return PictureError{PictureErrorCode::Unsupported,
                            kind + " with the old OS/2 core header is not supported"};
    }
    if (infoSize < kInfoHeaderSize) {
        return PictureError{PictureErrorCode::Corrupt,
                            kind + " info header size " + Str(infoSize) + " is invalid"};
    }
    // All accepted sizes begin with the 40-byte layout read below; fields the larger versions add
    // are ignored.
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
        return PictureError{PictureErrorCode::Unsupported,
                            kind + " info header of " + Str(infoSize) + " bytes is not supported"};
    }
    // Cannot underflow: data.size() >= at + 4 was checked above.
    if (data.size() - at < infoSize) {
        return Short(context, "the info header", std::uint64_t{at} + infoSize, data.size());
    }

    const std::int32_t width = I32(data, at + 4);
    const std::int32_t rawHeight = I32(data, at + 8);
    const std::uint16_t planes = U16(data, at + 12);
    const std::uint16_t bitCount = U16(data, at + 14);
    const std::uint32_t compression = U32(data, at + 16);
    // Zero here means the palette is full size for the bit count (256 entries at 8 bits).
    const std::uint32_t coloursUsed = U32(data, at + 32);

    if (compression != kBiRgb) {
        static const char* const names[] = {"RGB", "RLE8", "RLE4", "bit fields", "JPEG", "PNG"};
        const std::string name = compression < 6 ? names[compression] : "type " + Str(compression);
        return PictureError{PictureErrorCode::Unsupported,
                            kind + " compression " + name +
                                " is not supported (only uncompressed bitmaps)"};
    }
    // Counts no BMP can have are Corrupt; the valid ones this reader lacks (1, 4, 16, 32) are
    // Unsupported.
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        return PictureError{PictureErrorCode::Corrupt,
                            kind + " bit count " + Str(bitCount) + " is invalid"};
    }
    if (bitCount != 8 && bitCount != 24) {
        return PictureError{PictureErrorCode::Unsupported,
                            kind + " with " + Str(bitCount) +
                                " bits per pixel is not supported (only 8 and 24)"};
    }
    if (planes != 1) {
        return PictureError{PictureErrorCode::Corrupt,
                            kind + " plane count " + Str(planes) + " is invalid (must be 1)"};
    }
    if (width <= 0) {
        return PictureError{PictureErrorCode::Corrupt,
                            kind + " width " + std::to_string(width) + " is invalid"};
    }
    // A negative height marks top-down rows; its magnitude must still be a valid int.
    if (rawHeight == 0 || rawHeight == std::numeric_limits<std::int32_t>::min()) {
        return PictureError{PictureErrorCode::Corrupt,
                            kind + " height " + std::to_string(rawHeight) + " is invalid"};
    }
    DibLayout layout;
    layout.topDown = rawHeight < 0;
    // Negating is well defined because INT32_MIN was turned away above.
    std::int32_t height = layout.topDown ? -rawHeight : rawHeight;
    if (context.iconHeight) {
        // The header counts the colour rows and the mask rows; icons are always bottom-up.
        if (layout.topDown || height % 2 != 0) {
            return PictureError{PictureErrorCode::Corrupt,
                                "icon bitmap height " + std::to_string(rawHeight) +
                                    " is invalid (must be twice the icon height)"};
        }
        // Example: a 32 x 32 icon stores 64 here, giving 32 colour rows.
        height /= 2;
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Sides are widened to 64 bits first, so w * h * 4 cannot overflow before the comparison.
    if (w > MaxPictureSide || h > MaxPictureSide || w * h * 4 > MaxPictureBytes) {
        return PictureError{PictureErrorCode::Unsupported, kind + " image of " + Str(w) + " x " +
                                                               Str(h) + " pixels " +
                                                               TooLargeMessage};
    }
    layout.width = width;
    layout.height = height;
    layout.bitCount = bitCount;
    layout.stride = (w * bitCount + 31) / 32 * 4;
    layout.infoEnd = at + infoSize;
    // The palette follows the info header directly; it is only read for 8-bit images.
    layout.paletteOffset = layout.infoEnd;

    if (bitCount == 8) {
        if (coloursUsed > 256) {
            return PictureError{PictureErrorCode::Corrupt,
                                kind + " palette of " + Str(coloursUsed) +
                                    " colours is invalid for 8 bits per pixel"};
        }
        // A smaller stated count is kept, so ReadPixels can reject indices past it.
        layout.paletteSize = coloursUsed == 0 ? 256 : static_cast<int>(coloursUsed);
        // Computed in 64 bits, so a large offset cannot wrap past the size check.
        const std::uint64_t paletteEnd =
            layout.paletteOffset + std::uint64_t{4} * static_cast<unsigned>(layout.paletteSize);
        if (paletteEnd > data.size()) {
            return Short(context, "the palette", paletteEnd, data.size());
        }
    }
    return layout;
}

// Copies the colour rows into `image` (Format_RGB32 or Format_ARGB32, opaque).
std::optional<PictureError> ReadPixels(std::span<const std::uint8_t> data, const DibLayout& layout,
                                       const char* kind, QImage& image)
{
    // Bottom-up data stores the lowest row first: with height 3, data row 0 goes to scanline 2 and
    // row 2 to scanline 0.
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        // The caller has checked that pixelOffset plus height rows of stride bytes lies within the
        // data.
        const std::uint8_t* src = data.data() + layout.pixelOffset + row * layout.stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (layout.bitCount == 24) {
            for (int x = 0; x < layout.width; ++x, src += 3) {
                // The file keeps each pixel as blue, green, red; qRgb takes red first.
                dst[x] = qRgb(src[2], src[1], src[0]);
            }
            continue;
        }
        const std::uint8_t* palette = data.data() + layout.paletteOffset;
        for (int x = 0; x < layout.width; ++x) {
            const std::size_t index = src[x];
            // The palette may hold fewer than 256 entries. The first index past it ends the read
            // with an error, leaving the image partly filled.
            if (index >= static_cast<std::size_t>(layout.paletteSize)) {
                return PictureError{PictureErrorCode::Corrupt,
                                    std::string(kind) + " pixel uses colour " + Str(index) +
                                        " of a palette with only " + Str(layout.paletteSize) +
                                        " colours"};
            }
            const std::uint8_t* entry = palette + 4 * index;
            dst[x] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    return std::nullopt;
}

// QImage yields a null image when it cannot allocate the pixels; that is reported as Unsupported
// with the image's size.
PictureError OutOfMemory(const char* kind, const DibLayout& layout)
{
    return {PictureErrorCode::Unsupported, std::string("not enough memory for a ") + kind +
                                               " image of " + Str(layout.width) + " x " +
                                               Str(layout.height) + " pixels"};
}

} // namespace

// Checks run from the outside in: empty data, the "BM" mark, the 14-byte file header, the info
// header, then the pixel data.
Expected<QImage> DecodeBmp(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return PictureError{PictureErrorCode::Empty, "BMP data is empty (zero bytes)"};
    }
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
        return PictureError{PictureErrorCode::WrongFormat,
                            "not a BMP file (it does not start with \"BM\")"};
    }
    if (data.size() < kFileHeaderSize) {
        return PictureError{PictureErrorCode::Truncated,
                            "BMP data is truncated: the file header needs 14 bytes, only " +
                                Str(data.size()) + " are there"};
    }
    // The file states its own size: data missing before that point was cut off, data missing
    // beyond it was never promised by a sound file.
    const std::uint32_t fileSize = U32(data, 2);
    // Where the pixel rows start, counted from the start of the file.
    const std::uint32_t pixelOffset = U32(data, 10);
    // Missing bytes count as Truncated only while the data is shorter than the size the file
    // states for itself.
    const DibContext context{
        "BMP", data.size() < fileSize ? PictureErrorCode::Truncated : PictureErrorCode::Corrupt,
        false};
    auto parsed = ParseInfoHeader(data, kFileHeaderSize, context);
    if (!parsed) {
        return parsed.error();
    }
    DibLayout layout = parsed.value();
    const std::uint64_t headersEnd =
        layout.paletteOffset + std::uint64_t{4} * static_cast<unsigned>(layout.paletteSize);
    // An offset pointing into the headers or palette would read them as pixels.
    if (pixelOffset < headersEnd) {
        return PictureError{PictureErrorCode::Corrupt,
                            "BMP pixel data offset " + Str(pixelOffset) +
                                " lies inside the headers and palette, which end at " +
                                Str(headersEnd)};
    }
    // Example: offset 54, stride 16, height 5 needs 134 bytes.
    const std::uint64_t pixelEnd =
        pixelOffset + layout.stride * static_cast<unsigned>(layout.height);
    if (pixelEnd > data.size()) {
        return Short(context, "the pixel data", pixelEnd, data.size());
    }
    layout.pixelOffset = pixelOffset;

    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return OutOfMemory("BMP", layout);
    }
    if (auto error = ReadPixels(data, layout, "BMP", image)) {
        return *error;
    }
    return image;
}

Expected<QImage> DecodeIcon(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return PictureError{PictureErrorCode::Empty, "icon data is empty (zero bytes)"};
    }
    constexpr std::uint8_t kIconStart[] = {0, 0, 1, 0};
    // Only as many bytes as are there are compared, so 1 to 3 bytes matching the start fall
    // through to the size check below as Truncated.
    if (std::memcmp(data.data(), kIconStart, std::min(data.size(), sizeof kIconStart)) != 0) {
        // The same start with type 2 in the second field is a cursor, refused by name rather than
        // as an unknown format.
        if (data.size() >= 4 && U16(data, 0) == 0 && U16(data, 2) == 2) {
            return PictureError{PictureErrorCode::Unsupported,
                                "cursor files are not supported as icons"};
        }
        return PictureError{PictureErrorCode::WrongFormat,
                            "not an icon file (it does not start with 00 00 01 00)"};
    }
    if (data.size() < kIconDirSize) {
        return PictureError{PictureErrorCode::Truncated,
                            "icon data is truncated: the directory needs 6 bytes, only " +
                                Str(data.size()) + " are there"};
    }
    const unsigned count = U16(data, 4);
    if (count == 0) {
        return PictureError{PictureErrorCode::Corrupt, "icon directory has no entries"};
    }
    // Each entry is 16 bytes: a directory of 3 entries ends at byte 6 + 48 = 54.
    const std::uint64_t directoryEnd = kIconDirSize + std::uint64_t{kIconEntrySize} * count;
    if (directoryEnd > data.size()) {
        return PictureError{PictureErrorCode::Truncated,
                            "icon data is truncated: the directory of " + Str(count) +
                                " entries needs " + Str(directoryEnd) + " bytes, only " +
                                Str(data.size()) + " are there"};
    }
    // The first entry that is 32 pixels wide and high is taken (its first two bytes); without one,
    // the first entry is used.
    std::size_t entry = kIconDirSize;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = kIconDirSize + kIconEntrySize * i;
        if (data[at] == 32 && data[at + 1] == 32) {
            entry = at;
            break;
        }
    }
    // The entry gives the image's byte count and its offset from the start of the file.
    const std::uint32_t resourceSize = U32(data, entry + 8);
    const std::uint32_t resourceOffset = U32(data, entry + 12);
    if (resourceOffset < directoryEnd) {
        return PictureError{PictureErrorCode::Corrupt,
                            "icon image offset " + Str(resourceOffset) +
                                " lies inside the directory, which ends at " + Str(directoryEnd)};
    }
    // Summed in 64 bits so an offset near the 32-bit limit cannot wrap to a small end.
    if (std::uint64_t{resourceOffset} + resourceSize > data.size()) {
        return PictureError{PictureErrorCode::Truncated,
                            "icon data is truncated: the image needs " +
                                Str(std::uint64_t{resourceOffset} + resourceSize) +
                                " bytes, only " + Str(data.size()) + " are there"};
    }
    // From here on every offset is relative to the resource, which is why ParseInfoHeader is
    // called at 0.
    const auto resource = data.subspan(resourceOffset, resourceSize);
    if (resource.size() >= sizeof kPngSignature &&
        std::memcmp(resource.data(), kPngSignature, sizeof kPngSignature) == 0) {
        return PictureError{PictureErrorCode::Unsupported,
                            "PNG-compressed icon images are not supported"};
    }

    // Inside the resource nothing can be cut off: a bitmap larger than its entry says is corrupt.
    const DibContext context{"icon", PictureErrorCode::Corrupt, true};
    auto parsed = ParseInfoHeader(resource, 0, context);
    if (!parsed) {
        return parsed.error();
    }
    DibLayout layout = parsed.value();
    const auto height = static_cast<std::uint64_t>(layout.height);
    // An icon's bitmap states no pixel offset: the colour rows follow the palette directly.
    layout.pixelOffset =
        layout.paletteOffset + std::size_t{4} * static_cast<unsigned>(layout.paletteSize);
    // The AND mask follows the colour rows at one bit per pixel, each row padded to 4 bytes: a
    // 32-pixel row takes (32 + 31) / 32 * 4 = 4 bytes.
    const std::uint64_t maskOffset = layout.pixelOffset + layout.stride * height;
    const std::uint64_t maskStride = (static_cast<std::uint64_t>(layout.width) + 31) / 32 * 4;
    // One check covers the colour rows and the mask, since the mask ends last.
    const std::uint64_t maskEnd = maskOffset + maskStride * height;
    if (maskEnd > resource.size()) {
        return Short(context, "the bitmap and its mask", maskEnd, resource.size());
    }

    // An alpha channel is needed so the mask can make pixels transparent; ReadPixels writes them
    // opaque first.
    QImage image(layout.width, layout.height, QImage::Format_ARGB32);
    if (image.isNull()) {
        return OutOfMemory("icon", layout);
    }
    if (auto error = ReadPixels(resource, layout, "icon", image)) {
        return *error;
    }
    // A set mask bit means "show what is behind": transparent. Rows are bottom-up, most
    // significant bit first.
    for (int row = 0; row < layout.height; ++row) {
        const std::uint8_t* mask = resource.data() + maskOffset + row * maskStride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(layout.height - 1 - row));
        for (int x = 0; x < layout.width; ++x) {
            // Example: pixel 9 is tested in mask byte 1 against 0x80 >> 1 = 0x40.
            if (mask[x / 8] & (0x80 >> (x % 8))) {
                // Zero is transparent black, replacing the colour ReadPixels wrote there.
                dst[x] = 0;
            }
        }
    }
    return image;
}

// The pixels are kept as RGB32 whatever format they come in; the canvas is built over m_pixels, so
// drawing on it changes this bitmap's image.
TBitmap::TBitmap(const QImage& pixels, int scale)
    : m_pixels(pixels.convertToFormat(QImage::Format_RGB32)),
      m_canvas(std::make_unique<TCanvas>(m_pixels))
{
    // Every change made through the canvas is passed on as this graphic's Changed.
    m_canvas->OnChange = [this] { Changed(); };
    // The qualified call runs this class's SetScale, so the canvas and the image's device pixel
    // ratio take the scale along with the graphic.
    TBitmap::SetScale(scale);
}

// Keeps the graphic, its canvas and the image's device pixel ratio at the same scale.
void TBitmap::SetScale(int scale)
{
    TGraphic::SetScale(scale);
    m_canvas->SetScale(scale);
    m_pixels.setDevicePixelRatio(scale);
}

// On failure the result holds no graphic and a message naming the picture followed by the
// decoder's reason; on success the message is empty.
LoadedPicture LoadBmp(const QByteArray& data, std::string_view name)
{
    auto image = DecodeBmp({reinterpret_cast<const std::uint8_t*>(data.constData()),
                            static_cast<std::size_t>(data.size())});
    if (!image) {
        return {nullptr, "cannot read picture " + std::string(name) + ": " + image.error().message};
    }
    return {std::make_unique<TBitmap>(std::move(image.value())), {}};
}

} // namespace vcl
