#pragma once

#include <array>
#include <string_view>

// Where everything stands in the window, in client pixels (origin top left, y downwards), and the
// pixel sizes of the pictures. Fixed data, like the strip catalogue beside it: the window, the
// program that paints the pictures and the benchmarks' bare window all read it from here.
namespace board::layout {

struct Size {
    int width;
    int height;
};

struct Rect {
    int left;
    int top;
    int width;
    int height;

    constexpr int right() const { return left + width; }  // exclusive
    constexpr int bottom() const { return top + height; } // exclusive
};

inline constexpr Size ClientSize{1295, 559};
inline constexpr std::string_view WindowIcon = ":/teilomat.ico";
inline constexpr int WindowIconSize = 32;
// The penguin is also painted at these sizes (IconResourcePrefix + "<size>.png"): the desktop's
// icon theme installs them all, and the window offers those a title bar or task bar may want.
inline constexpr std::array<int, 10> IconSizes{16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
inline constexpr std::string_view IconResourcePrefix = ":/icons/teilomat-";

// The three pictures and the pixels they hold. Each is also painted at 2 and 3 times as many
// pixels a side, for screens with that many device pixels to a window pixel; "name@2x.ext" beside
// "name.ext". Every size and place here stays in window pixels whichever is shown.
inline constexpr int MaxPictureScale = 3;
// The table top and the wall are stretched to their place; the shelf is shown at its own size. The
// table top starts 4 pixels above the window, so that its top row of knots is cut, and reaches 6
// below it.
struct Picture {
    std::string_view name;     // of its control
    std::string_view what;     // in messages about it
    std::string_view resource; // where the program holds its file
    Rect place;
    Size pixels;
};
inline constexpr Picture Wall{"Image2", "wall", ":/wall.jpg", {848, 0, 449, 569}, {243, 160}};
inline constexpr Picture Shelf{"Image1", "shelf", ":/shelf.jpg", {952, 275, 324, 281}, {324, 281}};
inline constexpr Picture TableTop{
    "Image3", "table top", ":/tabletop.bmp", {0, -4, 937, 569}, {725, 160}};

// The button column on the right, top to bottom at a pitch of 46 pixels.
inline constexpr int ButtonLeft = 1144;
inline constexpr Size ButtonSize{120, 30};
inline constexpr int ButtonFontPixels = 19;
struct ButtonPlace {
    std::string_view name;
    int top;

    constexpr Rect place() const { return {ButtonLeft, top, ButtonSize.width, ButtonSize.height}; }
};
inline constexpr ButtonPlace InstructionsButton{"Button5", 40};
inline constexpr ButtonPlace FrameButton{"Button4", 86};
inline constexpr ButtonPlace TidyUpButton{"Button3", 132};
inline constexpr ButtonPlace ValuesButton{"Button1", 178};
inline constexpr ButtonPlace EndButton{"Button2", 224};

// The instructions panel, hidden at start, and the text box filling its inside (a one-pixel edge).
inline constexpr Rect Instructions{128, 20, 400, 520};
inline constexpr Rect InstructionsText{1, 1, 398, 518};
inline constexpr int InstructionsFontPixels = 16;

} // namespace board::layout
