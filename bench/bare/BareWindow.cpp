#include "bare/BareWindow.h"

#include "Texts.h"
#include "board/Rules.h"

#include <QPainter>

namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QColor colourOf(const board::Colour& colour, const QPalette& scheme)
{
    if (colour.source == board::Colour::Source::SchemeHighlight) {
        return scheme.color(QPalette::Highlight);
    }
    return {static_cast<int>(colour.bgr & 0xFF), static_cast<int>((colour.bgr >> 8) & 0xFF),
            static_cast<int>((colour.bgr >> 16) & 0xFF)};
}

// Teilomat's picture places: the wall and the table top stretched, the shelf at its own size.
const QRect WallRect(848, 0, 449, 569);
const QPoint ShelfAt(952, 275);
const QRect TableRect(0, -4, 937, 569);

} // namespace

BareWindow::BareWindow()
    : m_wall(QStringLiteral(":/bare/wall.jpg")), m_shelf(QStringLiteral(":/bare/shelf.jpg")),
      m_table(QStringLiteral(":/bare/tabletop.bmp"))
{
    setWindowTitle(QStringLiteral("Bare Qt"));
    resize(1295, 559);

    auto button = [this](int top, std::string_view caption) {
        auto* b = new QPushButton(text(caption), this);
        b->setGeometry(1144, top, 120, 30);
        return b;
    };
    button(224, Texts::End);
    for (const board::Strip& row : board::Catalogue) {
        const board::KindInfo& kind = board::info(row.kind);
        auto* strip = new QLabel(this);
        strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
        strip->setAlignment(Qt::AlignCenter);
        strip->setAutoFillBackground(true);
        QPalette colours = strip->palette();
        colours.setColor(QPalette::Window, colourOf(kind.colour, colours));
        strip->setPalette(colours);
        strip->setGeometry(row.homeLeft, row.homeTop, board::StubWidth, kind.height);
        m_strips[static_cast<std::size_t>(row.number - 1)] = strip;
    }
    m_values = button(178, Texts::ShowValues);
    button(132, Texts::TidyUp);
    button(86, Texts::Frame);
    button(40, Texts::Instructions);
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
    QPainter painter(&m_table);
    QPoint at;
    for (const board::FrameStroke& stroke : board::frameStrokes()) {
        const QPoint to(stroke.x, stroke.y);
        if (stroke.op == board::FrameStroke::Op::LineTo) {
            painter.setPen(QPen(Qt::black, stroke.penWidth, Qt::SolidLine, Qt::SquareCap));
            painter.drawLine(at, to);
        }
        at = to;
    }
    update(TableRect);
}

void BareWindow::ToggleValues()
{
    const bool shown = !m_strips[0]->text().isEmpty();
    m_values->setText(text(shown ? Texts::ShowValues : Texts::HideValues));
    for (const board::Strip& row : board::Catalogue) {
        m_strips[static_cast<std::size_t>(row.number - 1)]->setText(
            text(board::captionAfterToggle(row.kind, shown)));
    }
}
