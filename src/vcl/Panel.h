#pragma once

#include "vcl/Color.h"
#include "vcl/Control.h"

#include <QWidget>
#include <string>
#include <string_view>

namespace vcl {

// A panel: its face filled with one colour, a one-pixel raised bevel, and a caption centred in it.
class TPanel : public TControl<QWidget> {
public:
    explicit TPanel(QWidget* parent);

    std::string Caption() const { return ToUtf8(m_caption); }
    void SetCaption(std::string_view caption);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    TColor m_color;
};

} // namespace vcl
