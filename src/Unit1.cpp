/*
 * Builds the main window from board::layout: the wall, shelf and table-top pictures, the five
 * buttons, one panel per catalogue strip and a hidden instructions panel, each named for screen
 * readers. Strip panels are kept in Strips at their catalogue number minus one, and StripOf maps a
 * clicked control back to its catalogue row by that position. A left click widens a strip and
 * hands it to the window manager to drag, and a right click glides it back to its home place.
 * Tidy-up starts a new instance and ends this one only once the new one reports ready.
 */
#include "Unit1.h"

#include "Texts.h"
#include "board/Layout.h"
#include "board/Rules.h"
#include "vcl/Accessible.h"
#include "vcl/Application.h"
#include "vcl/Components.h"
#include "vcl/Picture.h"
#include "vcl/ReportError.h"
#include "vcl/Sleep.h"
#include "vcl/WinExec.h"

// Starts null; main hands it to CreateForm.
TForm1* Form1 = nullptr;

namespace layout = board::layout;
using vcl::TMouseButton;

TForm1::TForm1()
{
    SetName("Form1");
    SetCaption(Texts::Title);
    SetClientSize(layout::ClientSize.width, layout::ClientSize.height);
    SetIcon(layout::WindowIcon, OtherIconSizes());

    BuildPictures();
    Button2 = BuildButton(layout::EndButton, Texts::End, &TForm1::Button2Click);
    BuildStrips();
    Button1 = BuildButton(layout::ValuesButton, Texts::ShowValues, &TForm1::Button1Click);
    Button3 = BuildButton(layout::TidyUpButton, Texts::TidyUp, &TForm1::Button3Click);
    Button4 = BuildButton(layout::FrameButton, Texts::Frame, &TForm1::Button4Click);
    BuildInstructions();
    Button5 = BuildButton(layout::InstructionsButton, Texts::Instructions, &TForm1::Button5Click);
    // "Ende" first, so it has the focus at start; strips are no tab stops.
    SetTabOrder({Button2, Button1, Button3, Button4, Memo1, Button5});
    Button2->SetFocus();

    // Bound last, after every control exists, because both handlers use Image1, Image2 and Image3.
    OnCreate = [this](vcl::TObject* sender) { FormCreate(sender); };
    OnMouseMove = [this](vcl::TObject* sender, vcl::TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
}

vcl::TImage* TForm1::BuildPicture(const layout::Picture& picture)
{
    auto* image = new vcl::TImage(this);
    image->SetName(picture.name);
    image->SetBounds(picture.place.left, picture.place.top, picture.place.width,
                     picture.place.height);
    // If the picture cannot be loaded, creation fails with the loader's error text.
    vcl::LoadedPicture loaded = vcl::LoadPicture(picture.resource, picture.what, PictureScale());
    if (!loaded.picture) {
        FailCreate(loaded.error);
    }
    image->SetPicture(std::move(loaded.picture));
    return image;
}

int TForm1::PictureScale()
{
    return vcl::ScreenPictureScale(layout::MaxPictureScale);
}

std::vector<std::string> TForm1::OtherIconSizes()
{
    // Title bars and task bars want the icon at up to twice its size, more on fine screens (the
    // program holds the sizes up to 128 pixels).
    std::vector<std::string> icons;
    for (const int size : layout::IconSizes) {
        // With a 32-pixel window icon at picture scale 1, every listed size up to 64 except 32 is
        // added; at scale 2 the limit becomes 128.
        if (size != layout::WindowIconSize && size <= 2 * layout::WindowIconSize * PictureScale()) {
            icons.push_back(std::string(layout::IconResourcePrefix) + std::to_string(size) +
                            ".png");
        }
    }
    return icons;
}

void TForm1::BuildPictures()
{
    Image2 = BuildPicture(layout::Wall);
    Image2->SetStretch(true);
    vcl::SetAccessibleName(*Image2, Texts::WallName);

    Image1 = BuildPicture(layout::Shelf);
    Image1->SetAutoSize(true);
    Image1->SetHint(Texts::ShelfHint);
    Image1->SetShowHint(true);
    vcl::SetAccessibleName(*Image1, Texts::ShelfName);

    Image3 = BuildPicture(layout::TableTop);
    Image3->SetStretch(true);
    vcl::SetAccessibleName(*Image3, Texts::TableTopName);
}

void TForm1::BuildStrips()
{
    for (const board::Strip& row : board::Catalogue) {
        const board::KindInfo& kind = board::info(row.kind);
        auto* strip = new vcl::TPanel(this);
        strip->SetName("Panel" + vcl::IntToStr(row.number));
        // A strip starts at the stub width it has on the shelf; PickUp widens it to its full
        // length.
        strip->SetBounds(row.homeLeft, row.homeTop, board::StubWidth, kind.height);
        strip->SetColor(kind.colour.code());
        strip->SetFont({kind.fontPixels, kind.boldFont});
        // The names are indexed by kind, so their order must follow board::StripKind.
        strip->SetAccessibleName(Texts::StripNames[static_cast<std::size_t>(row.kind)]);
        vcl::SetAccessibleRole(*strip, QAccessible::Graphic, true);
        strip->OnMouseDown = [this](vcl::TObject* sender, TMouseButton button,
                                    vcl::TShiftState shift, int x,
                                    int y) { PanelMouseDown(sender, button, shift, x, y); };
        // Numbers must run from 1 to Strips.size(). Panel1 is strip number 1, whose caption
        // Button1Click reads to tell whether the values show.
        Strips[static_cast<std::size_t>(row.number - 1)] = strip;
    }
    Panel1 = Strips[0];
}

vcl::TButton* TForm1::BuildButton(const layout::ButtonPlace& place, std::string_view caption,
                                  void (TForm1::*onClick)(vcl::TObject*))
{
    auto* button = new vcl::TButton(this);
    button->SetName(place.name);
    const layout::Rect bounds = place.place();
    button->SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    button->SetCaption(caption);
    button->SetFont({layout::ButtonFontPixels});
    // The member pointer is captured, so each button calls its own handler on this form.
    button->OnClick = [this, onClick](vcl::TObject* sender) { (this->*onClick)(sender); };
    return button;
}

void TForm1::BuildInstructions()
{
    Panel29 = new vcl::TPanel(this);
    Panel29->SetName("Panel29");
    Panel29->SetBounds(layout::Instructions.left, layout::Instructions.top,
                       layout::Instructions.width, layout::Instructions.height);
    Panel29->SetVisible(false);
    Panel29->SetAccessibleName(Texts::InstructionsPanelName);
    vcl::SetAccessibleRole(*Panel29, QAccessible::Pane, true);

    // Memo1 is a child of Panel29, so Memo1MouseDown finds that panel as its parent and moves it.
    Memo1 = new vcl::TMemo(Panel29);
    Memo1->SetName("Memo1");
    Memo1->SetBounds(layout::InstructionsText.left, layout::InstructionsText.top,
                     layout::InstructionsText.width, layout::InstructionsText.height);
    Memo1->SetFont({layout::InstructionsFontPixels});
    Memo1->SetLines(Texts::InstructionLines);
    Memo1->SetAccessibleName(Texts::InstructionsTextName);
    Memo1->OnMouseDown = [this](vcl::TObject* sender, TMouseButton button, vcl::TShiftState shift,
                                int x, int y) { Memo1MouseDown(sender, button, shift, x, y); };
}

const board::Strip* TForm1::StripOf(const vcl::TObject* control) const
{
    // Returns the catalogue entry at the same index the panel has in Strips, or null for any
    // control that is not a strip.
    for (std::size_t i = 0; i < Strips.size(); ++i) {
        if (Strips[i] == control) {
            return &board::Catalogue[i];
        }
    }
    return nullptr;
}

// ---- window ----

void TForm1::FormCreate(vcl::TObject* /*Sender*/)
{
    // Changes nothing with this layout; kept because the shelf's place is one of the settings the
    // window applies once it exists, and they should all read here.
    Image1->SetLeft(layout::Shelf.place.left);
    Image1->SetTop(layout::Shelf.place.top);
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    SetDoubleBuffered(true);
}

void TForm1::FormMouseMove(vcl::TObject* /*Sender*/, vcl::TShiftState /*Shift*/, int /*X*/,
                           int /*Y*/)
{
    // Every mouse move over the form sets the table top and the wall to the window's outer size.
    Image3->SetHeight(OuterHeight());
    Image2->SetHeight(OuterHeight());
    Image2->SetWidth(OuterWidth());
}

void TForm1::Button2Click(vcl::TObject* /*Sender*/)
{
    Close();
}

// ---- strips ----

void TForm1::PanelMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button,
                            vcl::TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    auto* strip = dynamic_cast<vcl::TPanel*>(Sender);
    const board::Strip* row = StripOf(Sender);
    // Ignores senders that are not one of the strip panels.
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
    // The strip is widened before the drag starts, so it moves at full length.
    strip.SetWidth(board::expandedWidth(row.kind));
    // Capture is released first so that the caption-drag message sent next can take over the
    // mouse; the strip then follows the pointer as a window would by its title bar.
    vcl::ReleaseCapture();
    strip.BringToFront();
    strip.Perform(vcl::WM_NCLBUTTONDOWN, vcl::HTCAPTION, 0);
}

void TForm1::GlideBack(vcl::TPanel& strip, const board::Strip& row)
{
    // The top is set once; only the left edge moves through the hops, and each pause blocks before
    // the next one.
    const board::GlidePlan plan = board::glideBack(row);
    strip.SetTop(plan.top);
    for (const board::GlideHop& hop : plan.hops) {
        strip.SetLeft(hop.left);
        vcl::Sleep(hop.pauseMs);
    }
    // The home position and final width are set after the loop, so the strip ends in place even
    // when the plan has no hops.
    strip.SetLeft(plan.homeLeft);
    strip.SetWidth(plan.finalWidth);
}

// ---- values ----

void TForm1::Button1Click(vcl::TObject* /*Sender*/)
{
    // The state is read from strip 1's caption. The button then names the next action: after a
    // click that shows the values it reads "ohne Werte".
    const bool shownBefore = board::valuesShown(Panel1->Caption());
    Button1->SetCaption(shownBefore ? Texts::ShowValues : Texts::HideValues);
    for (const board::Strip& row : board::Catalogue) {
        // Strips are looked up by the "Panel<n>" names that BuildStrips gives them; a name that is
        // not found is skipped.
        auto* strip = vcl::FindComponent<vcl::TPanel>(*this, "Panel" + vcl::IntToStr(row.number));
        if (strip) {
            const std::string_view caption = board::captionAfterToggle(row.kind, shownBefore);
            strip->SetCaption(caption);
            // A screen reader hears the value the strip shows.
            strip->SetAccessibleDescription(caption);
        }
    }
}

// ---- frame ----

void TForm1::Button4Click(vcl::TObject* /*Sender*/)
{
    // Strokes go onto the table top's canvas, so each click draws the frame again over the
    // picture.
    DrawFrame(Image3->Canvas());
}

void DrawFrame(vcl::TCanvas& canvas)
{
    // MoveTo only moves the pen, and each LineTo draws with its own stroke's width.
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

void TForm1::Button5Click(vcl::TObject* /*Sender*/)
{
    // The same button both shows and hides the instructions.
    Panel29->SetVisible(!Panel29->Visible());
}

void TForm1::Memo1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button,
                            vcl::TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    // Only the left button moves the instructions panel; other buttons leave it alone.
    if (Button != TMouseButton::mbLeft) {
        return;
    }
    vcl::ReleaseCapture();
    auto* memo = dynamic_cast<vcl::TMemo*>(Sender);
    // The drag acts on the parent panel, so the text and its frame move together.
    auto* panel = memo ? memo->ParentAs<vcl::TPanel>() : nullptr;
    if (!panel) {
        return;
    }
    panel->BringToFront();
    panel->Perform(vcl::WM_NCLBUTTONDOWN, vcl::HTCAPTION, 0);
}

void TForm1::Button3Click(vcl::TObject* /*Sender*/)
{
    // The new instance is this same program, started again from its own path.
    const std::string program = vcl::Application->ExeName();
    // Only once the new window is there does this one go: a start that fails must never leave
    // the child without a window, and while a slow one comes up this window goes on working.
    // Further clicks start nothing more: neither while the new one comes up, nor once it has
    // taken over, nor before this window has told its own starter that it is ready.
    vcl::WinExec(program, vcl::SW_SHOW, *this, [](const vcl::StartOutcome& started) {
        // On failure the error is reported and this window stays open and usable.
        if (!started.ready()) {
            vcl::ReportError("cannot tidy up by restarting: " + started.error);
            return;
        }
        // This instance ends only after the new window is ready.
        vcl::Application->Terminate();
        vcl::Application->BringToFront();
    });
}
