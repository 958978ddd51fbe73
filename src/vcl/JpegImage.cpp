#include "vcl/JpegImage.h"

#include "vcl/ReportError.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed to decode straight into a QImage"
#endif

namespace vcl {
namespace {

// libjpeg's own buffers (progressive pictures keep every coefficient) stay below this; past it
// libjpeg stops with "Backing store not supported" instead of growing.
constexpr long kMaxLibjpegMemory = 512L << 20;
// A progressive picture needs about ten scans; thousands of tiny scans only burn time.
constexpr int kMaxScans = 1000;

// Byte order of QImage::Format_RGB32 in memory (0xffRRGGBB as a 32-bit word). The A variants make
// libjpeg write 0xff into the fourth byte; with the X variants that byte is left undefined.
constexpr J_COLOR_SPACE kRgb32ColourSpace =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Everything the libjpeg calls touch, as plain data: a longjmp out of libjpeg skips destructors,
// so no C++ object may live in a frame it jumps over. See StartSession() and DecodeSession().
struct Session {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorManager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool created;
    PictureErrorCode code;
    char libjpegMessage[JMSG_LENGTH_MAX];
    // libjpeg's palette for Palette8, copied out before jpeg_finish_decompress frees it.
    int paletteSize;
    std::uint8_t palette[256][3];
};

Session& SessionOf(j_common_ptr cinfo)
{
    return *static_cast<Session*>(cinfo->client_data);
}

PictureErrorCode CodeForError(int messageCode)
{
    switch (messageCode) {
    case JERR_INPUT_EMPTY:
        return PictureErrorCode::Empty;
    case JERR_INPUT_EOF:
        return PictureErrorCode::Truncated;
    case JERR_NO_SOI:
        return PictureErrorCode::WrongFormat;
    case JERR_IMAGE_TOO_BIG:
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
        return PictureErrorCode::Unsupported;
    default:
        return PictureErrorCode::Corrupt;
    }
}

[[noreturn]] void Fail(j_common_ptr cinfo, PictureErrorCode code)
{
    Session& session = SessionOf(cinfo);
    session.code = code;
    (*cinfo->err->format_message)(cinfo, session.libjpegMessage);
    std::longjmp(session.jump, 1);
}

// Replaces libjpeg's default, which prints and calls exit().
[[noreturn]] void OnError(j_common_ptr cinfo)
{
    Fail(cinfo, CodeForError(cinfo->err->msg_code));
}

// Trace messages (level >= 0) are dropped. Warnings that leave the pixels intact are counted and
// dropped; any other warning means libjpeg is about to make up pixels (grey for missing data, zeros
// for bad codes), so it ends the decode. jpeg_mem_src reports running out of data with
// JWRN_JPEG_EOF and a fake end marker, which would otherwise pass for success.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) {
        return;
    }
    ++cinfo->err->num_warnings;
    switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_ICC:
        return;
    case JWRN_JPEG_EOF:
        Fail(cinfo, PictureErrorCode::Truncated);
    default:
        Fail(cinfo, PictureErrorCode::Corrupt);
    }
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        Fail(cinfo, PictureErrorCode::Corrupt);
    }
}

// The only frames that call into libjpeg. They hold no C++ objects, so the longjmp from OnError
// back to their setjmp skips nothing that needs destroying. Both return false after a failure,
// with session.code and session.libjpegMessage filled in.
bool StartSession(Session* session, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(session->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&session->cinfo);
    session->created = true;
    session->cinfo.progress = &session->progress;
    session->cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
    jpeg_mem_src(&session->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&session->cinfo, TRUE);
    return true;
}

bool DecodeSession(Session* session, JSAMPROW* rows)
{
    if (setjmp(session->jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& cinfo = session->cinfo;
    jpeg_start_decompress(&cinfo);
    // The rows were made for the header's size and pixel format; never let libjpeg write past them.
    const int expectedComponents = cinfo.quantize_colors ? 1 : 4;
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != expectedComponents) {
        session->code = PictureErrorCode::Unsupported;
        std::snprintf(session->libjpegMessage, sizeof session->libjpegMessage,
                      "libjpeg chose an output of %u x %u pixels with %d components",
                      cinfo.output_width, cinfo.output_height, cinfo.output_components);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    }
    if (cinfo.quantize_colors) {
        session->paletteSize = std::min(cinfo.actual_number_of_colors, 256);
        for (int i = 0; i < session->paletteSize; ++i) {
            for (int c = 0; c < 3; ++c) {
                session->palette[i][c] = cinfo.colormap[cinfo.out_color_components == 3 ? c : 0][i];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

const char* LooksLike(std::span<const std::uint8_t> data)
{
    auto startsWith = [&](std::string_view magic) {
        return data.size() >= magic.size() &&
               std::memcmp(data.data(), magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (startsWith("\x89PNG"sv)) {
        return "a PNG picture";
    }
    if (startsWith("GIF8"sv)) {
        return "a GIF picture";
    }
    if (startsWith("BM"sv)) {
        return "a BMP picture";
    }
    if (startsWith("\0\0\1\0"sv)) {
        return "an icon";
    }
    return nullptr;
}

// Owns one libjpeg decompressor; jpeg_destroy_decompress runs on every way out.
class Decompressor {
public:
    Decompressor()
    {
        std::memset(&m_session, 0, sizeof m_session);
        m_session.cinfo.err = jpeg_std_error(&m_session.errorManager);
        m_session.errorManager.error_exit = OnError;
        m_session.errorManager.emit_message = OnMessage;
        m_session.progress.progress_monitor = OnProgress;
        m_session.cinfo.client_data = &m_session;
    }
    ~Decompressor()
    {
        if (m_session.created) {
            jpeg_destroy_decompress(&m_session.cinfo);
        }
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& cinfo() { return m_session.cinfo; }
    std::span<const std::uint8_t[3]> Palette() const
    {
        return {m_session.palette, static_cast<std::size_t>(m_session.paletteSize)};
    }

    // Reads the header and checks that we can decode what it describes.
    std::optional<PictureError> Start(std::span<const std::uint8_t> data)
    {
        if (data.empty()) {
            return PictureError{PictureErrorCode::Empty, "JPEG data is empty (zero bytes)"};
        }
        m_data = data;
        if (!StartSession(&m_session, data.data(), data.size())) {
            return LastError();
        }
        const jpeg_decompress_struct& info = m_session.cinfo;
        const auto width = static_cast<std::uint64_t>(info.image_width);
        const auto height = static_cast<std::uint64_t>(info.image_height);
        if (width > MaxPictureSide || height > MaxPictureSide ||
            width * height * 4 > MaxPictureBytes) {
            return PictureError{PictureErrorCode::Unsupported,
                                "JPEG image of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels " + TooLargeMessage};
        }
        const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
        const bool colour =
            (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) &&
            info.num_components == 3;
        if (!grey && !colour) {
            return PictureError{PictureErrorCode::Unsupported,
                                "JPEG image with " + std::to_string(info.num_components) +
                                    " colour components (colour space " +
                                    std::to_string(info.jpeg_color_space) +
                                    ") is not supported; only grey and colour are"};
        }
        return std::nullopt;
    }

    std::optional<PictureError> Decode(JSAMPROW* rows)
    {
        if (!DecodeSession(&m_session, rows)) {
            return LastError();
        }
        return std::nullopt;
    }

    PictureError LastError() const
    {
        const std::string libjpeg = m_session.libjpegMessage;
        switch (m_session.code) {
        case PictureErrorCode::Empty:
            return {m_session.code, "JPEG data is empty (" + libjpeg + ")"};
        case PictureErrorCode::Truncated:
            return {m_session.code, "JPEG data is truncated (" + libjpeg + ")"};
        case PictureErrorCode::WrongFormat:
            return {m_session.code, WrongFormatMessage(libjpeg)};
        case PictureErrorCode::Corrupt:
            return {m_session.code, "JPEG data is corrupt (" + libjpeg + ")"};
        case PictureErrorCode::Unsupported:
            return {m_session.code, "JPEG image is not supported (" + libjpeg + ")"};
        }
        return {PictureErrorCode::Corrupt, libjpeg};
    }

private:
    std::string WrongFormatMessage(const std::string& libjpeg) const
    {
        std::string message = "not a JPEG file (no SOI marker";
        if (const char* other = LooksLike(m_data)) {
            message += "; the data looks like ";
            message += other;
        }
        return message + "): " + libjpeg;
    }

    Session m_session;
    std::span<const std::uint8_t> m_data;
};

} // namespace

Expected<JpegHeader> ReadJpegHeader(std::span<const std::uint8_t> data)
{
    Decompressor decompressor;
    if (auto error = decompressor.Start(data)) {
        return *error;
    }
    const jpeg_decompress_struct& info = decompressor.cinfo();
    return JpegHeader{static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                      info.num_components};
}

Expected<QImage> DecodeJpeg(std::span<const std::uint8_t> data, PixelDepth depth)
{
    Decompressor decompressor;
    if (auto error = decompressor.Start(data)) {
        return *error;
    }
    jpeg_decompress_struct& cinfo = decompressor.cinfo();
    const bool grey = cinfo.num_components == 1;
    QImage::Format format = QImage::Format_RGB32;
    if (depth == PixelDepth::TrueColour) {
        cinfo.out_color_space = kRgb32ColourSpace;
    } else {
        format = QImage::Format_Indexed8;
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 256;
    }

    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    QImage image(width, height, format);
    if (image.isNull()) {
        return PictureError{PictureErrorCode::Unsupported,
                            "not enough memory for a JPEG image of " + std::to_string(width) +
                                " x " + std::to_string(height) + " pixels"};
    }
    // libjpeg writes each scanline straight into the picture's own rows.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    uchar* bits = image.bits();
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = bits + static_cast<qsizetype>(y) * image.bytesPerLine();
    }
    if (auto error = decompressor.Decode(rows.data())) {
        return *error;
    }

    if (depth == PixelDepth::Palette8) {
        QList<QRgb> table;
        for (const auto& colour : decompressor.Palette()) {
            table.append(qRgb(colour[0], colour[1], colour[2]));
        }
        image.setColorTable(table);
    }
    return image;
}

namespace {
std::span<const std::uint8_t> bytes(const QByteArray& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}
} // namespace

TJPEGImage::TJPEGImage(QByteArray data, JpegHeader header, std::string name, PixelDepth depth)
    : m_data(std::move(data)), m_header(header), m_name(std::move(name)), m_depth(depth)
{}

const QImage& TJPEGImage::Pixels()
{
    if (!m_decodeTried) {
        m_decodeTried = true;
        auto decoded = DecodeJpeg(bytes(m_data), m_depth);
        if (decoded) {
            m_pixels = std::move(decoded.value());
            m_pixels.setDevicePixelRatio(Scale());
        } else {
            ReportError("cannot show picture " + m_name + ": " + decoded.error().message);
        }
    }
    return m_pixels;
}

LoadedPicture LoadJpeg(QByteArray data, std::string_view name, PixelDepth depth)
{
    auto header = ReadJpegHeader(bytes(data));
    if (!header) {
        return {nullptr,
                "cannot read picture " + std::string(name) + ": " + header.error().message};
    }
    return {std::make_unique<TJPEGImage>(std::move(data), header.value(), std::string(name), depth),
            {}};
}

} // namespace vcl
