#pragma once

#include <QAccessible>
#include <QObject>
#include <string_view>

// What assistive technology (a screen reader, a tool that reads the accessibility tree) learns of
// the controls. Qt already names push buttons by their captions and a window by its title, and a
// text box offers its text. A plain panel would be an anonymous "filler", and a picture control,
// which has no widget of its own, would not be there at all: these functions fill both gaps.
namespace vcl {

class TPanel;

// Has our windows, pictures and panels described by interfaces of ours. Safe to call again. The
// application calls it before any window is made: an interface, once made, is kept for the
// object's life, and Qt may make one early (Qt 6.8 does when a window's title is set), so a
// window asked for before would keep Qt's plain interface.
void InstallAccessibleInterfaces();

// What `control` is called, for a widget its accessibleName, for a picture control the property
// of the same name. Assistive technology is told of each change (QAccessible::NameChanged).
void SetAccessibleName(QObject& control, std::string_view name);
// What it says beyond its name (a value, for instance); empty for nothing. Each change is told
// (QAccessible::DescriptionChanged).
void SetAccessibleDescription(QObject& control, std::string_view description);
// What `panel` is (QAccessible::Graphic, QAccessible::Pane, …) and whether the user moves it
// about with the pointer. From then on every move and resize of the panel is reported
// (QAccessible::LocationChanged), whoever makes it: a handler or the move loop.
//
void SetAccessibleRole(TPanel& panel, QAccessible::Role role, bool movable);

} // namespace vcl
