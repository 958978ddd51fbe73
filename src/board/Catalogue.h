#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The 28 fraction strips of the shelf: fixed data. A strip's run-time state (place, width, caption,
// stacking) lives in its control, never here.
namespace board {

enum class StripKind { Whole, Half, Third, Quarter };

// The length of a whole strip in window pixels; every other kind is an exact fraction of it, which
// is what lets a child compare lengths on the table.
inline constexpr int UnitLength = 360;
// Width of every strip resting in the shelf, whatever its kind.
inline constexpr int StubWidth = 33;

// A strip's colour: either a fixed 0x00BBGGRR value (red in the lowest byte) or the selection
// colour of the desktop's colour scheme, which only the window system can resolve.
struct Colour {
    enum class Source { Fixed, SchemeHighlight };
    Source source;
    std::uint32_t bgr; // meaningful only for Source::Fixed

    static constexpr Colour fixed(std::uint32_t value) { return {Source::Fixed, value}; }
    static constexpr Colour schemeHighlight() { return {Source::SchemeHighlight, 0}; }
    // The colour as one 32-bit code: the 0x00BBGGRR value, or for the scheme's selection colour
    // the top bit set and the scheme's index for it (13), the encoding vcl::TColor reads.
    constexpr std::uint32_t code() const
    {
        return source == Source::Fixed ? bgr : 0x80000000u | 13u;
    }
    constexpr bool operator==(const Colour&) const = default;
};

struct KindInfo {
    int count;
    Colour colour;
    int denominator;
    int height;     // pixels, the same as a stub and on the table
    int fontPixels; // caption character height
    bool boldFont;
    std::string_view label;
};

inline constexpr std::array<KindInfo, 4> Kinds{{
    {4, Colour::fixed(0x0000FF00), 1, 40, 28, true, " 1 "},
    {8, Colour::fixed(0x000000FF), 2, 33, 19, false, "1/2"},
    {8, Colour::schemeHighlight(), 3, 33, 19, false, "1/3"},
    {8, Colour::fixed(1501667), 4, 29, 19, false, "1/4"}, // red 227, green 233, blue 22
}};

constexpr const KindInfo& info(StripKind kind)
{
    return Kinds[static_cast<std::size_t>(kind)];
}

// One hop of the glide back to the shelf: the strip is shown at `left` and held there.
struct GlideHop {
    int left;
    int pauseMs;
};

// Most strips hop right along their home row in 100-pixel steps; strip 3 takes two longer hops.
inline constexpr std::array<GlideHop, 5> FiveHops{
    {{400, 20}, {500, 20}, {600, 20}, {700, 20}, {800, 20}}};
inline constexpr std::array<GlideHop, 2> TwoHops{{{500, 70}, {700, 70}}};

struct Strip {
    int number; // 1 … 28; the control is named "Panel" + number
    StripKind kind;
    int homeLeft;
    int homeTop;
    std::span<const GlideHop> hops;
};

using enum StripKind;

// Numbering follows the kinds except strip 19, a quarter among the thirds: every rule that depends
// on the kind reads the kind column, never a number range.
inline constexpr std::array<Strip, 28> Catalogue{{
    {1, Whole, 1000, 354, FiveHops},    {2, Whole, 1035, 354, FiveHops},
    {3, Whole, 1000, 313, TwoHops},     {4, Whole, 1035, 313, FiveHops},
    {5, Half, 1141, 360, FiveHops},     {6, Half, 1176, 360, FiveHops},
    {7, Half, 1211, 360, FiveHops},     {8, Half, 1141, 326, FiveHops},
    {9, Half, 1176, 326, FiveHops},     {10, Half, 1211, 326, FiveHops},
    {11, Half, 1211, 292, FiveHops},    {12, Half, 1176, 292, FiveHops},
    {13, Third, 978, 488, FiveHops},    {14, Third, 1012, 488, FiveHops},
    {15, Third, 1046, 488, FiveHops},   {16, Third, 978, 454, FiveHops},
    {17, Third, 1012, 454, FiveHops},   {18, Third, 1046, 454, FiveHops},
    {19, Quarter, 1141, 488, FiveHops}, {20, Third, 1012, 420, FiveHops},
    {21, Third, 1046, 420, FiveHops},   {22, Quarter, 1176, 488, FiveHops},
    {23, Quarter, 1211, 488, FiveHops}, {24, Quarter, 1141, 454, FiveHops},
    {25, Quarter, 1176, 454, FiveHops}, {26, Quarter, 1211, 454, FiveHops},
    {27, Quarter, 1176, 420, FiveHops}, {28, Quarter, 1211, 420, FiveHops},
}};

} // namespace board
