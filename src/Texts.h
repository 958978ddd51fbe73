#pragma once

#include <array>
#include <string_view>

// Every text the window shows, in one place (UTF-8).
namespace Texts {

inline constexpr std::string_view Title = "Teilomat";
inline constexpr std::string_view Instructions = "Anleitung";
inline constexpr std::string_view Frame = "Rahmen";
inline constexpr std::string_view TidyUp = "aufräumen";
inline constexpr std::string_view ShowValues = "Werte";
inline constexpr std::string_view HideValues = "ohne Werte";
inline constexpr std::string_view End = "Ende";
inline constexpr std::string_view ShelfHint = "Rechtsklick zum Zurücklegen!";

// What a screen reader calls the controls that have no caption of their own. A strip is named by
// its kind, in the order of board::StripKind (whole, half, third, quarter); its value, while the
// values show, is its description.
inline constexpr std::array<std::string_view, 4> StripNames{
    "ganzer Streifen",
    "halber Streifen",
    "Drittel-Streifen",
    "Viertel-Streifen",
};
inline constexpr std::string_view TableTopName = "Tischplatte";
inline constexpr std::string_view WallName = "Wand";
inline constexpr std::string_view ShelfName = "Regal";
inline constexpr std::string_view InstructionsPanelName = "Anleitung";
inline constexpr std::string_view InstructionsTextName = "Anleitungstext";

// Why the window cannot be shown, one line on standard error, in German and English: whoever
// reads it may not read German.
inline constexpr std::string_view NoDisplay =
    "Teilomat braucht eine grafische Oberfläche: keine Anzeige gefunden (DISPLAY/WAYLAND_DISPLAY)"
    " / Teilomat needs a graphical desktop: no display found (DISPLAY/WAYLAND_DISPLAY)";
inline constexpr std::string_view NoWaylandPlatform =
    "Teilomat braucht eine grafische Oberfläche: nur Wayland gefunden, Qts Wayland-Anbindung fehlt"
    " (qt6-wayland) / Teilomat needs a graphical desktop: only Wayland found, and Qt's Wayland"
    " platform is not installed (qt6-wayland)";
inline constexpr std::string_view TooFewColours =
    "Teilomat braucht eine Anzeige mit mehr als 256 Farben (mehr als 8 Bit je Bildpunkt)"
    " / Teilomat needs a display with more than 256 colours (more than 8 bits per pixel)";
inline constexpr std::string_view NoSuchScreen =
    "Teilomat findet den Bildschirm nicht, den DISPLAY nennt: diese Anzeige hat ihn nicht"
    " / Teilomat cannot find the screen DISPLAY names: the display has no such screen";
inline constexpr std::string_view UnknownPlatform =
    "Teilomat kennt die Plattform nicht, die QT_QPA_PLATFORM oder -platform nennt (etwa xcb"
    " oder wayland) / Teilomat does not know the platform QT_QPA_PLATFORM or -platform names"
    " (such as xcb or wayland)";
inline constexpr std::string_view WindowLost =
    "Das Fenster von Teilomat wurde von einem anderen Programm zerstört; Teilomat endet"
    " / Teilomat's window was destroyed by another program; Teilomat ends";
// QT_SCALE_FACTOR is not a positive number; the program shows at the desktop's own scale.
inline constexpr std::string_view BadScaleFactor =
    "Teilomat übergeht QT_SCALE_FACTOR: das ist keine positive Zahl"
    " / Teilomat ignores QT_SCALE_FACTOR: it is not a positive number";
// A view the program does not know was asked for (TEILOMAT_VIEW); it shows the normal one.
inline constexpr std::string_view UnknownView =
    "Teilomat kennt nur TEILOMAT_VIEW=board (Tafel); es zeigt die normale Ansicht"
    " / Teilomat knows only TEILOMAT_VIEW=board; it shows the normal view";

// The screen is too small for the whole window even at the smallest factor; it shows cut.
inline constexpr std::string_view ScreenTooSmall =
    "Teilomat: der Bildschirm ist kleiner, als das Programm braucht (mindestens 800 × 600"
    " Bildpunkte); das Fenster passt nicht ganz darauf / Teilomat: the screen is smaller than the"
    " program needs (at least 800 × 600 pixels); the window does not fit on it";

// The instructions, line by line. Some lines end with a space on purpose: they are shown exactly
// as written.
inline constexpr std::array<std::string_view, 25> InstructionLines{
    "Hallo,",
    "hier kannst du mit Teilomaten spielen.",
    "",
    "Wie geht das?",
    "Nimm dir einen grünen Streifen aus dem Regal ",
    "und lege ihn auf die Tischplatte. Jetzt probiere ",
    "aus, wie viele Möglichkeiten du findest, diesen ",
    "grünen Streifen mit anderen Teilomaten ",
    "genau auszufüllen.",
    "Der Rahmen kann dir beim Anlegen helfen. Wenn du ",
    "fertig bist, blende einmal die Werte ein.",
    "",
    "Die Streifen gleiten wieder ins Regal zurück, wenn du",
    "mit der rechten Maustaste darauf klickst.",
    "",
    "Mögliche Aufgaben:",
    "Wie viele blaue Streifen sind so lang wie ein grüner ",
    "Streifen?",
    "Wie viele Stücke benötigt man für 2 grüne Streifen, ",
    "wenn nur ein roter Streifen erlaubt ist und mindestens ",
    "ein gelber Streifen vorhanden sein muss?",
    "Erst überlegen und dann ausprobieren!",
    "",
    "Stellt euren Freunden mal eine schwere Aufgabe in",
    "der Form, das macht Spass.",
};

} // namespace Texts
