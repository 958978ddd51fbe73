#pragma once

#include "vcl/Button.h"
#include "vcl/Form.h"
#include "vcl/Image.h"
#include "vcl/Memo.h"
#include "vcl/Panel.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace board {
struct Strip;
namespace layout {
struct ButtonPlace;
struct Picture;
} // namespace layout
} // namespace board

// The main window: its layout and every handler of what a child can do in it.
class TForm1 : public vcl::TForm {
public:
    TForm1();

    // Controls, by the names the handlers use.
    vcl::TImage* Image2 = nullptr;         // wall
    vcl::TImage* Image1 = nullptr;         // shelf
    vcl::TImage* Image3 = nullptr;         // table top
    vcl::TButton* Button2 = nullptr;       // "Ende"
    std::array<vcl::TPanel*, 28> Strips{}; // Panel1 … Panel28, in strip-number order
    vcl::TPanel* Panel1 = nullptr;         // strip 1, whose caption tells whether values show
    vcl::TButton* Button1 = nullptr;       // "Werte" / "ohne Werte"
    vcl::TButton* Button3 = nullptr;       // "aufräumen"
    vcl::TButton* Button4 = nullptr;       // "Rahmen"
    vcl::TPanel* Panel29 = nullptr;        // the instructions
    vcl::TMemo* Memo1 = nullptr;
    vcl::TButton* Button5 = nullptr; // "Anleitung"

    void FormCreate(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void Button2Click(vcl::TObject* Sender);
    // Serves every strip, Panel1 … Panel28: its constants come from the strip catalogue.
    void PanelMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                        int X, int Y);
    void Button1Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);
    void Memo1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                        int X, int Y);
    void Button3Click(vcl::TObject* Sender);

private:
    vcl::TImage* BuildPicture(const board::layout::Picture& picture);
    void BuildPictures();
    // How many picture pixels a side the screen wants for each window pixel.
    static int PictureScale();
    // The window icon's sizes besides the Windows icon's own, as resources.
    static std::vector<std::string> OtherIconSizes();
    void BuildStrips();
    vcl::TButton* BuildButton(const board::layout::ButtonPlace& place, std::string_view caption,
                              void (TForm1::*onClick)(vcl::TObject*));
    void BuildInstructions();

    void PickUp(vcl::TPanel& strip, const board::Strip& row);
    void GlideBack(vcl::TPanel& strip, const board::Strip& row);
    const board::Strip* StripOf(const vcl::TObject* control) const;
};

extern TForm1* Form1;

// The alignment frame ("Rahmen"), drawn onto the table top's canvas in the picture's own pixels.
void DrawFrame(vcl::TCanvas& canvas);
