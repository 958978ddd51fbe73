/*
 * Builds Windows bitmap, icon and JPEG files in memory as byte vectors. The bitmap and icon
 * writers share little-endian append helpers. Each writes its headers and any palette, then rows
 * padded to a 4-byte stride, with pixel values pulled from the caller's callbacks one row at a
 * time. The icon writer builds every entry's bitmap before writing the directory, so the directory
 * can record each size and offset. JPEG output goes through libjpeg's memory destination, and a
 * libjpeg error becomes a false return by way of setjmp and longjmp; the pixel-function overload
 * gathers an interleaved buffer and then calls the buffer overload.
 */
#include "PictureWriters.h"

#include <array>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace writers {
namespace {

void Append8(Bytes& bytes, std::uint8_t value)
{
    bytes.push_back(value);
}

// Little-endian, low byte first: 0x1234 appends 0x34 and then 0x12.
void Append16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so the four bytes come out in little-endian order.
void Append32(Bytes& bytes, std::uint32_t value)
{
    Append16(bytes, static_cast<std::uint16_t>(value));
    Append16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// BITMAPINFOHEADER (40 bytes), padded with zeros to the options' info size.
void AppendInfoHeader(Bytes& bytes, const BmpOptions& options, int width, int height, int bitCount,
                      std::uint32_t imageSize, std::uint32_t coloursUsed)
{
    Append32(bytes, options.infoSize);
    Append32(bytes, static_cast<std::uint32_t>(width));
    Append32(bytes, static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
    Append16(bytes, 1);                                  // planes
    Append16(bytes, static_cast<std::uint16_t>(bitCount));
    Append32(bytes, 0); // BI_RGB: uncompressed
    Append32(bytes, imageSize);
    Append32(bytes, options.pixelsPerMetre);
    Append32(bytes, options.pixelsPerMetre);
    Append32(bytes, coloursUsed);
    Append32(bytes, 0); // important colours: all
    // Zero-fills the header's unused tail: with infoSize 124, 84 zero bytes follow the 40 written
    // above.
    bytes.resize(bytes.size() + (options.infoSize - 40), 0);
}

// Each entry takes four bytes (blue, green, red, then a zero), so the palette occupies 4 × its
// size bytes, which the pixel offset in WriteBmp8 counts on.
void AppendPalette(Bytes& bytes, const std::vector<Rgb>& palette)
{
    for (const Rgb& colour : palette) {
        Append8(bytes, colour.b);
        Append8(bytes, colour.g);
        Append8(bytes, colour.r);
        Append8(bytes, 0);
    }
}

std::size_t Stride(int width, int bitCount)
{
    // Rounds the row's bits up to a whole 32-bit word and returns bytes: width 5 at 24 bits is 120
    // bits, giving 4 words or 16 bytes; at 1 bit it gives 4 bytes.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// Rows in file order: bottom-up unless topDown. `row` appends one row's pixel bytes.
void AppendRows(Bytes& bytes, int width, int height, bool topDown, int bitCount,
                std::uint8_t padding, const std::function<void(Bytes&, int y)>& row)
{
    for (int i = 0; i < height; ++i) {
        const std::size_t start = bytes.size();
        row(bytes, topDown ? i : height - 1 - i);
        // Grows or trims the row to exactly one stride, filling with the padding byte, so every
        // row has the same length whatever the callback appended.
        bytes.resize(start + Stride(width, bitCount), padding);
    }
}

Bytes FileHeader(std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    // Builds the 14-byte file header: the signature, the total file size, four reserved zero bytes
    // and the offset where the pixel data begins.
    Bytes bytes{'B', 'M'};
    Append32(bytes, fileSize);
    Append32(bytes, 0);
    Append32(bytes, pixelOffset);
    return bytes;
}

// libjpeg reports errors by calling error_exit, which by default ends the process; ours jumps
// back into Compress() instead. Nothing there has a destructor, so the jump skips none.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // Filled by format_message just before the jump, then copied out by Compress.
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

bool Compress(int width, int height, int components, const std::uint8_t* pixels,
              const JpegOptions& options, unsigned char** data, unsigned long* size, char* message)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // setjmp returns 0 when first called; a nonzero return means a later libjpeg call reported an
    // error. It is set before jpeg_create_compress because that call can fail too.
    if (setjmp(error.jump) != 0) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates *data and grows it as output arrives; *size holds the final length after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, data, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // Any count other than 1 or 4 is declared RGB.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space and resets the compression fields, so it comes after
    // the colour space and before every option below.
    jpeg_set_defaults(&info);
    // TRUE keeps the scaled quantization values within the baseline range.
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = options.restartRows;
    info.optimize_coding = options.optimizeCoding ? TRUE : FALSE;
    if (options.dotsPerInch > 0) {
        // Density unit 1 means the densities are dots per inch.
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(options.dotsPerInch);
        info.Y_density = static_cast<UINT16>(options.dotsPerInch);
    }
    // libjpeg's colour defaults give the first (luminance) component 2×2 sampling, which halves
    // chroma both ways. Making it 1×1 gives every component the same resolution.
    if (options.fullChroma && components == 3) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    // Each call writes one row and advances next_scanline, which also picks the next row's start
    // in the buffer.
    while (info.next_scanline < info.image_height) {
        // libjpeg's interface is not const-correct; it only reads the row.
        auto* row = const_cast<JSAMPROW>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

Bytes WriteBmp24(int width, int height, const PixelFn& pixel, const BmpOptions& options)
{
    // A negative height means top-down rows: the row count is its magnitude, while the header
    // keeps the sign.
    const int rows = height < 0 ? -height : height;
    const auto imageSize =
        static_cast<std::uint32_t>(Stride(width, 24) * static_cast<std::size_t>(rows));
    // No palette at 24 bits, so with a 40-byte info header the pixels start at byte 54.
    const std::uint32_t pixelOffset = 14 + options.infoSize;
    Bytes bytes = FileHeader(pixelOffset + imageSize, pixelOffset);
    bytes.reserve(pixelOffset + imageSize);
    AppendInfoHeader(bytes, options, width, height, 24, imageSize, 0);
    AppendRows(bytes, width, rows, height < 0, 24, options.padding, [&](Bytes& out, int y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            Append8(out, colour.b);
            Append8(out, colour.g);
            Append8(out, colour.r);
        }
    });
    return bytes;
}

Bytes WriteBmp8(int width, int height, const std::vector<Rgb>& palette, const IndexFn& index,
                const BmpOptions& options)
{
    const int rows = height < 0 ? -height : height;
    const auto imageSize =
        static_cast<std::uint32_t>(Stride(width, 8) * static_cast<std::size_t>(rows));
    // For example, a 256-colour palette with a 40-byte info header puts the pixels at 14 + 40 +
    // 1024 = 1078.
    const auto pixelOffset = static_cast<std::uint32_t>(14 + options.infoSize + 4 * palette.size());
    Bytes bytes = FileHeader(pixelOffset + imageSize, pixelOffset);
    AppendInfoHeader(bytes, options, width, height, 8, imageSize,
                     static_cast<std::uint32_t>(palette.size()));
    AppendPalette(bytes, palette);
    AppendRows(bytes, width, rows, height < 0, 8, options.padding, [&](Bytes& out, int y) {
        for (int x = 0; x < width; ++x) {
            Append8(out, index(x, y));
        }
    });
    return bytes;
}

Bytes WriteIcon(const std::vector<IconImage>& images, const BmpOptions& options)
{
    std::vector<Bytes> bitmaps;
    for (const IconImage& image : images) {
        Bytes dib;
        // The colour rows at 8 bits and the mask rows at 1 bit are each padded to 4 bytes: for
        // 32×32 that is (32 + 4) × 32 = 1152 bytes.
        const auto imageSize =
            static_cast<std::uint32_t>((Stride(image.width, 8) + Stride(image.width, 1)) *
                                       static_cast<std::size_t>(image.height));
        // The bitmap's height counts both the colour image and the mask.
        AppendInfoHeader(dib, options, image.width, 2 * image.height, 8, imageSize,
                         static_cast<std::uint32_t>(image.palette.size()));
        AppendPalette(dib, image.palette);
        AppendRows(dib, image.width, image.height, false, 8, options.padding,
                   [&](Bytes& out, int y) {
                       for (int x = 0; x < image.width; ++x) {
                           Append8(out, image.index(x, y));
                       }
                   });
        // The mask rows follow the colour rows, and both are written bottom-up.
        AppendRows(dib, image.width, image.height, false, 1, options.padding,
                   [&](Bytes& out, int y) {
                       for (int x = 0; x < image.width; x += 8) {
                           std::uint8_t bits = 0;
                           for (int bit = 0; bit < 8 && x + bit < image.width; ++bit) {
                               if (image.transparent(x + bit, y)) {
                                   // The leftmost pixel takes the most significant bit, and a set
                                   // bit marks a transparent pixel. When the width is not a
                                   // multiple of 8, the last byte's unused bits stay zero.
                                   bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
                               }
                           }
                           Append8(out, bits);
                       }
                   });
        bitmaps.push_back(std::move(dib));
    }

    Bytes bytes;
    Append16(bytes, 0);
    Append16(bytes, 1); // an icon, not a cursor
    Append16(bytes, static_cast<std::uint16_t>(images.size()));
    // The icon header takes 6 bytes and each directory entry 16, so the first bitmap starts right
    // after the directory.
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A width or height of 256 wraps to 0, which the icon format reads as 256.
        Append8(bytes, static_cast<std::uint8_t>(images[i].width));
        Append8(bytes, static_cast<std::uint8_t>(images[i].height));
        Append8(bytes, 0);  // colour count: 0 for 256
        Append8(bytes, 0);  // reserved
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

bool WriteJpeg(int width, int height, int components, const std::vector<std::uint8_t>& pixels,
               const JpegOptions& options, Bytes& out, std::string& error)
{
    unsigned char* data = nullptr;
    unsigned long size = 0;
    std::array<char, JMSG_LENGTH_MAX> message{};
    const bool ok =
        Compress(width, height, components, pixels.data(), options, &data, &size, message.data());
    if (ok) {
        // Copies the data into out only on success; on failure out is left untouched.
        out.assign(data, data + size);
    } else {
        error = message.data();
    }
    // Runs on both paths; std::free does nothing when data is still null.
    std::free(data); // jpeg_mem_dest allocates with malloc
    return ok;
}

bool WriteJpeg(int width, int height, int components, const PixelFn& pixel,
               const JpegOptions& options, Bytes& out, std::string& error)
{
    // The buffer gets one byte per pixel for 1 component, or red, green and blue for 3, in rows
    // top to bottom.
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
    return WriteJpeg(width, height, components, pixels, options, out, error);
}

} // namespace writers
