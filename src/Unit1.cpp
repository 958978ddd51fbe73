#include "Unit1.h"

#include "Texts.h"
#include "board/Rules.h"
#include "vcl/Application.h"
#include "vcl/BitmapImage.h"
#include "vcl/Components.h"
#include "vcl/Font.h"
#include "vcl/Sleep.h"
#include "vcl/WinExec.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QResource>
#include <QScreen>

TForm1* Form1 = nullptr;

namespace {

using vcl::TMouseButton;

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QByteArray resource(const char* path)
{
    const QResource r(QString::fromLatin1(path));
    if (!r.isValid()) {
        return {};
    }
    if (r.compressionAlgorithm() != QResource::NoCompression) {
        return r.uncompressedData();
    }
    // The bytes live in the program image for its whole run: no copy needed.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                   static_cast<qsizetype>(r.size()));
}

QColor toQColor(const board::Colour& colour, const QPalette& scheme)
{
    if (colour.source == board::Colour::Source::SchemeHighlight) {
        return scheme.color(QPalette::Highlight);
    }
    return {static_cast<int>(colour.bgr & 0xFF), static_cast<int>((colour.bgr >> 8) & 0xFF),
            static_cast<int>((colour.bgr >> 16) & 0xFF)};
}

// Pictures decode into 8-bit colour with a palette where the screen cannot show more.
vcl::PixelDepth screenDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? vcl::PixelDepth::Palette8 : vcl::PixelDepth::TrueColour;
}

constexpr int ButtonLeft = 1144;
constexpr int ButtonWidth = 120;
constexpr int ButtonHeight = 30;
constexpr int ButtonFontPixels = 19;
constexpr int InstructionsFontPixels = 16;

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    SetCaption(text(Texts::Title));
    SetClientSize(1295, 559);
    SetBackground(palette().color(QPalette::Light)); // the scheme's button highlight

    BuildPictures();
    Button2 = BuildButton("Button2", 224, Texts::End, &TForm1::Button2Click);
    BuildStrips();
    Button1 = BuildButton("Button1", 178, Texts::ShowValues, &TForm1::Button1Click);
    Button3 = BuildButton("Button3", 132, Texts::TidyUp, &TForm1::Button3Click);
    Button4 = BuildButton("Button4", 86, Texts::Frame, &TForm1::Button4Click);
    BuildInstructions();
    Button5 = BuildButton("Button5", 40, Texts::Instructions, &TForm1::Button5Click);
    SetTabOrder();

    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    OnMouseMove = [this](QObject* sender, vcl::TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
}

void TForm1::BuildPictures()
{
    const vcl::PixelDepth depth = screenDepth();
    auto picture = [this](const char* name, vcl::LoadedPicture loaded) {
        auto* image = new vcl::TImage(this);
        image->setObjectName(QString::fromLatin1(name));
        if (!loaded.picture) {
            FailCreate(loaded.error);
        }
        image->SetPicture(std::move(loaded.picture));
        return image;
    };

    Image2 =
        picture("Image2", vcl::LoadJpeg(resource(":/wall.jpg"), QStringLiteral("wall"), depth));
    Image2->SetBounds(848, 0, 449, 569);
    Image2->SetStretch(true);

    Image1 =
        picture("Image1", vcl::LoadJpeg(resource(":/shelf.jpg"), QStringLiteral("shelf"), depth));
    Image1->SetBounds(952, 275, 324, 281);
    Image1->SetAutoSize(true);
    Image1->SetHint(text(Texts::ShelfHint));
    Image1->SetShowHint(true);

    Image3 =
        picture("Image3", vcl::LoadBmp(resource(":/tabletop.bmp"), QStringLiteral("table top")));
    Image3->SetBounds(0, -4, 937, 569);
    Image3->SetStretch(true);

    const QByteArray icon = resource(":/teilomat.ico");
    auto decoded = vcl::DecodeIcon({reinterpret_cast<const std::uint8_t*>(icon.constData()),
                                    static_cast<std::size_t>(icon.size())});
    if (decoded) {
        setWindowIcon(QIcon(QPixmap::fromImage(decoded.value())));
    } else {
        vcl::ReportError(QStringLiteral("cannot read the window icon: %1")
                             .arg(QString::fromStdString(decoded.error().message)));
    }
}

void TForm1::BuildStrips()
{
    const QPalette scheme = palette();
    for (const board::Strip& row : board::Catalogue) {
        const board::KindInfo& kind = board::info(row.kind);
        auto* strip = new vcl::TPanel(this);
        strip->setObjectName(QStringLiteral("Panel") + vcl::IntToStr(row.number));
        strip->SetBounds(row.homeLeft, row.homeTop, board::StubWidth, kind.height);
        strip->SetColor(toQColor(kind.colour, scheme));
        strip->setFont(vcl::SansSerif(kind.fontPixels, kind.boldFont));
        strip->OnMouseDown = [this](QObject* sender, TMouseButton button, vcl::TShiftState shift,
                                    int x, int y) { PanelMouseDown(sender, button, shift, x, y); };
        Strips[static_cast<std::size_t>(row.number - 1)] = strip;
    }
    Panel1 = Strips[0];
}

vcl::TButton* TForm1::BuildButton(const char* name, int top, std::string_view caption,
                                  void (TForm1::*onClick)(QObject*))
{
    auto* button = new vcl::TButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->SetBounds(ButtonLeft, top, ButtonWidth, ButtonHeight);
    button->SetCaption(text(caption));
    button->setFont(vcl::SansSerif(ButtonFontPixels));
    button->OnClick = [this, onClick](QObject* sender) { (this->*onClick)(sender); };
    return button;
}

void TForm1::BuildInstructions()
{
    Panel29 = new vcl::TPanel(this);
    Panel29->setObjectName(QStringLiteral("Panel29"));
    Panel29->SetBounds(128, 20, 400, 520);
    Panel29->SetVisible(false);

    Memo1 = new vcl::TMemo(Panel29);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetBounds(1, 1, 398, 518); // the panel's whole inside
    Memo1->setFont(vcl::SansSerif(InstructionsFontPixels));
    QStringList lines;
    for (std::string_view line : Texts::InstructionLines) {
        lines << text(line);
    }
    Memo1->SetLines(lines);
    Memo1->OnMouseDown = [this](QObject* sender, TMouseButton button, vcl::TShiftState shift, int x,
                                int y) { Memo1MouseDown(sender, button, shift, x, y); };
}

void TForm1::SetTabOrder()
{
    // "Ende" first, so it has the focus at start; strips are no tab stops.
    const std::array<QWidget*, 6> order{Button2, Button1, Button3, Button4, Memo1, Button5};
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    Button2->setFocus();
}

const board::Strip* TForm1::StripOf(const QObject* control) const
{
    for (std::size_t i = 0; i < Strips.size(); ++i) {
        if (Strips[i] == control) {
            return &board::Catalogue[i];
        }
    }
    return nullptr;
}

// ---- window ----

void TForm1::FormCreate(QObject* /*Sender*/)
{
    Image1->SetLeft(952);
    Image1->SetTop(275);
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    SetDoubleBuffered(true);
}

void TForm1::FormMouseMove(QObject* /*Sender*/, vcl::TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    Image3->SetHeight(OuterHeight());
    Image2->SetHeight(OuterHeight());
    Image2->SetWidth(OuterWidth());
}

void TForm1::Button2Click(QObject* /*Sender*/)
{
    Close();
}

// ---- strips ----

void TForm1::PanelMouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState /*Shift*/,
                            int /*X*/, int /*Y*/)
{
    auto* strip = dynamic_cast<vcl::TPanel*>(Sender);
    const board::Strip* row = StripOf(Sender);
    if (!strip || !row) {
        return;
    }
    switch (Button) {
    case TMouseButton::mbLeft:
        PickUp(*strip, *row);
        break;
    case TMouseButton::mbRight:
        GlideBack(*strip, *row);
        break;
    case TMouseButton::mbMiddle:
        break;
    }
}

void TForm1::PickUp(vcl::TPanel& strip, const board::Strip& row)
{
    strip.SetWidth(board::expandedWidth(row.kind));
    vcl::ReleaseCapture();
    strip.BringToFront();
    strip.Perform(vcl::WM_NCLBUTTONDOWN, vcl::HTCAPTION, 0);
}

void TForm1::GlideBack(vcl::TPanel& strip, const board::Strip& row)
{
    const board::GlidePlan plan = board::glideBack(row);
    strip.SetTop(plan.top);
    for (const board::GlideHop& hop : plan.hops) {
        strip.SetLeft(hop.left);
        vcl::Sleep(hop.pauseMs);
    }
    strip.SetLeft(plan.homeLeft);
    strip.SetWidth(plan.finalWidth);
}

// ---- values ----

void TForm1::Button1Click(QObject* /*Sender*/)
{
    const bool shownBefore = board::valuesShown(Panel1->Caption().toStdString());
    Button1->SetCaption(text(shownBefore ? Texts::ShowValues : Texts::HideValues));
    for (const board::Strip& row : board::Catalogue) {
        auto* strip = vcl::FindComponent<vcl::TPanel>(*this, QStringLiteral("Panel") +
                                                                 vcl::IntToStr(row.number));
        if (strip) {
            strip->SetCaption(text(board::captionAfterToggle(row.kind, shownBefore)));
        }
    }
}

// ---- frame ----

void TForm1::Button4Click(QObject* /*Sender*/)
{
    vcl::TCanvas& canvas = Image3->Canvas();
    canvas.Pen.Color = board::FrameColour;
    for (const board::FrameStroke& stroke : board::frameStrokes()) {
        if (stroke.op == board::FrameStroke::Op::MoveTo) {
            canvas.MoveTo(stroke.x, stroke.y);
        } else {
            canvas.Pen.Width = stroke.penWidth;
            canvas.LineTo(stroke.x, stroke.y);
        }
    }
}

// ---- instructions and tidy-up ----

void TForm1::Button5Click(QObject* /*Sender*/)
{
    Panel29->SetVisible(!Panel29->Visible());
}

void TForm1::Memo1MouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState /*Shift*/,
                            int /*X*/, int /*Y*/)
{
    if (Button != TMouseButton::mbLeft) {
        return;
    }
    vcl::ReleaseCapture();
    auto* memo = qobject_cast<QWidget*>(Sender);
    auto* panel = memo ? dynamic_cast<vcl::TPanel*>(memo->parentWidget()) : nullptr;
    if (!panel) {
        return;
    }
    panel->BringToFront();
    panel->Perform(vcl::WM_NCLBUTTONDOWN, vcl::HTCAPTION, 0);
}

void TForm1::Button3Click(QObject* /*Sender*/)
{
    const QString program = vcl::Application->ExeName();
    // Only once the new window is there does this one go: a start that fails must never leave
    // the child without a window, and while a slow one comes up this window goes on working.
    // A second click meanwhile starts nothing more.
    vcl::WinExec(program, vcl::SW_SHOW, *this, [](const vcl::StartOutcome& started) {
        if (!started.ready()) {
            vcl::ReportError(QStringLiteral("cannot tidy up by restarting: %1").arg(started.error));
            return;
        }
        vcl::Application->Terminate();
        vcl::Application->BringToFront();
    });
}
