#pragma once

#include "vcl/Button.h"
#include "vcl/Form.h"
#include "vcl/Image.h"
#include "vcl/Memo.h"
#include "vcl/Panel.h"

#include <array>

namespace board {
struct Strip;
}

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

    void FormCreate(QObject* Sender);
    void FormMouseMove(QObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void Button2Click(QObject* Sender);
    // Serves every strip, Panel1 … Panel28: its constants come from the strip catalogue.
    void PanelMouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                        int Y);
    void Button1Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Memo1MouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                        int Y);
    void Button3Click(QObject* Sender);

private:
    void BuildPictures();
    void BuildStrips();
    vcl::TButton* BuildButton(const char* name, int top, std::string_view caption,
                              void (TForm1::*onClick)(QObject*));
    void BuildInstructions();
    void SetTabOrder();

    void PickUp(vcl::TPanel& strip, const board::Strip& row);
    void GlideBack(vcl::TPanel& strip, const board::Strip& row);
    const board::Strip* StripOf(const QObject* control) const;
};

extern TForm1* Form1;
