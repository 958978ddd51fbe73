#pragma once

#include "vcl/Color.h"
#include "vcl/Control.h"
#include "vcl/PressAndHold.h"

#include <QWidget>
#include <string>
#include <string_view>

namespace vcl {

// A panel: its face filled with one colour, a one-pixel raised bevel, and a caption centred in it.
// A finger or pen held still on it is a right press (see PressAndHold), once the left press's
// handler has returned; meanwhile its face fills with white from the left, full when it fires.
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
    void Held(QPoint at);

    QString m_caption;
    TColor m_color;
    detail::PressAndHold m_hold;
};

} // namespace vcl
