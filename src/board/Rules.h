#pragma once

#include "Catalogue.h"
#include "Layout.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

// What happens to strips, values and the frame, decided without a window. Every function returns
// values and changes nothing.
namespace board {

// The catalogue row of strip `number`, or nullptr when no strip has that number (valid: 1 … 28).
const Strip* findStrip(int number);

// Width of a picked-up strip: the unit length divided by its kind's denominator.
constexpr int expandedWidth(StripKind kind)
{
    return UnitLength / info(kind).denominator;
}

constexpr std::string_view label(StripKind kind)
{
    return info(kind).label;
}

// The glide back to the shelf: drop to the home row, show each hop in turn, then land home as a
// stub. The strip keeps its width and stacking while it hops.
struct GlidePlan {
    int top;
    std::span<const GlideHop> hops;
    int homeLeft;
    int finalWidth;
};

constexpr GlidePlan glideBack(const Strip& strip)
{
    return {strip.homeTop, strip.hops, strip.homeLeft, StubWidth};
}

// Sum of the hops' pauses: how long a glide holds the window.
int durationMs(const GlidePlan& plan);

// Values are shown exactly when strip 1 carries a caption.
constexpr bool valuesShown(std::string_view strip1Caption)
{
    return !strip1Caption.empty();
}

// The caption every strip gets when values are toggled from the state `shownBefore`.
constexpr std::string_view captionAfterToggle(StripKind kind, bool shownBefore)
{
    return shownBefore ? std::string_view{} : label(kind);
}

// The alignment frame, in the table-top bitmap's own pixels: two wholes long, split in the middle.
// Sides are drawn 3 pixels wide and top and bottom 1 pixel, so that after the table top's uneven
// stretch the outline looks even on screen.
struct FrameStroke {
    enum class Op { MoveTo, LineTo };
    Op op;
    int x;
    int y;
    int penWidth; // for LineTo; 0 for MoveTo
};

inline constexpr std::uint32_t FrameColour = 0x00000000; // black

std::span<const FrameStroke> frameStrokes();

// How many device pixels a window pixel takes. The desktop says (its scale factor: 1.5 at 150 %),
// but the whole window must fit the screen: where the desktop's factor would make it larger than
// the room the work area leaves for its client area (the work area less the window manager's
// frame, in device pixels), the largest factor at which it fits is taken instead, below 1 too (a
// whole window at 79 % on a 1024 × 768 projector is usable, a cut-off one at 100 % is not). Every
// size and place stays in window pixels; only the device pixels each one covers change.
// Never below `SmallestScale`, where captions and the instructions are still legible; a screen too
// small for that shows the window at that factor, cut. With `fillScreen` (a board view for
// whiteboards) the largest factor that fits is taken even above the desktop's; never below what
// the normal view would take.
// Factors that fit are whole multiples of 1/128, so that rounding never adds a pixel too many.
double windowScale(double desktopScale, layout::Size room, bool fillScreen = false);

// The largest whole multiple of 1/128 at which the client area fits `room` (device pixels).
constexpr double fittingScale(layout::Size room)
{
    // Rounded down, below zero too (a frame larger than the work area leaves no room).
    const auto steps = [](int length, int client) {
        const long long scaled = 128LL * length;
        return scaled / client - (scaled % client < 0 ? 1 : 0);
    };
    return static_cast<double>(std::min(steps(room.width, layout::ClientSize.width),
                                        steps(room.height, layout::ClientSize.height))) /
           128.0;
}

// The smallest screen the program is made for: 800 × 600, an old projector or netbook, less room
// for a window manager's frame of up to 15 pixels a side. The factor at which the window fits it
// (76/128, 769 × 332 device pixels, its buttons' text 11 pixels high) is the floor of windowScale.
inline constexpr layout::Size SmallestRoom{800 - 2 * 15, 600 - 2 * 15};
inline constexpr double SmallestScale = fittingScale(SmallestRoom);

// Whether the window, frame included, is cut at `scale` in `room`: the screen is smaller than the
// program needs, which deserves a word on standard error.
bool cutOff(double scale, layout::Size room);

} // namespace board
