#include "vcl/Graphic.h"

#include "vcl/BitmapImage.h"

#include <QCoreApplication>
#include <cstdio>
#include <span>

namespace vcl {

namespace {
std::span<const std::uint8_t> bytes(const QByteArray& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}
} // namespace

void TGraphic::Changed()
{
    ++m_version;
    if (OnChange) {
        OnChange();
    }
}

TBitmap::TBitmap(const QImage& pixels)
    : m_pixels(pixels.convertToFormat(QImage::Format_RGB32)),
      m_canvas(std::make_unique<TCanvas>(m_pixels))
{
    m_canvas->OnChange = [this] { Changed(); };
}

TJPEGImage::TJPEGImage(QByteArray data, JpegHeader header, QString name, PixelDepth depth)
    : m_data(std::move(data)), m_header(header), m_name(std::move(name)), m_depth(depth)
{}

const QImage& TJPEGImage::Pixels()
{
    if (!m_decodeTried) {
        m_decodeTried = true;
        auto decoded = DecodeJpeg(bytes(m_data), m_depth);
        if (decoded) {
            m_pixels = std::move(decoded.value());
        } else {
            ReportError(QStringLiteral("cannot show picture %1: %2")
                            .arg(m_name, QString::fromStdString(decoded.error().message)));
        }
    }
    return m_pixels;
}

LoadedPicture LoadJpeg(QByteArray data, const QString& name, PixelDepth depth)
{
    auto header = ReadJpegHeader(bytes(data));
    if (!header) {
        return {nullptr, QStringLiteral("cannot read picture %1: %2")
                             .arg(name, QString::fromStdString(header.error().message))};
    }
    return {std::make_unique<TJPEGImage>(std::move(data), header.value(), name, depth), {}};
}

LoadedPicture LoadBmp(const QByteArray& data, const QString& name)
{
    auto image = DecodeBmp(bytes(data));
    if (!image) {
        return {nullptr, QStringLiteral("cannot read picture %1: %2")
                             .arg(name, QString::fromStdString(image.error().message))};
    }
    return {std::make_unique<TBitmap>(std::move(image.value())), {}};
}

void ReportError(const QString& message)
{
    const QByteArray line =
        (QCoreApplication::applicationName() + QStringLiteral(": ") + message + QLatin1Char('\n'))
            .toLocal8Bit();
    std::fputs(line.constData(), stderr);
}

} // namespace vcl
