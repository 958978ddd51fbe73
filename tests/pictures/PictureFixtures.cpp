#include "PictureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace fixtures {
namespace {

// A fixture that cannot be encoded is a broken test: stop loudly.
[[noreturn]] void AbortOnError(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "fixture JPEG encoder failed: %s\n", message);
    std::abort();
}

// Runs libjpeg's compressor over rows of `components` bytes per pixel.
Bytes Compress(int width, int height, int components, J_COLOR_SPACE space,
               const std::vector<std::uint8_t>& pixels, const JpegOptions& options)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = AbortOnError;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = options.restartRows;
    if (options.fullChroma && components == 3) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes result(buffer, buffer + size);
    std::free(buffer);
    return result;
}

void Put8(Bytes& bytes, std::uint8_t value)
{
    bytes.push_back(value);
}

void Append16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(Bytes& bytes, std::uint32_t value)
{
    Append16(bytes, static_cast<std::uint16_t>(value));
    Append16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// BITMAPINFOHEADER (40 bytes) padded with zeros to infoSize.
void AppendInfoHeader(Bytes& bytes, std::uint32_t infoSize, int width, int height, int bitCount,
                      std::uint32_t imageSize, std::uint32_t coloursUsed)
{
    Append32(bytes, infoSize);
    Append32(bytes, static_cast<std::uint32_t>(width));
    Append32(bytes, static_cast<std::uint32_t>(height));
    Append16(bytes, 1); // planes
    Append16(bytes, static_cast<std::uint16_t>(bitCount));
    Append32(bytes, 0); // BI_RGB
    Append32(bytes, imageSize);
    Append32(bytes, 2835); // 72 dpi
    Append32(bytes, 2835);
    Append32(bytes, coloursUsed);
    Append32(bytes, 0); // important colours: all
    bytes.resize(bytes.size() + (infoSize - 40), 0);
}

void AppendPalette(Bytes& bytes, const std::vector<Rgb>& palette)
{
    for (const Rgb& colour : palette) {
        Put8(bytes, colour.b);
        Put8(bytes, colour.g);
        Put8(bytes, colour.r);
        Put8(bytes, 0);
    }
}

std::size_t Stride(int width, int bitCount)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// Rows in file order: bottom-up unless topDown. `row` appends one row's pixel bytes.
void AppendRows(Bytes& bytes, int width, int height, bool topDown, int bitCount,
                const std::function<void(Bytes&, int y)>& row)
{
    for (int i = 0; i < height; ++i) {
        const std::size_t start = bytes.size();
        row(bytes, topDown ? i : height - 1 - i);
        bytes.resize(start + Stride(width, bitCount), 0xEE);
    }
}

Bytes FileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    Bytes bytes{'B', 'M'};
    Append32(bytes, fileSize);
    Append32(bytes, 0);
    Append32(bytes, pixelOffset);
    return bytes;
}

} // namespace

Bytes EncodeJpeg(int width, int height, int components, const PixelFn& pixel,
                 const JpegOptions& options)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                   static_cast<std::size_t>(components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            pixels.push_back(colour.r);
            if (components == 3) {
                pixels.push_back(colour.g);
                pixels.push_back(colour.b);
            }
        }
    }
    return Compress(width, height, components, components == 3 ? JCS_RGB : JCS_GRAYSCALE, pixels,
                    options);
}

Bytes EncodeCmykJpeg(int width, int height)
{
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 128);
    return Compress(width, height, 4, JCS_CMYK, pixels, {});
}

Bytes MakeBmp24(int width, int height, const PixelFn& pixel, std::uint32_t infoSize)
{
    const int rows = height < 0 ? -height : height;
    const auto imageSize =
        static_cast<std::uint32_t>(Stride(width, 24) * static_cast<std::size_t>(rows));
    const std::uint32_t pixelOffset = 14 + infoSize;
    Bytes bytes = FileHeader(pixelOffset + imageSize, pixelOffset);
    AppendInfoHeader(bytes, infoSize, width, height, 24, imageSize, 0);
    AppendRows(bytes, width, rows, height < 0, 24, [&](Bytes& out, int y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            Put8(out, colour.b);
            Put8(out, colour.g);
            Put8(out, colour.r);
        }
    });
    return bytes;
}

Bytes MakeBmp8(int width, int height, const std::vector<Rgb>& palette, const IndexFn& index)
{
    const int rows = height < 0 ? -height : height;
    const auto imageSize =
        static_cast<std::uint32_t>(Stride(width, 8) * static_cast<std::size_t>(rows));
    const auto pixelOffset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
    Bytes bytes = FileHeader(pixelOffset + imageSize, pixelOffset);
    AppendInfoHeader(bytes, 40, width, height, 8, imageSize,
                     static_cast<std::uint32_t>(palette.size()));
    AppendPalette(bytes, palette);
    AppendRows(bytes, width, rows, height < 0, 8, [&](Bytes& out, int y) {
        for (int x = 0; x < width; ++x) {
            Put8(out, index(x, y));
        }
    });
    return bytes;
}

Bytes MakeIcon(const std::vector<IconImage>& images)
{
    std::vector<Bytes> bitmaps;
    for (const IconImage& image : images) {
        Bytes dib;
        const auto imageSize =
            static_cast<std::uint32_t>((Stride(image.width, 8) + Stride(image.width, 1)) *
                                       static_cast<std::size_t>(image.height));
        AppendInfoHeader(dib, 40, image.width, 2 * image.height, 8, imageSize,
                         static_cast<std::uint32_t>(image.palette.size()));
        AppendPalette(dib, image.palette);
        AppendRows(dib, image.width, image.height, false, 8, [&](Bytes& out, int y) {
            for (int x = 0; x < image.width; ++x) {
                Put8(out, image.index(x, y));
            }
        });
        AppendRows(dib, image.width, image.height, false, 1, [&](Bytes& out, int y) {
            for (int x = 0; x < image.width; x += 8) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8 && x + bit < image.width; ++bit) {
                    if (image.transparent(x + bit, y)) {
                        bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
                    }
                }
                Put8(out, bits);
            }
        });
        bitmaps.push_back(std::move(dib));
    }

    Bytes bytes;
    Append16(bytes, 0);
    Append16(bytes, 1); // icon
    Append16(bytes, static_cast<std::uint16_t>(images.size()));
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        Put8(bytes, static_cast<std::uint8_t>(images[i].width));
        Put8(bytes, static_cast<std::uint8_t>(images[i].height));
        Put8(bytes, 0);     // colour count: 0 for 256
        Put8(bytes, 0);     // reserved
        Append16(bytes, 1); // planes
        Append16(bytes, 8); // bits per pixel
        Append32(bytes, static_cast<std::uint32_t>(bitmaps[i].size()));
        Append32(bytes, static_cast<std::uint32_t>(offset));
        offset += bitmaps[i].size();
    }
    for (const Bytes& dib : bitmaps) {
        bytes.insert(bytes.end(), dib.begin(), dib.end());
    }
    return bytes;
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    Put16(bytes, at, static_cast<std::uint16_t>(value));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == code) {
            return i;
        }
    }
    return kNotFound;
}

} // namespace fixtures
