#pragma once

#include "vcl/Canvas.h"
#include "vcl/JpegImage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vcl {

// Something a picture control can show: its size is known at once, its pixels may be produced
// on first use.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual QSize Size() const = 0;
    // Full-size pixels; a null image when they cannot be had (the failure was reported once).
    virtual const QImage& Pixels() = 0;
    // Changes whenever the pixels change, so a scaled copy can tell it is stale.
    std::uint64_t Version() const { return m_version; }
    // Called after the pixels changed.
    std::function<void()> OnChange;

protected:
    void Changed();

private:
    std::uint64_t m_version = 0;
};

// Pixels held in memory, with a canvas to draw on them.
class TBitmap final : public TGraphic {
public:
    explicit TBitmap(const QImage& pixels);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    QSize Size() const override { return m_pixels.size(); }
    const QImage& Pixels() override { return m_pixels; }
    TCanvas& Canvas() { return *m_canvas; }

private:
    QImage m_pixels;
    std::unique_ptr<TCanvas> m_canvas;
};

// A JPEG picture: the header is read when it is loaded, the pixels are decoded when the picture is
// first drawn. Decoding failures are reported on stderr once, and the picture then shows nothing.
class TJPEGImage final : public TGraphic {
public:
    TJPEGImage(QByteArray data, JpegHeader header, QString name, PixelDepth depth);
    QSize Size() const override { return {m_header.width, m_header.height}; }
    const QImage& Pixels() override;
    const JpegHeader& Header() const { return m_header; }

private:
    QByteArray m_data;
    JpegHeader m_header;
    QString m_name;
    PixelDepth m_depth;
    QImage m_pixels;
    bool m_decodeTried = false;
};

// A loaded picture, or why there is none (`picture` null and `error` set).
struct LoadedPicture {
    std::unique_ptr<TGraphic> picture;
    QString error;
};

// A JPEG's header is read now, its pixels when first drawn.
LoadedPicture LoadJpeg(QByteArray data, const QString& name, PixelDepth depth);
// A Windows bitmap is decoded now: it is small, and drawing on it needs the pixels.
LoadedPicture LoadBmp(const QByteArray& data, const QString& name);

// Writes a failure of the program's own to stderr, prefixed with the program's name.
void ReportError(const QString& message);

} // namespace vcl
