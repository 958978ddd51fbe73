#pragma once

#include "vcl/Control.h"

#include <QColor>
#include <QWidget>

namespace vcl {

// A panel: its face filled with one colour, a one-pixel raised bevel, and a caption centred in it.
class TPanel : public TControl<QWidget> {
public:
    explicit TPanel(QWidget* parent);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    QColor m_color;
};

} // namespace vcl
