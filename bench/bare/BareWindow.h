#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <array>

// The same window as Teilomat's, written the way a Qt user writes it and nothing more: three
// pictures loaded from Qt resources through Qt's own image plugins and scaled while painting, 28
// plain coloured frames (QLabel, Qt's frame with a text, so the values can be shown the Qt way)
// and five push buttons, all at Teilomat's places in a 1295 × 559 window. No style, font or
// palette of its own: what a Qt program gets for free, to measure Teilomat against.
class BareWindow : public QWidget {
public:
    BareWindow();

    // Strip `index` (0 … 27), in Teilomat's strip order.
    QWidget* Strip(std::size_t index) const { return m_strips.at(index); }

    // Draws the alignment frame into the table-top picture with QPainter, as a Qt user would.
    void DrawFrame();
    // Shows the strips' values, or hides them again: the "Werte" button.
    void ToggleValues();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_wall;
    QPixmap m_shelf;
    QPixmap m_table;
    std::array<QLabel*, 28> m_strips{};
    QPushButton* m_values = nullptr;
};
