// Paints Teilomat's pictures and icon from nothing but code, so that every pixel is our own and
// can be regenerated bit for bit:
//
//   paint_assets [OUTPUT_DIR]      (OUTPUT_DIR defaults to "assets")
//
// writes tabletop.bmp, wall.jpg, shelf.jpg, teilomat.ico, teilomat.xpm and the desktop's icons,
// icons/teilomat-<size>.png. All randomness comes from integer hashes with fixed seeds, so two runs
// give identical files.
#include "PictureWriters.h"
#include "board/Catalogue.h"
#include "board/Layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours and canvases

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}

Rgb mix(Rgb a, Rgb b, double t)
{
    return a * (1.0 - t) + b * t;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// 0 below e0, 1 above e1, a smooth S in between (e0 > e1 gives the falling edge).
double smoothstep(double e0, double e1, double v)
{
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

struct Pixel8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

Pixel8 toPixel(Rgb c)
{
    return {toByte(c.r), toByte(c.g), toByte(c.b)};
}

// Row-major, top row first, 8 bits per channel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel8> pixels;

    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Pixel8& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Pixel8& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// ---------------------------------------------------------------------------------------------
// Deterministic noise: integer hashing only, so results do not depend on a library's generator.

std::uint32_t hash3(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343U;
    h ^= static_cast<std::uint32_t>(y) * 0xd8163841U;
    h ^= seed * 0xcb1ab31fU;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    h ^= h >> 15;
    h *= 0x27d4eb2dU;
    h ^= h >> 16;
    return h;
}

// Uniform in [0, 1).
double hashUnit(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    return static_cast<double>(hash3(x, y, seed) >> 8) / static_cast<double>(1U << 24);
}

// Smooth value noise in [0, 1), one lattice cell per unit.
double valueNoise(std::uint32_t seed, double x, double y)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const double tx = smoothstep(0.0, 1.0, x - fx);
    const double ty = smoothstep(0.0, 1.0, y - fy);
    const double top = hashUnit(ix, iy, seed) * (1 - tx) + hashUnit(ix + 1, iy, seed) * tx;
    const double bottom =
        hashUnit(ix, iy + 1, seed) * (1 - tx) + hashUnit(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Four octaves, still in [0, 1).
double fbm(std::uint32_t seed, double x, double y)
{
    double sum = 0;
    double amplitude = 0.5;
    double total = 0;
    for (std::uint32_t octave = 0; octave < 4; ++octave) {
        sum += amplitude * valueNoise(seed + octave * 101U, x, y);
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

// ---------------------------------------------------------------------------------------------
// Pine wood. Coordinates are in screen pixels of the stretched picture, so grain, rings and knots
// are designed at the size a child sees them, whatever the stored picture's stretch.

struct Knot {
    double x, y;   // centre
    double rx, ry; // half axes
};

struct Grain {
    std::uint32_t seed;
    double pithX;     // where the log's heart lies across the board
    double pithDepth; // how far behind the surface it lies at the top edge
    double tilt;      // how fast the cut moves away from the heart downwards: the arches
    double ringWidth;
    Rgb early; // the light, soft wood of each year
    Rgb late;  // the darker, denser band that ends it
    std::vector<Knot> knots;
};

Rgb pineAt(const Grain& g, double x, double y)
{
    // Wavy, slightly irregular growth.
    const double wx = x + 9.0 * (fbm(g.seed, x / 90.0, y / 300.0) - 0.5);
    double depth = g.pithDepth + g.tilt * y + 14.0 * (fbm(g.seed + 7, x / 160.0, y / 500.0) - 0.5);
    // Rings bulge around a knot: the knot's branch pushed the year lines aside.
    for (const Knot& k : g.knots) {
        const double dx = (x - k.x) / (k.rx * 1.6);
        const double dy = (y - k.y) / (k.ry * 2.4);
        const double q = dx * dx + dy * dy;
        depth += 2.2 * k.rx / ((1.0 + q) * (1.0 + q));
    }
    const double radius = std::sqrt((wx - g.pithX) * (wx - g.pithX) + depth * depth);
    const double rings =
        radius / g.ringWidth + 0.25 * (fbm(g.seed + 13, x / 50.0, y / 160.0) - 0.5);
    const double year = std::floor(rings);
    const double phase = rings - year;
    const double lateWood = smoothstep(0.50, 0.90, phase) * smoothstep(1.0, 0.95, phase);
    const double strength = 0.45 + 0.55 * hashUnit(static_cast<std::int64_t>(year), 0, g.seed + 17);
    Rgb c = mix(g.early, g.late, lateWood * strength);

    // Fine fibres along the grain and a broad, uneven tone.
    const double fibre = valueNoise(g.seed + 23, x / 1.3, y / 45.0) - 0.5;
    const double tone = fbm(g.seed + 29, x / 140.0, y / 260.0) - 0.5;
    c = c * (1.0 + 0.07 * fibre + 0.09 * tone);

    for (const Knot& k : g.knots) {
        const double wobble = 0.10 * (fbm(g.seed + 31, x / 6.0, y / 6.0) - 0.5);
        const double dx = (x - k.x) / k.rx;
        const double dy = (y - k.y) / k.ry;
        const double q = std::sqrt(dx * dx + dy * dy) + wobble;
        if (q < 2.2) {
            // A warm halo where the grain runs into the knot.
            c = mix(c, g.late * 0.9, 0.6 * smoothstep(2.2, 1.0, q));
        }
        if (q < 1.05) {
            // Lighter heart, a few rings of its own, and the dark bark ring round it.
            const double innerRings = std::fabs(std::fmod(q * 4.0 + 0.3, 1.0) - 0.5) * 2.0;
            Rgb knot = mix(Rgb{184, 120, 58}, Rgb{128, 70, 30}, smoothstep(0.0, 0.8, q));
            knot = knot * (1.0 - 0.14 * innerRings);
            knot = mix(knot, Rgb{72, 36, 16}, smoothstep(0.74, 0.97, q));
            c = mix(c, knot, smoothstep(1.05, 0.95, q));
        }
    }
    return c;
}

// Averages samples over the footprint of one stored pixel, which covers sx × sy screen pixels.
Rgb pineSampled(const Grain& g, int px, int py, double sx, double sy)
{
    constexpr int kAcross = 2;
    constexpr int kDown = 4;
    Rgb sum;
    for (int j = 0; j < kDown; ++j) {
        for (int i = 0; i < kAcross; ++i) {
            sum = sum + pineAt(g, (px + (i + 0.5) / kAcross) * sx, (py + (j + 0.5) / kDown) * sy);
        }
    }
    return sum * (1.0 / (kAcross * kDown));
}

// ---------------------------------------------------------------------------------------------
// The table top: one board painted once, laid three times (upright, turned half round, upright).

namespace layout = board::layout;

constexpr int kTableWidth = layout::TableTop.pixels.width;
constexpr int kTableHeight = layout::TableTop.pixels.height;
constexpr double kTableStretchX = static_cast<double>(layout::TableTop.place.width) / kTableWidth;
constexpr double kTableStretchY = static_cast<double>(layout::TableTop.place.height) / kTableHeight;
constexpr int kBoardWidth = 242; // 725 = 241 + 242 + 242: the first copy loses its outer column

// Every picture is painted at a scale: 1 for the stored size, 2 or 3 for screens with that many
// device pixels to a window pixel. A larger scale samples the same scene more finely: the same
// wood, knots and boards with more detail, never an enlarged copy. Edges one stored pixel wide at
// scale 1 are `scale` pixels wide, so they cover the same part of the window.
Image paintTableBoard(int scale)
{
    // Knots keep clear of where the frame's lines run (stored x 60, 340, 620; y 10, 150).
    const Grain grain{
        .seed = 1201,
        .pithX = 168,
        .pithDepth = 22,
        .tilt = 0.13,
        .ringWidth = 12.5,
        .early = {241, 222, 184},
        .late = {218, 176, 118},
        .knots = {{50, 190, 15, 12}, {255, 395, 18, 14}, {128, 478, 8, 7}, {232, 92, 7, 6}},
    };
    Image board(kBoardWidth * scale, kTableHeight * scale);
    for (int y = 0; y < board.height; ++y) {
        for (int x = 0; x < board.width; ++x) {
            Rgb c = pineSampled(grain, x, y, kTableStretchX / scale, kTableStretchY / scale);
            // The edges are eased, so that neighbouring boards meet in a shallow groove.
            const int fromEdge = std::min(x, board.width - 1 - x) / scale;
            if (fromEdge == 0) {
                c = c * 0.62;
            } else if (fromEdge == 1) {
                c = c * 0.9;
            }
            board.at(x, y) = toPixel(c);
        }
    }
    return board;
}

Image paintTableTop(int scale)
{
    const Image board = paintTableBoard(scale);
    Image table(kTableWidth * scale, kTableHeight * scale);
    const int boardWidth = board.width;
    const int firstWidth = table.width - 2 * boardWidth;
    for (int y = 0; y < table.height; ++y) {
        for (int x = 0; x < table.width; ++x) {
            Pixel8 p;
            if (x < firstWidth) {
                p = board.at(x + (boardWidth - firstWidth), y);
            } else if (x < firstWidth + boardWidth) {
                const int local = x - firstWidth;
                p = board.at(boardWidth - 1 - local, table.height - 1 - y);
            } else {
                p = board.at(x - firstWidth - boardWidth, y);
            }
            table.at(x, y) = p;
        }
    }
    return table;
}

// ---------------------------------------------------------------------------------------------
// The wall: tongue-and-groove pine panelling, warmer and darker than the table.

constexpr int kWallWidth = layout::Wall.pixels.width;
constexpr int kWallHeight = layout::Wall.pixels.height;
constexpr double kWallStretchX = static_cast<double>(layout::Wall.place.width) / kWallWidth;
constexpr double kWallStretchY = static_cast<double>(layout::Wall.place.height) / kWallHeight;

Image paintWall(int scale)
{
    constexpr int kPanels = 6;
    std::vector<Grain> panels;
    panels.reserve(kPanels);
    for (int i = 0; i < kPanels; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        const double left = i * kWallWidth * kWallStretchX / kPanels;
        const double across = kWallWidth * kWallStretchX / kPanels;
        const double shade = 0.94 + 0.1 * hashUnit(i, 1, 77);
        Grain g{
            .seed = 3100 + 37 * n,
            .pithX = left + across * (0.3 + 0.4 * hashUnit(i, 2, 77)),
            .pithDepth = 10 + 40 * hashUnit(i, 3, 77),
            .tilt = (i % 2 == 0 ? 0.09 : -0.07),
            .ringWidth = 8.0 + 3.0 * hashUnit(i, 4, 77),
            .early = Rgb{224, 170, 110} * shade,
            .late = Rgb{180, 112, 56} * shade,
            .knots = {},
        };
        if (g.tilt < 0) {
            g.pithDepth += 40; // keeps the depth positive as it shrinks downwards
        }
        if (i == 1 || i == 4) {
            g.knots.push_back({left + across * 0.45, 150.0 + 230.0 * (i - 1) / 3.0, 8, 7});
        }
        panels.push_back(std::move(g));
    }

    Image wall(kWallWidth * scale, kWallHeight * scale);
    for (int y = 0; y < wall.height; ++y) {
        for (int x = 0; x < wall.width; ++x) {
            const int column = x / scale; // the stored column at scale 1
            const int panel = std::min(kPanels - 1, column * kPanels / kWallWidth);
            const int panelLeft = (panel * kWallWidth + kPanels - 1) / kPanels;
            const int panelRight = ((panel + 1) * kWallWidth + kPanels - 1) / kPanels - 1;
            Rgb c = pineSampled(panels[static_cast<std::size_t>(panel)], x, y,
                                kWallStretchX / scale, kWallStretchY / scale);
            // V-groove: a dark joint, its shadowed flank on the left and a lit bevel on the right.
            if (column == panelLeft && panel > 0) {
                c = c * 0.42;
            } else if (column == panelLeft + 1 && panel > 0) {
                c = c * 1.08;
            } else if (column == panelRight && panel < kPanels - 1) {
                c = c * 0.78;
            }
            c = c * (1.0 - 0.05 * y / wall.height); // a little less light near the floor
            wall.at(x, y) = toPixel(c);
        }
    }
    return wall;
}

// ---------------------------------------------------------------------------------------------
// The shelf: purple boards on black uprights, on white. The strip stubs stand in it, so the board
// tops are fixed by where the stubs' bottoms are (picture pixels = window pixels - (952, 275)).

constexpr int kShelfWidth = layout::Shelf.pixels.width;
constexpr int kShelfHeight = layout::Shelf.pixels.height;

struct Box {
    double left, top, right, bottom; // right and bottom exclusive
    [[nodiscard]] bool contains(double x, double y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// Uprights: mirror images around the middle one, all clear of the stub columns
// (x 26..126 left bay, 189..291 right bay).
constexpr std::array<Box, 3> kUprights{{
    {5, 0, 20, kShelfHeight},
    {151, 0, 166, kShelfHeight},
    {297, 0, 312, kShelfHeight},
}};
constexpr double kBoardLeft = 2;
constexpr double kBoardRight = 315;
constexpr double kBoardSplit = 158.5; // under the middle upright, where a board may step
constexpr double kBoardThickness = 14;
// The first shelf-picture row under the lowest stub of a kind: where its board's top must be.
constexpr int restingRow(board::StripKind kind)
{
    int bottom = 0;
    for (const board::Strip& strip : board::Catalogue) {
        if (strip.kind == kind) {
            bottom = std::max(bottom, strip.homeTop + board::info(kind).height);
        }
    }
    return bottom - layout::Shelf.place.top;
}

// The stubs stand in four compartments: wholes and thirds in the left bay (upper and lower),
// halves and quarters in the right one. None may touch an upright.
constexpr bool stubsClearOfUprights()
{
    for (const board::Strip& strip : board::Catalogue) {
        const double left = strip.homeLeft - layout::Shelf.place.left;
        const double right = left + board::StubWidth;
        for (const Box& u : kUprights) {
            if (left < u.right && right > u.left) {
                return false;
            }
        }
        const bool leftBay = right <= kUprights[1].left;
        const bool wantLeft =
            strip.kind == board::StripKind::Whole || strip.kind == board::StripKind::Third;
        if (leftBay != wantLeft) {
            return false;
        }
    }
    return true;
}
static_assert(stubsClearOfUprights(), "a strip stub stands on an upright or in the wrong bay");

// Top surface of each board in the left and the right bay: the first row the stubs stand on.
struct BoardLevel {
    double leftTop, rightTop;
};
constexpr std::array<BoardLevel, 3> kBoards{{
    {1, 1}, // top board, above the top row of halves
    {restingRow(board::StripKind::Whole), restingRow(board::StripKind::Half)},
    {restingRow(board::StripKind::Third), restingRow(board::StripKind::Quarter)},
}};
constexpr int topmostStubRow()
{
    int top = layout::Shelf.pixels.height;
    for (const board::Strip& strip : board::Catalogue) {
        top = std::min(top, strip.homeTop - layout::Shelf.place.top);
    }
    return top;
}
static_assert(kBoards[0].rightTop + kBoardThickness <= topmostStubRow(),
              "the top board reaches into the top row of stubs");

Rgb shelfAt(double x, double y)
{
    const Rgb white{255, 255, 255};
    for (const Box& u : kUprights) {
        if (!u.contains(x, y)) {
            continue;
        }
        // A rounded cap on top, a soft sheen down the left third, a dark right flank.
        const double across = (x - u.left) / (u.right - u.left);
        const double capR = (u.right - u.left) / 2.0;
        const double cx = (u.left + u.right) / 2.0;
        if (y < capR) {
            const double dx = x - cx;
            const double dy = y - capR;
            if (dx * dx + dy * dy > capR * capR) {
                continue;
            }
        }
        const double sheen = std::exp(-std::pow((across - 0.3) / 0.12, 2.0));
        Rgb c = mix(Rgb{14, 14, 18}, Rgb{92, 92, 104}, 0.75 * sheen);
        c = c * (1.0 - 0.35 * smoothstep(0.75, 1.0, across));
        return c;
    }
    for (const BoardLevel& level : kBoards) {
        const double top = x < kBoardSplit ? level.leftTop : level.rightTop;
        const Box board{kBoardLeft, top, kBoardRight, top + kBoardThickness};
        if (!board.contains(x, y)) {
            continue;
        }
        // Round the two front corners at the ends a little.
        const double r = 2.5;
        const double ex = std::max({board.left + r - x, x - (board.right - r), 0.0});
        const double ey = std::max({board.top + r - y, y - (board.bottom - r), 0.0});
        if (ex * ex + ey * ey > r * r) {
            continue;
        }
        const double down = (y - top) / kBoardThickness;
        Rgb c = mix(Rgb{150, 70, 184}, Rgb{104, 38, 132}, down);
        if (y < top + 2) {
            c = Rgb{196, 140, 222}; // the lit front edge of the top face
        } else if (y >= top + kBoardThickness - 1) {
            c = Rgb{70, 22, 92};
        }
        c = c * (1.0 - 0.12 * smoothstep(kBoardRight - 10, kBoardRight, x));
        return c;
    }
    // Soft shadows on the white ground beneath each board and to the right of each upright.
    double shadow = 0;
    for (const BoardLevel& level : kBoards) {
        const double bottom = (x < kBoardSplit ? level.leftTop : level.rightTop) + kBoardThickness;
        if (x >= kBoardLeft + 3 && x < kBoardRight - 1 && y >= bottom) {
            shadow = std::max(shadow, 0.16 * smoothstep(bottom + 6, bottom, y));
        }
    }
    for (const Box& u : kUprights) {
        if (x >= u.right && y > 4) {
            shadow = std::max(shadow, 0.10 * smoothstep(u.right + 4, u.right, x));
        }
    }
    // Where the uprights meet the floor.
    for (const Box& u : kUprights) {
        const double cx = (u.left + u.right) / 2.0 + 2;
        const double dx = (x - cx) / 14.0;
        const double dy = (y - kShelfHeight) / 4.0;
        const double q = dx * dx + dy * dy;
        shadow = std::max(shadow, 0.22 * smoothstep(1.0, 0.2, q));
    }
    return white * (1.0 - shadow);
}

Image paintShelf(int scale)
{
    Image shelf(kShelfWidth * scale, kShelfHeight * scale);
    constexpr int kSub = 4;
    for (int y = 0; y < shelf.height; ++y) {
        for (int x = 0; x < shelf.width; ++x) {
            Rgb sum;
            for (int j = 0; j < kSub; ++j) {
                for (int i = 0; i < kSub; ++i) {
                    sum = sum +
                          shelfAt((x + (i + 0.5) / kSub) / scale, (y + (j + 0.5) / kSub) / scale);
                }
            }
            shelf.at(x, y) = toPixel(sum * (1.0 / (kSub * kSub)));
        }
    }
    return shelf;
}

// ---------------------------------------------------------------------------------------------
// The penguin icon: drawn as layers of ellipses on a 32 × 32 design grid and sampled at any size,
// so a larger icon is the same scene with more detail, not a blown-up small one.

constexpr int kIconSize = 32; // the window icon's size, and the design grid's
constexpr std::size_t kIconPixels = static_cast<std::size_t>(kIconSize) * kIconSize;
// The sizes of the desktop's icon theme (hicolor) that get a PNG of their own.
constexpr auto kThemeIconSizes = layout::IconSizes;

std::size_t iconIndex(int x, int y)
{
    return static_cast<std::size_t>(y) * kIconSize + x;
}

struct Ellipse {
    double cx, cy, rx, ry;
    double angle = 0; // radians, clockwise on screen
    [[nodiscard]] bool contains(double x, double y, double grow = 0) const
    {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double dx = x - cx;
        const double dy = y - cy;
        const double u = (dx * c + dy * s) / (rx + grow);
        const double v = (-dx * s + dy * c) / (ry + grow);
        return u * u + v * v <= 1.0;
    }
};

struct Sample {
    bool opaque = false;
    Rgb colour;
};

// (x, y) on the design grid: 0..32 both ways.
Sample penguinAt(double x, double y)
{
    const Ellipse head{16, 9.6, 7.6, 7.4};
    const Ellipse body{16, 19.0, 10.0, 10.2};
    const Ellipse leftWing{5.8, 19.0, 2.7, 7.2, 0.38};
    const Ellipse rightWing{26.2, 19.0, 2.7, 7.2, -0.38};
    const Ellipse belly{16, 20.6, 7.0, 8.0};
    const Ellipse leftPatch{13.1, 10.2, 2.9, 3.9};
    const Ellipse rightPatch{18.9, 10.2, 2.9, 3.9};
    const Ellipse leftPupil{13.7, 10.6, 1.25, 1.75};
    const Ellipse rightPupil{18.3, 10.6, 1.25, 1.75};
    const Ellipse upperBeak{16, 14.1, 3.7, 1.55};
    const Ellipse lowerBeak{16, 15.4, 2.6, 1.25};
    const Ellipse leftFoot{11.0, 28.9, 4.6, 1.9, -0.12};
    const Ellipse rightFoot{21.0, 28.9, 4.6, 1.9, 0.12};

    const Rgb outline{92, 40, 4};
    const auto orange = [&](double top, double bottom) {
        return mix(Rgb{255, 196, 40}, Rgb{240, 118, 10}, clamp01((y - top) / (bottom - top)));
    };

    // Top layer first.
    if (leftPupil.contains(x, y) || rightPupil.contains(x, y)) {
        return {true, Rgb{10, 10, 14}};
    }
    if (upperBeak.contains(x, y)) {
        return {true, orange(12.6, 15.6)};
    }
    if (lowerBeak.contains(x, y)) {
        return {true, Rgb{228, 110, 12}};
    }
    if (upperBeak.contains(x, y, 0.7) || lowerBeak.contains(x, y, 0.7)) {
        return {true, outline};
    }
    if (leftPatch.contains(x, y) || rightPatch.contains(x, y)) {
        return {true, Rgb{252, 252, 255}};
    }
    if (leftFoot.contains(x, y) || rightFoot.contains(x, y)) {
        return {true, orange(27.0, 30.8)};
    }
    if (leftFoot.contains(x, y, 0.75) || rightFoot.contains(x, y, 0.75)) {
        return {true, outline};
    }
    if (belly.contains(x, y)) {
        const double dx = (x - belly.cx) / belly.rx;
        const double dy = (y - belly.cy) / belly.ry;
        const double edge = smoothstep(0.55, 1.0, std::sqrt(dx * dx + dy * dy));
        return {true, mix(Rgb{255, 255, 255}, Rgb{196, 204, 222}, edge)};
    }
    if (head.contains(x, y) || body.contains(x, y) || leftWing.contains(x, y) ||
        rightWing.contains(x, y)) {
        // Lit from the upper left, with a cool sheen, so the black still reads on dark panels.
        const double light = clamp01(1.0 - ((x - 6) + (y - 2)) / 26.0);
        return {true, mix(Rgb{12, 12, 18}, Rgb{74, 78, 98}, light * light)};
    }
    return {};
}

// One pixel of the penguin drawn size × size: the colour averaged over the samples that hit it, and
// the share of its samples that did.
struct Coverage {
    Rgb colour;
    double covered = 0; // 0..1
};

Coverage penguinPixel(int size, int x, int y)
{
    // 8 × 8 samples a pixel up to the window icon's size; larger icons need fewer for the same
    // smoothness, and a 512-pixel icon stays quick to paint.
    const int sub = size <= kIconSize ? 8 : 4;
    const double scale = static_cast<double>(kIconSize) / size;
    Rgb sum;
    int hits = 0;
    for (int j = 0; j < sub; ++j) {
        for (int i = 0; i < sub; ++i) {
            const Sample s =
                penguinAt((x + (i + 0.5) / sub) * scale, (y + (j + 0.5) / sub) * scale);
            if (s.opaque) {
                sum = sum + s.colour;
                ++hits;
            }
        }
    }
    if (hits == 0) {
        return {};
    }
    return {sum * (1.0 / hits), static_cast<double>(hits) / (sub * sub)};
}

struct RgbaIcon {
    std::array<Pixel8, kIconPixels> colour{};
    std::array<bool, kIconPixels> opaque{};
};

// The window icon, 32 × 32 with one bit of transparency.
RgbaIcon paintPenguin()
{
    RgbaIcon icon;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const Coverage c = penguinPixel(kIconSize, x, y);
            const auto index = iconIndex(x, y);
            // A pixel belongs to the penguin when half of it does.
            if (c.covered >= 0.5) {
                icon.opaque[index] = true;
                icon.colour[index] = toPixel(c.colour);
            }
        }
    }
    return icon;
}

// A theme icon, size × size, with its edges smoothed by partial transparency.
writers::RgbaFn themePenguin(int size)
{
    return [size](int x, int y) {
        const Coverage c = penguinPixel(size, x, y);
        const Pixel8 p = toPixel(c.colour);
        return writers::Rgba{p.r, p.g, p.b, toByte(c.covered * 255.0)};
    };
}

// An 8-bit palette image: index 0 is black and also fills the transparent pixels, as the icon
// format's XOR/AND masking requires.
struct PalettedIcon {
    std::vector<Pixel8> palette; // at most 256 entries
    std::array<std::uint8_t, kIconPixels> index{};
    std::array<bool, kIconPixels> opaque{};
};

PalettedIcon toPalette(const RgbaIcon& icon)
{
    // Merge colours into ever coarser bins until they fit; each bin's colour is its average.
    for (int drop = 0; drop <= 8; ++drop) {
        const auto key = [drop](Pixel8 p) {
            return (std::uint32_t{p.r} >> drop) << 16 | (std::uint32_t{p.g} >> drop) << 8 |
                   (std::uint32_t{p.b} >> drop);
        };
        std::map<std::uint32_t, std::array<int, 4>> bins; // sum r, g, b, count
        for (std::size_t i = 0; i < icon.colour.size(); ++i) {
            if (icon.opaque[i]) {
                auto& bin = bins[key(icon.colour[i])];
                bin[0] += icon.colour[i].r;
                bin[1] += icon.colour[i].g;
                bin[2] += icon.colour[i].b;
                bin[3] += 1;
            }
        }
        if (bins.size() > 255) {
            continue;
        }
        PalettedIcon out;
        out.palette.push_back({0, 0, 0});
        std::map<std::uint32_t, std::uint8_t> slot;
        for (const auto& [k, bin] : bins) {
            slot[k] = static_cast<std::uint8_t>(out.palette.size());
            out.palette.push_back({static_cast<std::uint8_t>((bin[0] + bin[3] / 2) / bin[3]),
                                   static_cast<std::uint8_t>((bin[1] + bin[3] / 2) / bin[3]),
                                   static_cast<std::uint8_t>((bin[2] + bin[3] / 2) / bin[3])});
        }
        for (std::size_t i = 0; i < icon.colour.size(); ++i) {
            out.opaque[i] = icon.opaque[i];
            out.index[i] = icon.opaque[i] ? slot[key(icon.colour[i])] : 0;
        }
        return out;
    }
    return {}; // unreachable: with all bits dropped there is a single bin
}

// ---------------------------------------------------------------------------------------------
// File writers: the shared ones, fed from our canvases.

using writers::Bytes;

writers::Rgb toRgb(Pixel8 p)
{
    return {p.r, p.g, p.b};
}

Bytes encodeBmp24(const Image& image)
{
    return writers::WriteBmp24(image.width, image.height,
                               [&](int x, int y) { return toRgb(image.at(x, y)); });
}

Bytes encodeIco(const PalettedIcon& icon)
{
    writers::IconImage entry;
    entry.width = kIconSize;
    entry.height = kIconSize;
    // All 256 entries, unused ones black, so every reader sees a full palette.
    entry.palette.resize(256);
    for (std::size_t i = 0; i < icon.palette.size() && i < 256; ++i) {
        entry.palette[i] = toRgb(icon.palette[i]);
    }
    entry.index = [&](int x, int y) { return icon.index[iconIndex(x, y)]; };
    entry.transparent = [&](int x, int y) { return !icon.opaque[iconIndex(x, y)]; };
    return writers::WriteIcon({entry});
}

std::string hexColour(Pixel8 p)
{
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02X%02X%02X", p.r, p.g, p.b);
    return text.data();
}

std::string encodeXpm(const PalettedIcon& icon)
{
    // Printable characters that need no escaping inside a C string.
    std::string alphabet;
    for (char c = '#'; c <= '~'; ++c) {
        if (c != '\\') {
            alphabet += c;
        }
    }
    // Only the colours in use, plus one for transparency.
    std::vector<int> used;
    for (std::size_t i = 0; i < icon.index.size(); ++i) {
        if (icon.opaque[i] && std::find(used.begin(), used.end(), icon.index[i]) == used.end()) {
            used.push_back(icon.index[i]);
        }
    }
    std::sort(used.begin(), used.end());
    const std::size_t colours = used.size() + 1;
    const int perPixel = colours <= alphabet.size() ? 1 : 2;
    const auto code = [&](std::size_t n) {
        if (perPixel == 1) {
            return std::string(1, alphabet[n]);
        }
        return std::string{alphabet[n / alphabet.size()], alphabet[n % alphabet.size()]};
    };

    std::string out = "/* XPM */\nstatic char *teilomat_xpm[] = {\n";
    out += "\"" + std::to_string(kIconSize) + " " + std::to_string(kIconSize) + " " +
           std::to_string(colours) + " " + std::to_string(perPixel) + "\",\n";
    out += "\"" + code(0) + " c None\",\n";
    std::array<std::size_t, 256> codeOf{};
    for (std::size_t n = 0; n < used.size(); ++n) {
        const auto slot = static_cast<std::size_t>(used[n]);
        codeOf[slot] = n + 1;
        out += "\"" + code(n + 1) + " c " + hexColour(icon.palette[slot]) + "\",\n";
    }
    for (int y = 0; y < kIconSize; ++y) {
        out += "\"";
        for (int x = 0; x < kIconSize; ++x) {
            const auto i = iconIndex(x, y);
            out += icon.opaque[i] ? code(codeOf[icon.index[i]]) : code(0);
        }
        out += y + 1 < kIconSize ? "\",\n" : "\"\n";
    }
    out += "};\n";
    return out;
}

// Baseline JFIF at 96 dpi, YCbCr. fullChroma keeps colour at full resolution (4:4:4) for crisp
// edges.
bool encodeJpeg(const Image& image, int quality, bool fullChroma, Bytes& out, std::string& error)
{
    writers::JpegOptions options;
    options.quality = quality;
    options.fullChroma = fullChroma;
    options.optimizeCoding = true; // smaller files; still baseline Huffman
    options.dotsPerInch = 96;
    return writers::WriteJpeg(
        image.width, image.height, 3, [&](int x, int y) { return toRgb(image.at(x, y)); }, options,
        out, error);
}

bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    if (!file) {
        std::fprintf(stderr, "paint_assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: paint_assets [OUTPUT_DIR]\n");
        return 2;
    }
    const std::filesystem::path dir = argc == 2 ? argv[1] : "assets";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "paint_assets: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    bool ok = true;
    Bytes jpeg;
    std::string error;
    for (int scale = 1; scale <= layout::MaxPictureScale; ++scale) {
        // "name.ext" at scale 1, "name@2x.ext" at 2: the names the program looks for.
        const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
        ok = writeFile(dir / ("tabletop" + suffix + ".bmp"), encodeBmp24(paintTableTop(scale))) &&
             ok;
        for (const auto& [name, image, fullChroma] :
             {std::tuple{"wall" + suffix + ".jpg", paintWall(scale), false},
              std::tuple{"shelf" + suffix + ".jpg", paintShelf(scale), true}}) {
            if (encodeJpeg(image, 90, fullChroma, jpeg, error)) {
                ok = writeFile(dir / name, jpeg) && ok;
            } else {
                std::fprintf(stderr, "paint_assets: cannot encode %s: %s\n", name.c_str(),
                             error.c_str());
                ok = false;
            }
        }
    }

    const PalettedIcon penguin = toPalette(paintPenguin());
    ok = writeFile(dir / "teilomat.ico", encodeIco(penguin)) && ok;
    const std::string xpm = encodeXpm(penguin);
    ok = writeFile(dir / "teilomat.xpm", xpm.data(), xpm.size()) && ok;

    std::filesystem::create_directories(dir / "icons", ec);
    for (const int size : kThemeIconSizes) {
        Bytes png;
        const std::string name = "icons/teilomat-" + std::to_string(size) + ".png";
        if (writers::WritePng(size, size, themePenguin(size), png, error)) {
            ok = writeFile(dir / name, png) && ok;
        } else {
            std::fprintf(stderr, "paint_assets: cannot encode %s: %s\n", name.c_str(),
                         error.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
