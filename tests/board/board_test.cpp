/*
 * Checks the board rules in Rules.h against fixed tables. The first tables cover the 28-strip
 * catalogue: kinds, home places, widths, heights, labels and colours. Further tests cover the
 * glide that returns any strip to its home as a stub, the caption toggle, and the frame's stroke
 * sequence. The last tests cover how large the window may be drawn and when the client area is cut
 * off. Every test calls free functions directly and keeps no shared state, so the tests may run in
 * any order. Where a window factor is not known exactly, the test checks a property instead: the
 * result is the largest multiple of 1/128 that fits the room.
 */
#include "board/Rules.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

using namespace board;

namespace {

// The facts a child sees of each strip, for a strip of every kind, the first and last of each
// block, and the ones whose number does not tell their kind (19, 20, 21).
struct StripFacts {
    int number;
    StripKind kind;
    int homeLeft, homeTop;
    // Both of these depend only on the kind and are read through expandedWidth(kind) and
    // info(kind).height, so every row of one kind repeats the same pair.
    int expandedWidth, height;
    std::string_view label;
};

// The fixture has no members of its own and only carries StripFacts as the test parameter.
class StripFactsTest : public testing::TestWithParam<StripFacts> {};

TEST_P(StripFactsTest, KindPlaceWidthHeightAndLabelFollowTheCatalogue)
{
    const StripFacts& want = GetParam();
    const Strip* strip = findStrip(want.number);
    // This is an assert rather than an expect, so the test stops before the lines below
    // dereference a null strip.
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->number, want.number);
    EXPECT_EQ(strip->kind, want.kind);
    EXPECT_EQ(strip->homeLeft, want.homeLeft);
    EXPECT_EQ(strip->homeTop, want.homeTop);
    EXPECT_EQ(expandedWidth(strip->kind), want.expandedWidth);
    EXPECT_EQ(info(strip->kind).height, want.height);
    EXPECT_EQ(label(strip->kind), want.label);
}

// The generated name ends in the strip number, for example
// Catalogue/StripFactsTest.KindPlaceWidthHeightAndLabelFollowTheCatalogue/Strip19.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, StripFactsTest,
    testing::Values(StripFacts{1, StripKind::Whole, 1000, 354, 360, 40, " 1 "},
                    StripFacts{3, StripKind::Whole, 1000, 313, 360, 40, " 1 "},
                    StripFacts{4, StripKind::Whole, 1035, 313, 360, 40, " 1 "},
                    StripFacts{5, StripKind::Half, 1141, 360, 180, 33, "1/2"},
                    StripFacts{12, StripKind::Half, 1176, 292, 180, 33, "1/2"},
                    StripFacts{13, StripKind::Third, 978, 488, 120, 33, "1/3"},
                    StripFacts{18, StripKind::Third, 1046, 454, 120, 33, "1/3"},
                    StripFacts{19, StripKind::Quarter, 1141, 488, 90, 29, "1/4"},
                    StripFacts{20, StripKind::Third, 1012, 420, 120, 33, "1/3"},
                    StripFacts{21, StripKind::Third, 1046, 420, 120, 33, "1/3"},
                    StripFacts{22, StripKind::Quarter, 1176, 488, 90, 29, "1/4"},
                    StripFacts{28, StripKind::Quarter, 1211, 420, 90, 29, "1/4"}),
    [](const auto& info) { return "Strip" + std::to_string(info.param.number); });

TEST(Catalogue, HoldsTwentyEightStripsNumberedInOrderWithTheRightCountPerKind)
{
    ASSERT_EQ(Catalogue.size(), 28u);
    for (std::size_t i = 0; i < Catalogue.size(); ++i) {
        // Slot i must hold strip i + 1, so Catalogue[0] is strip 1 and Catalogue[27] is strip 28.
        EXPECT_EQ(Catalogue[i].number, static_cast<int>(i) + 1);
    }
    for (StripKind kind :
         {StripKind::Whole, StripKind::Half, StripKind::Third, StripKind::Quarter}) {
        const auto n = std::count_if(Catalogue.begin(), Catalogue.end(),
                                     [kind](const Strip& s) { return s.kind == kind; });
        // The counts found by scanning must match the declared counts. The rows above show 4 whole
        // strips (1 to 4), 8 halves (5 to 12), 8 thirds (13 to 18, 20, 21) and 8 quarters (19, 22
        // to 28), which makes 28.
        EXPECT_EQ(n, info(kind).count);
    }
    EXPECT_EQ(info(StripKind::Whole).count, 4);
    EXPECT_EQ(info(StripKind::Quarter).count, 8);
    // A number outside 1 to 28 finds nothing, and that includes zero and negatives.
    EXPECT_EQ(findStrip(0), nullptr);
    EXPECT_EQ(findStrip(29), nullptr);
    EXPECT_EQ(findStrip(-1), nullptr);
}

TEST(Catalogue, ExpandedWidthsAreExactFractionsOfAWhole)
{
    // UnitLength must divide by 2, 3 and 4 with no remainder. With the widths in the table that
    // means 360 = 2 × 180 = 3 × 120 = 4 × 90.
    EXPECT_EQ(expandedWidth(StripKind::Whole), UnitLength);
    EXPECT_EQ(2 * expandedWidth(StripKind::Half), UnitLength);
    EXPECT_EQ(3 * expandedWidth(StripKind::Third), UnitLength);
    EXPECT_EQ(4 * expandedWidth(StripKind::Quarter), UnitLength);
}

TEST(Catalogue, ColoursAreGreenRedSchemeBlueAndYellow)
{
    // The packed value keeps red in the low byte, then green, then blue, so 0x0000FF00 is pure
    // green and 0x000000FF pure red.
    EXPECT_EQ(info(StripKind::Whole).colour, Colour::fixed(0x0000FF00));
    EXPECT_EQ(info(StripKind::Half).colour, Colour::fixed(0x000000FF));
    EXPECT_EQ(info(StripKind::Third).colour, Colour::schemeHighlight());
    const Colour yellow = info(StripKind::Quarter).colour;
    // The yellow is read back channel by channel: red 227, green 233, blue 22.
    EXPECT_EQ(yellow.bgr & 0xFF, 227u);
    EXPECT_EQ((yellow.bgr >> 8) & 0xFF, 233u);
    EXPECT_EQ((yellow.bgr >> 16) & 0xFF, 22u);
}

// Stubs must stand in the shelf's compartments: no two share a place, no two overlap, and each
// block rests on one board line.
TEST(Catalogue, HomePlacesAreDistinctNonOverlappingAndRestOnTheBoards)
{
    std::set<std::pair<int, int>> places;
    for (const Strip& s : Catalogue) {
        // emplace returns false as its second value when the same (left, top) pair is already
        // present, so this flags a strip that shares its place with an earlier one.
        EXPECT_TRUE(places.emplace(s.homeLeft, s.homeTop).second) << "strip " << s.number;
    }
    for (const Strip& a : Catalogue) {
        for (const Strip& b : Catalogue) {
            // Each unordered pair is visited once, and a strip is never compared with itself.
            if (a.number >= b.number) {
                continue;
            }
            // Two rectangles are apart when one lies wholly left of, right of, above or below the
            // other. Width is StubWidth for all strips, while height depends on the kind. For
            // example, strip 3 at top 313 with height 40 ends at 353, which is at or above strip
            // 1's top of 354.
            const bool apart = a.homeLeft + StubWidth <= b.homeLeft ||
                               b.homeLeft + StubWidth <= a.homeLeft ||
                               a.homeTop + info(a.kind).height <= b.homeTop ||
                               b.homeTop + info(b.kind).height <= a.homeTop;
            EXPECT_TRUE(apart) << "strips " << a.number << " and " << b.number << " overlap";
        }
    }
    // These are the bottom edges of each kind's lowest stub, homeTop plus height. For example,
    // whole strip 1 gives 354 + 40 = 394, quarter 19 gives 488 + 29 = 517, third 13 gives 488 + 33
    // = 521, and half 5 gives 360 + 33 = 393.
    const std::vector<std::pair<StripKind, int>> lowestBottom{{StripKind::Whole, 394},
                                                              {StripKind::Half, 393},
                                                              {StripKind::Third, 521},
                                                              {StripKind::Quarter, 517}};
    for (const auto& [kind, bottom] : lowestBottom) {
        // Starting from 0 is enough because every bottom edge is positive.
        int lowest = 0;
        for (const Strip& s : Catalogue) {
            if (s.kind == kind) {
                lowest = std::max(lowest, s.homeTop + info(kind).height);
            }
        }
        EXPECT_EQ(lowest, bottom);
    }
}

TEST(Glide, EveryStripDropsToItsRowHopsRightAndLandsHomeAsAStub)
{
    for (const Strip& s : Catalogue) {
        SCOPED_TRACE("strip " + std::to_string(s.number));
        const GlidePlan plan = glideBack(s);
        EXPECT_EQ(plan.top, s.homeTop);
        EXPECT_EQ(plan.homeLeft, s.homeLeft);
        // Every kind ends its glide at the same width of 33, whatever width it was expanded to.
        EXPECT_EQ(plan.finalWidth, 33);
        std::vector<std::pair<int, int>> hops;
        for (const GlideHop& h : plan.hops) {
            hops.emplace_back(h.left, h.pauseMs);
        }
        // Strip 3 alone takes two hops with longer pauses, while every other strip takes five.
        // durationMs sums the pauses: 2 × 70 = 140 and 5 × 20 = 100.
        if (s.number == 3) {
            EXPECT_EQ(hops, (std::vector<std::pair<int, int>>{{500, 70}, {700, 70}}));
            EXPECT_EQ(durationMs(plan), 140);
        } else {
            EXPECT_EQ(hops, (std::vector<std::pair<int, int>>{
                                {400, 20}, {500, 20}, {600, 20}, {700, 20}, {800, 20}}));
            EXPECT_EQ(durationMs(plan), 100);
        }
    }
}

TEST(Values, StateIsReadFromStripOneAndToggleGivesLabelsOrBlanks)
{
    // The shown state is read from the caption alone: only the empty caption counts as hidden.
    EXPECT_FALSE(valuesShown(""));
    EXPECT_TRUE(valuesShown(" 1 "));
    EXPECT_TRUE(valuesShown("x")); // any caption counts as shown
    for (const Strip& s : Catalogue) {
        // Toggling from hidden gives the kind's label, and toggling from shown gives an empty
        // caption, for every strip.
        EXPECT_EQ(captionAfterToggle(s.kind, false), label(s.kind));
        EXPECT_EQ(captionAfterToggle(s.kind, true), "");
    }
    EXPECT_EQ(label(findStrip(19)->kind), "1/4");
    EXPECT_EQ(label(findStrip(1)->kind), " 1 ");
}

TEST(Frame, IsDrawnInOrderWithThickSidesAndThinTopBottomAndDivider)
{
    using Op = FrameStroke::Op;
    // Each entry is (op, x, y, pen width), with pen 0 on moves. Sides use pen 3 and top and bottom
    // use pen 1. The divider at x = 340 lies midway between 60 and 620.
    const std::vector<std::tuple<Op, int, int, int>> want{
        {Op::MoveTo, 60, 10, 0},   {Op::LineTo, 60, 150, 3}, {Op::LineTo, 620, 150, 1},
        {Op::LineTo, 620, 10, 3},  {Op::LineTo, 60, 10, 1},  {Op::MoveTo, 340, 10, 0},
        {Op::LineTo, 340, 150, 1},
    };
    std::vector<std::tuple<Op, int, int, int>> got;
    for (const FrameStroke& s : frameStrokes()) {
        got.emplace_back(s.op, s.x, s.y, s.penWidth);
    }
    EXPECT_EQ(got, want);
    // Under the packing described above, 0 is black.
    EXPECT_EQ(FrameColour, 0u);
}

namespace layout = board::layout;

TEST(WindowScale, TheWholeWindowFitsTheRoomAtTheLargestFactorAllowed)
{
    // Room for the client area: a screen's work area less an openbox frame (10 px across, 31 down)
    // and a panel of 0 or 48 px, in device pixels.
    struct Row {
        const char* screen;
        double desktop;
        layout::Size room;
        bool fillScreen;
        double want; // exactly; or, where below 0, "fits and lies within 1/128 of filling"
    };
    const std::vector<Row> rows{
        {"1920x1080 at 100 %", 1.0, {1910, 1049}, false, 1.0},
        {"1920x1080 at 125 %", 1.25, {1910, 1049}, false, 1.25},
        {"1920x1080 at 150 %: too wide, the largest fit", 1.5, {1910, 1049}, false, -1},
        {"2560x1440 at 200 %: too wide", 2.0, {2550, 1409}, false, -1},
        {"3840x2160 at 250 %", 2.5, {3830, 2081}, false, 2.5},
        {"3840x2160 at 300 %: too wide", 3.0, {3830, 2081}, false, -1},
        {"1366x768 at 100 %: just fits at 1", 1.0, {1356, 689}, false, 1.0},
        {"1280x720 at 150 %: too narrow even at 1, the largest fit below 1",
         1.5,
         {1270, 641},
         false,
         -1},
        // Classroom screens too narrow at 100 %: the largest fit below 1, in 1/128 steps.
        {"1024x768 projector at 100 %", 1.0, {1014, 737}, false, 100.0 / 128},
        {"1024x768 with a 48 px panel", 1.0, {1014, 689}, false, 100.0 / 128},
        {"1280x800 at 100 %", 1.0, {1270, 769}, false, 125.0 / 128},
        {"1280x800 at 125 %", 1.25, {1270, 769}, false, 125.0 / 128},
        {"1280x1024 at 100 %", 1.0, {1270, 993}, false, 125.0 / 128},
        {"1024x600 netbook at 100 %", 1.0, {1014, 569}, false, 100.0 / 128},
        {"1024x600 with a 48 px panel", 1.0, {1014, 521}, false, 100.0 / 128},
        {"800x600 at 100 %", 1.0, {790, 569}, false, 78.0 / 128},
        {"800x600 at 200 %", 2.0, {790, 569}, false, 78.0 / 128},
        {"640x480 at 100 %: below the floor, the floor", 1.0, {630, 449}, false, 76.0 / 128},
        {"a desktop set below the floor on a tiny screen keeps its own factor",
         0.5,
         {630, 449},
         false,
         0.5},
        {"a frame larger than the work area: the floor", 1.0, {-10, -20}, false, 76.0 / 128},
        {"a desktop below 1 keeps its factor", 0.75, {1000, 500}, false, 0.75},
        {"board view: 1920x1080 at 100 % grows", 1.0, {1910, 1049}, true, -1},
        {"board view where the desktop's factor does not fit: as the normal view",
         2.0,
         {1910, 1049},
         true,
         -1},
        {"board view on a screen too small at 1: the largest fit below 1",
         1.5,
         {1270, 641},
         true,
         -1},
        {"board view on a 1024x768 projector", 1.0, {1014, 737}, true, 100.0 / 128},
        {"board view on 1280x800", 1.0, {1270, 769}, true, 125.0 / 128},
        {"board view on 1280x800 at 125 %", 1.25, {1270, 769}, true, 125.0 / 128},
        {"board view below the floor: the floor", 1.0, {630, 449}, true, 76.0 / 128},
        {"a desktop below 1 that does not fit: the largest fit",
         0.75,
         {900, 400},
         false,
         88.0 / 128},
        {"board view, too, where a desktop's factor below 1 does not fit",
         0.75,
         {900, 400},
         true,
         88.0 / 128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        // The arguments are the desktop's own factor, the room for the client area, and whether
        // the board view may fill the screen.
        const double got = windowScale(row.desktop, row.room, row.fillScreen);
        if (row.want >= 0) {
            EXPECT_DOUBLE_EQ(got, row.want);
            continue;
        }
        // The factor must be a whole number of 128ths, so multiplying by 128 must leave no
        // fraction.
        EXPECT_EQ(got * 128, std::floor(got * 128)); // a whole multiple of 1/128
        // The client size scaled and rounded up must not exceed the room in either direction.
        EXPECT_LE(std::ceil(layout::ClientSize.width * got), row.room.width);
        EXPECT_LE(std::ceil(layout::ClientSize.height * got), row.room.height);
        // One step of 1/128 larger must overflow at least one direction; otherwise the factor was
        // not the largest that fits.
        const double next = got + 1.0 / 128;
        EXPECT_TRUE(layout::ClientSize.width * next > row.room.width ||
                    layout::ClientSize.height * next > row.room.height);
        // In the normal view, a row without an exact value means the desktop's factor did not fit,
        // so the result must lie below it. The board view may grow past that factor, so it gets no
        // such bound.
        if (!row.fillScreen) {
            EXPECT_LT(got, row.desktop);
        }
    }
}

TEST(WindowScale, TheFloorIsWhereTheWindowFitsAnOldSmallScreen)
{
    // 800 x 600 less a frame of 15 px a side: 769 x 332 device pixels at 76/128.
    EXPECT_DOUBLE_EQ(board::SmallestScale, 76.0 / 128);
    // At the floor, SmallestRoom is just large enough, and one step above the floor is already cut
    // off.
    EXPECT_FALSE(board::cutOff(board::SmallestScale, board::SmallestRoom));
    EXPECT_TRUE(board::cutOff(board::SmallestScale + 1.0 / 128, board::SmallestRoom));
}

TEST(WindowScale, CutOffWhereTheClientAreaIsLargerThanTheRoom)
{
    struct Row {
        const char* what;
        double scale;
        layout::Size room;
        bool cut;
    };
    // The rows imply a client area of 1295 × 559 at factor 1. At 100/128 that becomes 1011.7 by
    // 436.7, rounded up to 1012 by 437, so a width of 1011 is cut and 1014 is not. At 76/128 it
    // becomes 769 by 332, which is wider than a room of 630.
    const std::vector<Row> rows{
        {"exactly the room", 1.0, {1295, 559}, false},
        {"a pixel too narrow", 1.0, {1294, 559}, true},
        {"a pixel too low", 1.0, {1295, 558}, true},
        {"a fraction of a pixel over is a pixel over", 100.0 / 128, {1011, 437}, true},
        {"1024x768 at its fit", 100.0 / 128, {1014, 737}, false},
        {"640x480 at the floor", 76.0 / 128, {630, 449}, true},
        {"no room at all", 76.0 / 128, {-10, -20}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(board::cutOff(row.scale, row.room), row.cut);
    }
}

} // namespace
