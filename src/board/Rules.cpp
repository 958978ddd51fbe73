#include "Rules.h"

#include <array>

namespace board {

const Strip* findStrip(int number)
{
    if (number < 1 || number > static_cast<int>(Catalogue.size())) {
        return nullptr;
    }
    return &Catalogue[static_cast<std::size_t>(number - 1)];
}

int durationMs(const GlidePlan& plan)
{
    int total = 0;
    for (const GlideHop& hop : plan.hops) {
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

} // namespace board
