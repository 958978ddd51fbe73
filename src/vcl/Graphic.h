#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

// Something a picture control can show: its size is known at once, its pixels may be produced
// on first use. A picture painted for a fine screen holds Scale() pixels a side for each window
// pixel: its Size() is in window pixels, as every layout speaks of it; PixelSize() is what it
// holds.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual QSize PixelSize() const = 0;
    QSize Size() const { return PixelSize() / m_scale; }
    int Scale() const { return m_scale; }
    // Only with a scale that divides the pixel size.
    virtual void SetScale(int scale) { m_scale = scale; }
    // Full-size pixels, their device pixel ratio the scale; a null image when they cannot be had
    // (the failure was reported once).
    virtual const QImage& Pixels() = 0;
    // Changes whenever the pixels change, so a scaled copy can tell it is stale.
    std::uint64_t Version() const { return m_version; }
    // Called after the pixels changed.
    std::function<void()> OnChange;

protected:
    void Changed();

private:
    std::uint64_t m_version = 0;
    int m_scale = 1;
};

// A loaded picture, or why there is none (`picture` null and `error` set).
struct LoadedPicture {
    std::unique_ptr<TGraphic> picture;
    std::string error;
};

} // namespace vcl
