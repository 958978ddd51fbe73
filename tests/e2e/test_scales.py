"""The program on classroom screens at every desktop scale: the whole window always fits the work area,
the layout is the same at the window's factor, the strips and the frame work, and at 200 % the wood
and the frame's lines are as sharp as a picture painted for twice the pixels. Screens too small for the
window at 100 % (projectors, netbooks, old monitors) show it whole below 1: there every button is
clicked where it shows, a strip of each kind is played, and the pictures, the frame's lines and the
texts are scored against what a shrunken picture of the window would show.

Each screen size is one Xvfb (-noreset, so that the X resources stay); the desktop's factor is set as a
desktop sets it for X11 programs, through Xft.dpi in the X resources (96 dpi is 100 %). Screenshots of
each row are saved under $TEILOMAT_E2E_SHOTS (scales-<width>x<height>-<percent>*.png) for a person to
look at."""

import math
import os
import statistics
import struct
import subprocess
import unittest

import scene
from x11harness import XSession, is_dark, main, program, wait_until

# The 100 % row comes first: its captions, shrunk, are what a shrunken picture of the window would show
# at a smaller factor.
ROWS = {
    (1366, 768): (100,),
    (1024, 768): (100,),
    (1280, 800): (100, 125),
    (1280, 1024): (100,),
    (1024, 600): (100,),
    (800, 600): (100,),
    (1920, 1080): (100, 125, 150),
    (2560, 1440): (100, 150, 200),
    (3840, 2160): (150, 200, 250, 300),
}
CLIENT_W, CLIENT_H = scene.CLIENT_SIZE
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# The table top: its picture and where the window shows it (window pixels), and the frame's lines in the
# picture's own pixels as they are drawn at scale 1: (left, top, right, bottom) inclusive.
TABLE_PLACE = (0, -4, 937, 569)
TABLE_PIXELS = (725, 160)
FRAME_PIXELS = ((59, 9, 61, 150), (619, 10, 621, 151), (60, 10, 620, 10), (60, 150, 619, 150),
                (340, 10, 340, 150))


def read_bmp24(path):
    """(width, height, rows top first as bytes RGB) of an uncompressed 24-bit Windows bitmap."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = (abs(height) - 1 - y) if height > 0 else y
        bgr = data[offset + src * stride:offset + src * stride + width * 3]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(row)
    return width, abs(height), rows


def sharpness(pixel, rect):
    """Detail at the finest level over rect (x, y, w, h; even x and y): the mean difference, per pixel and
    channel, between each 2 x 2 block and the block's average. Zero for a picture enlarged from half the
    resolution by doubling its pixels."""
    x0, y0, w, h = rect
    total = 0.0
    count = 0
    for y in range(y0, y0 + h - 1, 2):
        for x in range(x0, x0 + w - 1, 2):
            block = (pixel(x, y), pixel(x + 1, y), pixel(x, y + 1), pixel(x + 1, y + 1))
            for c in range(3):
                mean = sum(p[c] for p in block) / 4.0
                total += sum(abs(p[c] - mean) for p in block)
            count += 4
    return total / (3.0 * count) if count else 0.0


def difference(one, two, rect):
    """The mean difference per pixel and channel of two pictures over rect."""
    x0, y0, w, h = rect
    total = sum(abs(a - b) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                for a, b in zip(one(x, y), two(x, y)))
    return total / (3.0 * w * h)


def table_top_at_two(scale, with_frame):
    """pixel(x, y) of the table top as a window at factor 2 shows it when drawn from the picture painted
    at `scale` (1 or 2): its pixels stretched nearest-neighbour to the place, the frame drawn into them
    first where asked."""
    name = "tabletop.bmp" if scale == 1 else f"tabletop@{scale}x.bmp"
    width, height, rows = read_bmp24(os.path.join(ASSETS, name))
    frame = set()
    if with_frame:
        for left, top, right, bottom in FRAME_PIXELS:
            for y in range(top * scale, (bottom + 1) * scale):
                for x in range(left * scale, (right + 1) * scale):
                    frame.add((x, y))
    place_x, place_y, place_w, place_h = (2 * v for v in TABLE_PLACE)

    def pixel(x, y):
        # the picture pixel under the device pixel's centre
        px = min(width - 1, (2 * (x - place_x) + 1) * width // (2 * place_w))
        py = min(height - 1, (2 * (y - place_y) + 1) * height // (2 * place_h))
        if (px, py) in frame:
            return (0, 0, 0)
        return tuple(rows[py][3 * px:3 * px + 3])

    return pixel


# One strip of each kind and where it is laid on the table (window pixels).
PLAYED = {1: (40, 60), 5: (40, 140), 13: (40, 220), 19: (240, 220)}
BUTTON_CAPTIONS = ("Anleitung", "Rahmen", "aufräumen", "Ende")
# The first lines of the instructions, inside the text box (window pixels).
INSTRUCTIONS_LINES = (scene.INSTRUCTIONS[0] + 4, scene.INSTRUCTIONS[1] + 4, 300, 60)
# Wood, with the frame's left line, clear of the strips' places on the table (window pixels).
WOOD_AND_LINE = (20, 300, 110, 150)


def scaled_rect(rect, factor):
    x, y, w, h = rect
    left, top = math.ceil(x * factor), math.ceil(y * factor)
    return left, top, math.floor((x + w) * factor) - left, math.floor((y + h) * factor) - top


def caption_rect(caption, factor):
    """The inside of a button, clear of its edges, in device pixels."""
    centre = scene.button_centre(caption)
    return scaled_rect((centre[0] - 50, centre[1] - 10, 100, 20), factor)


def luminance(colour):
    return 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2]


def ink_score(pixel, rect):
    """(ink pixels, the share of them near black) of dark text on a light ground in rect: ink is what
    is clearly darker than the ground (the rect's lightest pixel), solid what is nearly as dark as the
    darkest."""
    x0, y0, w, h = rect
    values = [luminance(pixel(x, y)) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]
    ground, darkest = max(values), min(values)
    ink = [v for v in values if v < ground - 0.25 * (ground - darkest)]
    solid = [v for v in ink if v < darkest + 0.25 * (ground - darkest)]
    return len(ink), (len(solid) / len(ink) if ink else 0.0)


class Crop:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        return self.rows[y][x]


def crop(shot, rect):
    x0, y0, w, h = rect
    return Crop(w, h, [[shot.pixel(x, y) for x in range(x0, x0 + w)] for y in range(y0, y0 + h)])


def area_weights(source, target):
    """For each of `target` pixels, the (source pixel, share) pairs it covers when `source` pixels are
    resampled to `target` by averaging the area each covers."""
    scale = source / target
    weights = []
    for t in range(target):
        start, end = t * scale, (t + 1) * scale
        row = []
        s = int(start)
        while s < end and s < source:
            row.append((s, (min(end, s + 1) - max(start, s)) / scale))
            s += 1
        weights.append(row)
    return weights


def resample(pixel, width, height, target_w, target_h):
    """pixel(x, y) of a picture of width x height resampled smoothly (area averaging) to target_w x
    target_h, computed lazily."""
    across, down = area_weights(width, target_w), area_weights(height, target_h)

    def sample(x, y):
        total = [0.0, 0.0, 0.0]
        for sy, wy in down[y]:
            for sx, wx in across[x]:
                p = pixel(sx, sy)
                for c in range(3):
                    total[c] += wx * wy * p[c]
        return tuple(round(v) for v in total)

    return sample


def shrink(picture, factor):
    w, h = max(1, round(picture.width * factor)), max(1, round(picture.height * factor))
    sample = resample(picture.pixel, picture.width, picture.height, w, h)
    return Crop(w, h, [[sample(x, y) for x in range(w)] for y in range(h)])


def table_top_below_one(factor):
    """(smooth, nearest): pixel(x, y) of the table top with the frame at a factor below 1, as the window
    at 1 shows it (the picture stretched nearest-neighbour to its place) resampled smoothly, and as that
    sampled nearest-neighbour (whole rows and columns dropped)."""
    width, height, rows = read_bmp24(os.path.join(ASSETS, "tabletop.bmp"))
    frame = {(x, y) for left, top, right, bottom in FRAME_PIXELS
             for y in range(top, bottom + 1) for x in range(left, right + 1)}
    place_x, place_y, place_w, place_h = TABLE_PLACE

    def at_one(x, y):
        px = min(width - 1, (2 * x + 1) * width // (2 * place_w))
        py = min(height - 1, (2 * y + 1) * height // (2 * place_h))
        return (0, 0, 0) if (px, py) in frame else tuple(rows[py][3 * px:3 * px + 3])

    target_w, target_h = round(place_w * factor), round(place_h * factor)
    top = round(place_y * factor)
    smooth = resample(at_one, place_w, place_h, target_w, target_h)

    def nearest(x, y):
        return at_one((2 * x + 1) * place_w // (2 * target_w), (2 * (y - top) + 1) * place_h // (2 * target_h))

    return (lambda x, y: smooth(x, y - top)), nearest


class ScalesTest(unittest.TestCase):
    def run_row(self, session, size, percent):
        dpi = percent * 96 // 100
        session.set_desktop_dpi(dpi)
        app = session.start(program())
        self.addCleanup(app.end)
        app.window()
        name = f"scales-{size[0]}x{size[1]}-{percent}"

        # The factor the window took, from its client area.
        x, y, width, height = app.client_geometry()
        factor = width / CLIENT_W
        # Both ways to the device pixel: a window manager that rounds the size to Qt's resize steps
        # (whole device pixels per window pixel) from the wrong base would cut the last rows.
        self.assertAlmostEqual(height / CLIENT_H, factor, delta=1.0 / CLIENT_H,
                               msg=f"client area {width}x{height} is not the layout at one factor")
        desktop = percent / 100

        # The whole window, frame included, inside the work area and centred, at the desktop's factor
        # where that fits, else at the largest that fits (below 1 too).
        left, right, top, bottom = app.frame_extents()
        area_x, area_y, area_w, area_h = session.work_area()
        outer = (x - left, y - top, width + left + right, height + top + bottom)
        room = (area_w - left - right, area_h - top - bottom)
        fits_at = min(room[0] / CLIENT_W, room[1] / CLIENT_H)
        self.assertTrue(area_x <= outer[0] and area_y <= outer[1]
                        and outer[0] + outer[2] <= area_x + area_w and outer[1] + outer[3] <= area_y + area_h,
                        f"window frame {outer} is not inside the work area {(area_x, area_y, area_w, area_h)}")
        scene.assert_centred(self, app, pixel=factor)
        print(f"{size[0]}x{size[1]} at {percent} %: factor {factor:.4f} ({factor * 128:.1f}/128), client "
              f"{width}x{height}")
        if desktop <= fits_at:
            self.assertAlmostEqual(factor, desktop, delta=1.5 / CLIENT_W)
        else:
            self.assertLess(factor, desktop)
            # The largest that fits: a step of 1/128 more would not.
            self.assertGreater(max(CLIENT_W * (factor + 2 / 128) - room[0],
                                   CLIENT_H * (factor + 2 / 128) - room[1]), 0,
                               f"factor {factor:.4f} leaves room {room} unused")
        self.assertNotIn("smaller than the program needs", app.output())

        def at(lx, ly):
            return (int(lx * factor), int(ly * factor))

        def inside(rect, inset=3):
            """Points well inside a rectangle given in window pixels, in device pixels."""
            rx, ry, rw, rh = rect
            return [at(px, py) for px in (rx + inset, rx + rw // 2, rx + rw - inset)
                    for py in (ry + inset, ry + rh // 2, ry + rh - inset)]

        def strips_home(shot):
            return [f"strip {s} at {p}: {shot.pixel(*p)}" for s in scene.STRIPS
                    for p in inside(scene.home_rect(s)) if shot.pixel(*p) != scene.colour(s)]

        shot = scene.settled(app, strips_home, "every strip at home, at the window's factor", name=None)
        shot.save_png(os.path.join(scene.shots_dir(), f"{name}.png"), (0, 0, width, height))

        # A strip dragged onto the table top lies there at its true length; the frame is drawn.
        strip = 1
        home = scene.home_rect(strip)
        grip = (home[2] // 2, home[3] // 2)
        drop = (300, 150)
        app.drag(at(home[0] + grip[0], home[1] + grip[1]), at(*drop), steps=10)
        moved = (drop[0] - grip[0], drop[1] - grip[1], scene.expanded_width(strip), scene.height(strip))

        def dragged(shot):
            wrong = [p for p in inside(moved, inset=4) if shot.pixel(*p) != scene.colour(strip)]
            return [f"strip {strip} not at {moved}: {wrong}"] if wrong else []

        scene.settled(app, dragged, "the strip on the table top at its full length")
        app.click(*at(*scene.button_centre("Rahmen")))

        def frame_drawn(shot):
            missing = []
            reach = max(4, math.ceil(4 * factor))
            for lx in (scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT):
                for ly in range(scene.FRAME_TOP + 20, scene.FRAME_BOTTOM - 20, 40):
                    px, py = at(lx, ly)
                    if moved[1] - 2 <= ly <= moved[1] + moved[3] + 2:
                        continue  # the strip lies over the line there
                    if not shot.find((px - reach, py, 2 * reach + 1, 1), is_dark):
                        missing.append((lx, ly))
            return [f"no frame line near window pixels {missing}"] if missing else []

        shot = scene.settled(app, frame_drawn, "the frame's lines on the table top")
        shot.save_png(os.path.join(scene.shots_dir(), f"{name}-played.png"), (0, 0, width, height))

        if abs(factor - 2) < 1e-9:
            self.check_sharp_at_two(shot)
        if abs(factor - 1) < 1e-9 and self.captions_at_one is None:
            self.captions_at_one = [crop(shot, caption_rect(caption, 1.0)) for caption in BUTTON_CAPTIONS]
        if factor < 1:
            # The strip home again before the whole round is played.
            app.click(*at(*scene.centre(moved)), button=3)
            self.play_below_one(app, name)

    def check_sharp_at_two(self, shot):
        """At factor 2, wood and frame lines hold at least half the detail the picture painted for twice
        the pixels shows; and it is that picture the window shows, not the plain one enlarged (the
        detail score alone cannot tell them apart on the unevenly stretched table top)."""
        areas = {
            # wood clear of the frame, the strip and the wall
            "wood": (False, (20, 1070, 1400, 40)),
            # a band across the frame's left line and along its top line
            "frame's lines": (True, (120, 60, 60, 900)),
            "frame's top line": (True, (300, 50, 800, 40)),
        }
        for what, (with_frame, rect) in areas.items():
            with self.subTest(area=what):
                native = table_top_at_two(2, with_frame)
                enlarged = table_top_at_two(1, with_frame)
                window = sharpness(shot.pixel, rect)
                sharp = sharpness(native, rect)
                to_native = difference(shot.pixel, native, rect)
                to_enlarged = difference(shot.pixel, enlarged, rect)
                print(f"{what}: sharpness {window:.3f} (painted at 2x: {sharp:.3f}, at 1x and enlarged: "
                      f"{sharpness(enlarged, rect):.3f}); differs from the 2x painting by {to_native:.3f}, "
                      f"from the enlarged 1x by {to_enlarged:.3f}")
                self.assertGreaterEqual(window, 0.5 * sharp)
                self.assertLess(to_native, 0.25 * to_enlarged)

    # -- below 1

    def play_below_one(self, app, name):
        """The whole round played where the controls show at the window's factor below 1: a strip of
        each kind by its stub onto the table at its full length and home again by a right click; every
        button clicked by its place on the screen; and the pictures, the frame's lines and the texts
        scored on screenshots."""
        view = scene.Scaled(app.client_geometry()[2:])
        first = scene.settled(app, view.strips_not_home, "every strip home", name=None)
        self.assertEqual(view.captions(first), {}, "captions before 'Werte'")

        laid = {}
        for strip, spot in PLAYED.items():
            home = scene.home_rect(strip)
            grip = view.point(scene.centre(home))
            shift = (view.px(spot[0] - home[0]), view.px(spot[1] - home[1]))
            app.drag(grip, (grip[0] + shift[0], grip[1] + shift[1]), steps=10)
            laid[strip] = (home[0] + shift[0] / view.factor, home[1] + shift[1] / view.factor,
                           scene.expanded_width(strip), home[3])
        shot = scene.settled(app, lambda s: [p for n, r in laid.items() if (p := view.strip_at(s, n, r))],
                             "a strip of each kind on the table at its full length", name=f"{name}-laid")
        for strip, rect in laid.items():
            self.assertEqual(shot.count(view.inner(scene.home_rect(strip), 0), scene.colour(strip)), 0,
                             f"strip {strip} still shows at home")
        for strip, rect in laid.items():
            app.click(*view.point(scene.centre(rect)), button=3)
        scene.settled(app, lambda s: view.strips_not_home(s) + [
            f"strip {n} left on the table" for n, r in laid.items() if s.count(view.inner(r, 0), scene.colour(n))],
            "every strip glided home", name=f"{name}-home")

        # Dragged past the window's bottom edge: the pointer is held inside the window, and the strip
        # lies at the edge, reachable, where a right click sends it home.
        strip = 19
        gx, gy, gw, gh = app.client_geometry()
        app.press(*view.point(scene.centre(scene.home_rect(strip))))
        for step in range(1, 6):
            app.session.run("xdotool", "mousemove", str(gx + view.px(600)),
                            str(min(gy + gh + 12 * step, app.session.size[1] - 1)))

        def held():
            px, py = app.session.pointer()
            return gx <= px < gx + gw and gy <= py < gy + gh

        wait_until(held, 10, "the pointer held inside the window")
        px, py = app.session.pointer()
        app.release()
        self.assertGreaterEqual(py, gy + gh - 2, "the pointer is not held at the window's bottom edge")
        band = (view.px(500), gh - view.px(40), view.px(200), view.px(40) - 1)

        def showing_the_strip():
            shot = app.screenshot()
            return shot if shot.find(band, scene.colour(strip)) else None

        shot = wait_until(showing_the_strip, 10, "the strip at the window's bottom edge")
        # Into the middle of what shows of it: the first pixel of its colour may be a lone one on its
        # border, which at a fractional factor Qt may take for a press beside it.
        showing = [(x, y) for y in range(band[1], band[1] + band[3])
                   for x in range(band[0], band[0] + band[2]) if shot.pixel(x, y) == scene.colour(strip)]
        app.click(statistics.median_low([x for x, _ in showing]),
                  statistics.median_low([y for _, y in showing]), button=3)
        scene.settled(app, view.strips_not_home, "every strip home again", name=f"{name}-edge-home")

        # "Werte": a caption on every strip; "Rahmen": the frame's five lines.
        app.click(*view.point(scene.button_centre("Werte")))
        scene.settled(app, lambda s: [f"strip {n} shows no caption" for n in scene.STRIPS
                                      if view.captions(s).get(n, 0) < 4], "a caption on every strip")
        app.click(*view.point(scene.button_centre("Rahmen")))
        shot = scene.settled(app, lambda s: sorted({"left", "divider", "right", "top", "bottom"}
                                                   - view.frame_lines(s)), "the frame's five lines")
        shot.save_png(os.path.join(scene.shots_dir(), f"{name}-values-frame.png"), (0, 0, view.width, view.height))
        self.check_below_one(shot, view)

        # "Anleitung": the instructions where they belong, their text on white.
        app.click(*view.point(scene.button_centre("Anleitung")))
        box = view.inner(scene.INSTRUCTIONS, 2)
        shot = scene.settled(app, lambda s: [] if scene.text_box_at(s, box) else ["no instructions"],
                             "the instructions", name=f"{name}-instructions")
        self.check_text(shot, view, "instructions", scaled_rect(INSTRUCTIONS_LINES, view.factor))

        # "aufräumen": a new instance at the same factor and place, in its first state.
        geometry = app.client_geometry()
        app.click(*view.point(scene.button_centre("aufräumen")))
        new = scene.await_new_instance(self, app)
        self.assertEqual(new.client_geometry(), geometry)
        scene.settled(new, lambda s: view.strips_not_home(s) + sorted(view.frame_lines(s)) + [
            f"strip {n} captioned" for n in view.captions(s)], "the new window's first state", timeout=20,
            name=f"{name}-tidied")

        # "Ende": the program ends.
        new.click(*view.point(scene.button_centre("Ende")))
        self.assertEqual(new.exit_code(timeout=20), 0)

    def check_below_one(self, shot, view):
        """Frame lines whole and at least a device pixel wide; the table top resampled smoothly from the
        picture as the window shows it at 1, not by dropping pixels; the buttons' captions drawn at the
        device's resolution."""
        f = view.factor
        broken = []
        for lx in (scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT):
            x = view.px(lx)
            reach = view.px(4) + 1
            broken += [(lx, y) for y in range(view.px(scene.FRAME_TOP + 8), view.px(scene.FRAME_BOTTOM - 8))
                       if not shot.find((x - reach, y, 2 * reach + 1, 1), is_dark)]
        for ly in (scene.FRAME_TOP, scene.FRAME_BOTTOM):
            y = view.px(ly)
            reach = view.px(4) + 1
            broken += [(x, ly) for x in range(view.px(scene.FRAME_LEFT + 8), view.px(scene.FRAME_RIGHT - 8))
                       if not shot.find((x, y - reach, 1, 2 * reach + 1), is_dark)]
        print(f"frame at {f:.4f}: {len(broken)} device pixels along its lines without a dark one")
        self.assertEqual(broken, [], "the frame's lines are broken or thinner than a device pixel")

        rect = scaled_rect(WOOD_AND_LINE, f)
        smooth, nearest = table_top_below_one(f)
        to_smooth = difference(shot.pixel, smooth, rect)
        to_nearest = difference(shot.pixel, nearest, rect)
        print(f"table top at {f:.4f}: differs from the window at 1 resampled smoothly by {to_smooth:.2f}, "
              f"from it sampled nearest-neighbour by {to_nearest:.2f}")
        self.assertLess(to_smooth, 0.6 * to_nearest)

        # The captions together, against the same captions at 1 shrunk smoothly to this factor.
        own, shrunk = [0, 0], [0, 0]
        for index, caption in enumerate(BUTTON_CAPTIONS):
            ink, solid = self.check_text(shot, view, caption, caption_rect(caption, f))
            own = [own[0] + ink, own[1] + solid * ink]
            if self.captions_at_one is not None:
                small = shrink(self.captions_at_one[index], f)
                ink, solid = ink_score(small.pixel, (0, 0, small.width, small.height))
                shrunk = [shrunk[0] + ink, shrunk[1] + solid * ink]
        if shrunk[0]:
            message = (f"captions at {f:.4f}: {own[1] / own[0]:.2f} of their ink solid; at 1 and shrunk "
                       f"smoothly: {shrunk[1] / shrunk[0]:.2f}")
            print(message)
            self.assertGreater(own[1] / own[0], 1.15 * shrunk[1] / shrunk[0], message)

    def check_text(self, shot, view, what, rect):
        """Text drawn by the font engine at the device's size has solid stems: a good share of its ink
        is near black. A picture of text drawn at 1 and shrunk smoothly greys them. Returns the score."""
        ink, solid = ink_score(shot.pixel, rect)
        message = f"{what} at {view.factor:.4f}: {ink} ink pixels, {solid:.2f} of them solid"
        print(message)
        self.assertGreater(ink, 20, message)
        self.assertGreater(solid, 0.3, message)
        return ink, solid

    def setUp(self):
        self.captions_at_one = None

    def test_a_screen_below_the_smallest_shows_the_floor_and_says_so(self):
        """640 x 480 is smaller than the 800 x 600 the program is made for: the window shows at the
        floor, 76/128, larger than the screen, and one line on standard error says why."""
        with XSession(size=(640, 480)) as session:
            session.set_desktop_dpi(96)
            app = session.start(program())
            self.addCleanup(app.end)
            app.window()
            width, height = app.client_geometry()[2:]
            self.assertEqual((width, height), (round(CLIENT_W * 76 / 128), round(CLIENT_H * 76 / 128)))
            wanted = ("Teilomat: der Bildschirm ist kleiner, als das Programm braucht (mindestens 800 × 600"
                      " Bildpunkte); das Fenster passt nicht ganz darauf / Teilomat: the screen is smaller"
                      " than the program needs (at least 800 × 600 pixels); the window does not fit on it")
            self.assertEqual([line for line in app.output().splitlines() if "Bildschirm" in line], [wanted])

    def test_every_screen_and_factor(self):
        for size, percents in ROWS.items():
            with XSession(size=size) as session:
                for percent in percents:
                    with self.subTest(screen=f"{size[0]}x{size[1]}", percent=percent):
                        self.run_row(session, size, percent)
                        self.doCleanups()


if __name__ == "__main__":
    main()
