#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// A loaded picture, or why there is none (`picture` null and `error` set).
struct LoadedPicture {
    std::unique_ptr<TGraphic> picture;
    std::string error;
};

} // namespace vcl
