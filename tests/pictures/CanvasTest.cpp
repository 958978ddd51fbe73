/*
 * Checks vcl::TCanvas pixel by pixel on small white QImages. Each case draws with MoveTo, LineTo
 * and the pen's Width and Color. Art then turns the picture into rows of text, which are compared
 * with the expected rows. A parameterised suite covers single lines, pen widths, clipping and
 * polylines. Plain tests cover colour byte order, pen position and OnChange counts, shared picture
 * copies, a full alignment frame and drawing twice. A second suite draws the same lines at scales
 * 2 and 3 and requires each plain pixel to become an exact block.
 */
#include "vcl/Canvas.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Opaque white, with alpha and all three channels at 0xff. This is what QImage::pixel returns for
// a white pixel of an RGB32 picture.
constexpr QRgb kWhite = 0xffffffff;

QImage White(int width, int height)
{
    // RGB32 always reports alpha 255, so a pixel equals kWhite only when red, green and blue are
    // all 255.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// The picture as rows of '.' (white) and 'X' (anything else).
std::vector<std::string> Art(const QImage& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // Any colour other than exact white counts as drawn, so even a near-white pen shows as
            // 'X'.
            row += image.pixel(x, y) == kWhite ? '.' : 'X';
        }
        rows.push_back(row);
    }
    return rows;
}

// One named drawing and the picture it must leave, given as six rows from the top, each eight
// characters from left to right.
struct LineCase {
    const char* name;
    std::function<void(vcl::TCanvas&)> draw; // on a white 8 x 6 picture
    std::vector<std::string> expected;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CanvasLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasLines, DrawExactlyThesePixels)
{
    QImage image = White(8, 6);
    vcl::TCanvas canvas(image);
    GetParam().draw(canvas);
    EXPECT_EQ(Art(image), GetParam().expected);
}

// Wraps one MoveTo/LineTo pair as a case. The lambda captures by value, so the case keeps its
// numbers after Line returns.
LineCase Line(const char* name, int width, int x0, int y0, int x1, int y1,
              std::vector<std::string> expected)
{
    return {name,
            [=](vcl::TCanvas& canvas) {
                canvas.Pen.Width = width;
                canvas.MoveTo(x0, y0);
                canvas.LineTo(x1, y1);
            },
            std::move(expected)};
}

// Each single line draws its start pixel and leaves out its end: RightEndExcluded goes from x 1 to
// 5 and marks 1..4, while LeftEndExcluded goes from 5 to 1 and marks 2..5. A wider pen paints a
// width × width square around every covered pixel, so WidthThreeHorizontal grows x 2..4 on row 3
// to x 1..5 on rows 2..4. Width two adds one column to the right and one row below. In
// FarOutsideSteep the ends differ by 4000000000 on each axis, more than an int holds, yet the
// visible part must be the plain diagonal.
INSTANTIATE_TEST_SUITE_P(Lines, CanvasLines,
                         ::testing::Values(Line("RightEndExcluded", 1, 1, 1, 5, 1,
                                                {"........", ".XXXX...", "........", "........",
                                                 "........", "........"}),
                                           Line("LeftEndExcluded", 1, 5, 1, 1, 1,
                                                {"........", "..XXXX..", "........", "........",
                                                 "........", "........"}),
                                           Line("DownEndExcluded", 1, 2, 0, 2, 4,
                                                {"..X.....", "..X.....", "..X.....", "..X.....",
                                                 "........", "........"}),
                                           Line("UpEndExcluded", 1, 2, 4, 2, 0,
                                                {"........", "..X.....", "..X.....", "..X.....",
                                                 "..X.....", "........"}),
                                           Line("Diagonal", 1, 1, 0, 5, 4,
                                                {".X......", "..X.....", "...X....", "....X...",
                                                 "........", "........"}),
                                           // Half-way rows round towards the start.
                                           Line("ShallowSlope", 1, 0, 0, 4, 2,
                                                {"XX......", "..XX....", "........", "........",
                                                 "........", "........"}),
                                           Line("SteepSlopeUpLeft", 1, 3, 4, 1, 0,
                                                {"........", "..X.....", "..X.....", "...X....",
                                                 "...X....", "........"}),
                                           Line("ZeroLength", 3, 3, 3, 3, 3,
                                                {"........", "........", "........", "........",
                                                 "........", "........"}),
                                           Line("WidthThreeHorizontal", 3, 2, 3, 5, 3,
                                                {"........", "........", ".XXXXX..", ".XXXXX..",
                                                 ".XXXXX..", "........"}),
                                           Line("WidthThreeVertical", 3, 4, 1, 4, 3,
                                                {"...XXX..", "...XXX..", "...XXX..", "...XXX..",
                                                 "........", "........"}),
                                           Line("WidthTwoLeansRightAndDown", 2, 1, 1, 4, 1,
                                                {"........", ".XXXX...", ".XXXX...",
                                                 "........", "........", "........"}),
                                           Line("WidthZeroDrawsAsOne", 0, 1, 1, 4, 1,
                                                {"........", ".XXX....", "........",
                                                 "........", "........", "........"}),
                                           Line("ClippedAtTopLeftCorner", 3, 0, 0, 3, 0,
                                                {"XXXX....", "XXXX....", "........",
                                                 "........", "........", "........"}),
                                           Line("ClippedAtBottomRight", 3, 7, 5, 7, 2,
                                                {"........", "........", "......XX",
                                                 "......XX", "......XX", "......XX"}),
                                           Line("FromFarOutside", 1, -100000, 2, 100000, 2,
                                                {"........", "........", "XXXXXXXX",
                                                 "........", "........", "........"}),
                                           Line("FarOutsideSteep", 1, -2000000000,
                                                -2000000000, 2000000000, 2000000000,
                                                {"X.......", ".X......", "..X.....",
                                                 "...X....", "....X...", ".....X.."}),
                                           Line(
                                               "WhollyOutside", 3, -5, -5, 20, -5,
                                               {"........", "........", "........", "........",
                                                "........", "........"}),
                                           LineCase{"PolylineMeetsAtCorners",
                                                    [](vcl::TCanvas& canvas) {
                                                        // Each LineTo starts where the last one stopped and
                                                        // draws that start pixel, so the corners (5,1) and
                                                        // (5,4) are filled and only the final end (1,4)
                                                        // stays white.
                                                        canvas.MoveTo(1, 1);
                                                        canvas.LineTo(5, 1);
                                                        canvas.LineTo(5, 4);
                                                        canvas.LineTo(1, 4);
                                                    },
                                                    {"........", ".XXXXX..", ".....X..", ".....X..",
                                                     "..XXXX..", "........"}},
                                           LineCase{"MoveToStartsANewLine",
                                                    [](vcl::TCanvas& canvas) {
                                                        // MoveTo only sets the position, so nothing joins
                                                        // (1,0) to (0,5); each line still leaves out its
                                                        // end, giving x 0..1 on row 0 and x 0..2 on row 5.
                                                        canvas.MoveTo(0, 0);
                                                        canvas.LineTo(2, 0);
                                                        canvas.MoveTo(0, 5);
                                                        canvas.LineTo(3, 5);
                                                    },
                                                    {"XX......", "........", "........", "........",
                                                     "........", "XXX....."}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The low byte of Pen.Color is red and the third byte is blue. Pixel 2 is the line's end, so it
// stays white.
TEST(Canvas, PenColourIsRedInTheLowestByte)
{
    QImage image = White(4, 1);
    vcl::TCanvas canvas(image);
    canvas.Pen.Color = 0x00332211; // blue 0x33, green 0x22, red 0x11
    canvas.MoveTo(0, 0);
    canvas.LineTo(2, 0);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(image.pixel(2, 0), kWhite);
}

// OnChange fires once per LineTo and never on MoveTo, and PenPos follows every call.
TEST(Canvas, LineToMovesThePenAndReportsEveryChange)
{
    QImage image = White(4, 4);
    vcl::TCanvas canvas(image);
    int changes = 0;
    canvas.OnChange = [&] { ++changes; };
    canvas.MoveTo(1, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(canvas.PenPos(), QPoint(1, 2));
    canvas.LineTo(3, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(canvas.PenPos(), QPoint(3, 3));
    canvas.LineTo(3, 3); // draws nothing, still a call that may have changed the picture
    EXPECT_EQ(changes, 2);
    canvas.LineTo(50, -7); // outside: the position still follows
    EXPECT_EQ(canvas.PenPos(), QPoint(50, -7));
}

// before is copied while the pixels are still shared, so it must keep white at (0,0) while the
// canvas's own picture turns dark.
TEST(Canvas, DrawingLeavesCopiesTakenBeforeUntouched)
{
    QImage image = White(4, 4);
    const QImage before = image; // shares the pixels until one side writes
    vcl::TCanvas canvas(image);
    canvas.MoveTo(0, 0);
    // The end x 4 is one past the last column, so x 0..3 are drawn.
    canvas.LineTo(4, 0);
    EXPECT_EQ(before.pixel(0, 0), kWhite);
    EXPECT_NE(image.pixel(0, 0), kWhite);
}

// The alignment frame on the 725 x 160 table top.
void DrawFrame(vcl::TCanvas& canvas)
{
    // The sides use width 3; the top, bottom and divider use width 1. Each width is set before the
    // LineTo it must affect.
    canvas.MoveTo(60, 10);
    // Colour 0 is black in every channel.
    canvas.Pen.Color = 0;
    canvas.Pen.Width = 3;
    canvas.LineTo(60, 150);
    canvas.Pen.Width = 1;
    canvas.LineTo(620, 150);
    canvas.Pen.Width = 3;
    canvas.LineTo(620, 10);
    canvas.Pen.Width = 1;
    canvas.LineTo(60, 10);
    canvas.MoveTo(340, 10);
    canvas.Pen.Width = 1;
    canvas.LineTo(340, 150);
}

TEST(Canvas, FrameHasItsSidesCornersAndDivider)
{
    QImage image = White(725, 160);
    vcl::TCanvas canvas(image);
    DrawFrame(canvas);
    const auto black = [&](int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
    int count = 0;
    QRect box;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 725; ++x) {
            if (black(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    // Sides 3 wide over y 9..150 (left) and 10..151 (right); top and bottom 1 wide between
    // them; the divider from y 11 to 149.
    EXPECT_EQ(box, QRect(QPoint(59, 9), QPoint(621, 151)));
    // The left side covers rows 10..149, widened by one to rows 9..150 over x 59..61: 142 rows of
    // three pixels. The bottom row 150 spans x 60..619, 560 pixels, but 60, 61 and 619 already
    // belong to the sides, which leaves 557. The top row works out the same way. The divider's
    // pixel on row 10 is already part of the top, which leaves 139.
    EXPECT_EQ(count, 3 * 142 + 557 + 3 * 142 + 557 + 139);
    EXPECT_TRUE(black(60, 150) && black(619, 150) && black(620, 10) && black(61, 10));
    EXPECT_TRUE(black(340, 10) && black(340, 149) && black(340, 150));
    // The neighbours of the divider and the pixels just inside the left corners stay white. This
    // shows the divider is one pixel wide and the top and bottom do not take the 3-wide pen.
    EXPECT_FALSE(black(339, 100) || black(341, 100) || black(62, 11) || black(62, 149));
}

// A second pass over the same lines must leave the picture exactly as one pass did.
TEST(Canvas, FrameDrawnTwiceLooksLikeFrameDrawnOnce)
{
    QImage once = White(725, 160);
    vcl::TCanvas first(once);
    DrawFrame(first);

    QImage twice = White(725, 160);
    vcl::TCanvas second(twice);
    DrawFrame(second);
    DrawFrame(second);
    EXPECT_EQ(once, twice);
}

} // namespace

namespace {

// On a picture painted at scale s, a line covers exactly the s × s pixels of each pixel the same
// calls cover at scale 1: the frame lies where it lies on the plain table top, and its edges fall
// on pixel edges. Every straight line of every pen width, in both directions, touching the edges.
struct ScaledCase {
    int width;
    int x0, y0, x1, y1;
};

// Each parameter pairs a scale with one line.
class ScaledLines : public ::testing::TestWithParam<std::tuple<int, ScaledCase>> {};

TEST_P(ScaledLines, CoverWhatThePlainLineCovers)
{
    const auto [scale, line] = GetParam();
    // Draws the line and then one more LineTo turning by a right angle, with the same calls on
    // both canvases.
    const auto draw = [&line](vcl::TCanvas& canvas) {
        canvas.Pen.Width = line.width;
        canvas.MoveTo(line.x0, line.y0);
        canvas.LineTo(line.x1, line.y1);
        // and a turn by a right angle, to see the corner
        if (line.y0 == line.y1) {
            // A horizontal line turns down when it ends above row 4 and up otherwise, staying
            // inside the 9-row picture; for example, {1, 1,1, 9,1} turns to (9,5).
            canvas.LineTo(line.x1, line.y1 < 4 ? line.y1 + 4 : line.y1 - 4);
        } else {
            // A vertical line turns right when it ends left of column 6 and left otherwise; for
            // example, {2, 3,0, 3,8} turns to (7,8).
            canvas.LineTo(line.x1 < 6 ? line.x1 + 4 : line.x1 - 4, line.y1);
        }
    };
    QImage plain = White(12, 9);
    vcl::TCanvas plainCanvas(plain);
    draw(plainCanvas);

    QImage fine = White(12 * scale, 9 * scale);
    // The second argument gives the scale, while the drawing calls use the same coordinates as on
    // the plain picture.
    vcl::TCanvas fineCanvas(fine, scale);
    draw(fineCanvas);

    // FastTransformation scales by nearest neighbour, so with a whole-number scale each plain
    // pixel becomes a scale × scale block, and the fine picture must match that exactly.
    EXPECT_EQ(Art(fine),
              Art(plain.scaled(fine.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

// Builds names such as Scale2Width1Left for {1, 9,7, 2,7}. Each width-and-direction pair occurs
// only once in the list, so the names stay distinct.
std::string ScaledName(const ::testing::TestParamInfo<std::tuple<int, ScaledCase>>& info)
{
    const int scale = std::get<0>(info.param);
    const ScaledCase& line = std::get<1>(info.param);
    const char* way = line.y0 == line.y1 ? (line.x1 > line.x0 ? "Right" : "Left")
                                         : (line.y1 > line.y0 ? "Down" : "Up");
    return "Scale" + std::to_string(scale) + "Width" + std::to_string(line.width) + way;
}

// Combine yields every scale with every line, 2 × 8 = 16 tests. Several lines touch the picture
// edge, such as x 0 to 11 on the 12-wide picture.
INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledLines,
    ::testing::Combine(::testing::Values(2, 3),
                       ::testing::Values(ScaledCase{1, 1, 1, 9, 1}, ScaledCase{1, 9, 7, 2, 7},
                                         ScaledCase{2, 3, 0, 3, 8}, ScaledCase{2, 8, 8, 8, 1},
                                         ScaledCase{3, 0, 4, 11, 4}, ScaledCase{3, 5, 8, 5, 0},
                                         ScaledCase{4, 1, 2, 10, 2}, ScaledCase{5, 6, 1, 6, 7})),
    ScaledName);

} // namespace
