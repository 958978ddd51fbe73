#pragma once

#include "Catalogue.h"
#include "Layout.h"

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
// frame, in device pixels), the largest factor at which it fits is taken instead, yet never less
// than 1: below that the layout's fixed pixel sizes would stop meaning what they say, and a
// screen too small at 1 shows the window as at any other 1. With `fillScreen` (a board view for
// whiteboards) the largest factor that fits is taken even above the desktop's; never below what
// the normal view would take.
// Factors that fit are whole multiples of 1/128, so that rounding never adds a pixel too many.
double windowScale(double desktopScale, layout::Size room, bool fillScreen = false);

} // namespace board
