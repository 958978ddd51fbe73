/*
 * Builds the window's widgets at the places given by board::layout and board::Catalogue, paints
 * three pixmaps and reacts to two actions. The constructor loads the pixmaps, creates the buttons
 * and one framed QLabel per catalogue row, and keeps each label under its row number. paintEvent
 * draws the wall and the table top stretched to their rects and the shelf at its own size.
 * DrawFrame paints into the table pixmap itself, and ToggleValues flips every label's text based
 * on the first label's text.
 */
#include "bare/BareWindow.h"

#include "Texts.h"
#include "board/Layout.h"
#include "board/Rules.h"
#include "vcl/Color.h"

#include <QPainter>

namespace {

QString text(std::string_view utf8)
{
    // The size is passed explicitly, so the view needs no terminating null.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

namespace layout = board::layout;

QRect rectOf(const layout::Rect& r)
{
    // The layout's fields map onto QRect's (x, y, width, height) constructor.
    return {r.left, r.top, r.width, r.height};
}

// Teilomat's picture places: the wall and the table top stretched, the shelf at its own size.
const QRect WallRect = rectOf(layout::Wall.place);
const QPoint ShelfAt = rectOf(layout::Shelf.place).topLeft();
const QRect TableRect = rectOf(layout::TableTop.place);

} // namespace

BareWindow::BareWindow()
    : m_wall(QStringLiteral(":/bare/wall.jpg")), m_shelf(QStringLiteral(":/bare/shelf.jpg")),
      m_table(QStringLiteral(":/bare/tabletop.bmp"))
{
    setWindowTitle(QStringLiteral("Bare Qt"));
    resize(layout::ClientSize.width, layout::ClientSize.height);

    auto button = [this](const layout::ButtonPlace& place, std::string_view caption) {
        auto* b = new QPushButton(text(caption), this);
        b->setGeometry(rectOf(place.place()));
        return b;
    };
    button(layout::EndButton, Texts::End);
    for (const board::Strip& row : board::Catalogue) {
        const board::KindInfo& kind = board::info(row.kind);
        auto* strip = new QLabel(this);
        strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
        strip->setAlignment(Qt::AlignCenter);
        strip->setAutoFillBackground(true);
        QPalette colours = strip->palette();
        colours.setColor(QPalette::Window, vcl::TColor(kind.colour.code()).ToQColor(colours));
        strip->setPalette(colours);
        strip->setGeometry(row.homeLeft, row.homeTop, board::StubWidth, kind.height);
        // Row numbers count from 1, so row 1 goes to slot 0; they must lie in 1…28 to fit the 28
        // slots.
        m_strips[static_cast<std::size_t>(row.number - 1)] = strip;
    }
    // Only this button is kept, because ToggleValues changes its caption.
    m_values = button(layout::ValuesButton, Texts::ShowValues);
    button(layout::TidyUpButton, Texts::TidyUp);
    button(layout::FrameButton, Texts::Frame);
    button(layout::InstructionsButton, Texts::Instructions);
}

void BareWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(WallRect, m_wall);
    painter.drawPixmap(ShelfAt, m_shelf);
    painter.drawPixmap(TableRect, m_table);
}

void BareWindow::DrawFrame()
{
    // Painting into m_table changes the pixmap itself, so the frame stays in every later
    // paintEvent.
    QPainter painter(&m_table);
    QPoint at;
    for (const board::FrameStroke& stroke : board::frameStrokes()) {
        const QPoint to(stroke.x, stroke.y);
        // Other strokes only move the current point; a LineTo draws from the previous point, which
        // starts at (0, 0).
        if (stroke.op == board::FrameStroke::Op::LineTo) {
            painter.setPen(QPen(Qt::black, stroke.penWidth, Qt::SolidLine, Qt::SquareCap));
            painter.drawLine(at, to);
        }
        at = to;
    }
    // Only the table-top area is repainted.
    update(TableRect);
}

void BareWindow::ToggleValues()
{
    // The first strip's text holds the state: any text means the values are shown now, so the
    // button offers showing them next.
    const bool shown = !m_strips[0]->text().isEmpty();
    m_values->setText(text(shown ? Texts::ShowValues : Texts::HideValues));
    for (const board::Strip& row : board::Catalogue) {
        m_strips[static_cast<std::size_t>(row.number - 1)]->setText(
            text(board::captionAfterToggle(row.kind, shown)));
    }
}
