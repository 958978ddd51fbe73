/*
 * Implements the out-of-line rules: strip lookup by number, the glide's total pause, the frame's
 * stroke table, and the window's scale and cut-off checks, all from fixed data.
 */
#include "Rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace board {

const Strip* findStrip(int number)
{
    // Numbers are 1-based: 28 maps to index 27, while 0 or 29 yields nullptr.
    if (number < 1 || number > static_cast<int>(Catalogue.size())) {
        return nullptr;
    }
    return &Catalogue[static_cast<std::size_t>(number - 1)];
}

int durationMs(const GlidePlan& plan)
{
    int total = 0;
    for (const GlideHop& hop : plan.hops) {
        // A FiveHops glide totals 5 × 20 = 100 ms; strip 3's TwoHops totals 140 ms.
        total += hop.pauseMs;
    }
    return total;
}

namespace {
using Op = FrameStroke::Op;
constexpr std::array<FrameStroke, 7> Frame{{
    {Op::MoveTo, 60, 10, 0},
    {Op::LineTo, 60, 150, 3},  // left side
    {Op::LineTo, 620, 150, 1}, // bottom
    {Op::LineTo, 620, 10, 3},  // right side
    {Op::LineTo, 60, 10, 1},   // top
    {Op::MoveTo, 340, 10, 0},
    {Op::LineTo, 340, 150, 1}, // divider
}};
} // namespace

std::span<const FrameStroke> frameStrokes()
{
    return Frame;
}

double windowScale(double desktopScale, layout::Size room, bool fillScreen)
{
    const double fits = fittingScale(room);
    // A desktop set below the floor keeps its own factor: someone chose it.
    const double normal =
        desktopScale <= fits ? desktopScale : std::max(fits, std::min(desktopScale, SmallestScale));
    return fillScreen ? std::max(normal, fits) : normal;
}

bool cutOff(double scale, layout::Size room)
{
    // The small subtraction keeps an exact product such as 1295 × 1.0 from ceiling one pixel too
    // many through rounding error.
    return std::ceil(layout::ClientSize.width * scale - 1e-9) > room.width ||
           std::ceil(layout::ClientSize.height * scale - 1e-9) > room.height;
}

} // namespace board
