"""The program on classroom screens at every desktop scale: the whole window always fits the work area,
the layout is the same at the window's factor, the strips and the frame work, and at 200 % the wood
and the frame's lines are as sharp as a picture painted for twice the pixels.

Each screen size is one Xvfb (-noreset, so that the X resources stay); the desktop's factor is set as a
desktop sets it for X11 programs, through Xft.dpi in the X resources (96 dpi is 100 %). Screenshots of
each row are saved under $TEILOMAT_E2E_SHOTS (scales-<width>x<height>-<percent>*.png) for a person to
look at."""

import math
import os
import struct
import subprocess
import unittest

import scene
from x11harness import XSession, is_dark, main, program, wait_until

ROWS = {
    (1366, 768): (100,),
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

        # The whole window, frame included, inside the work area, at the desktop's factor where that
        # fits, else at the largest that fits (not below 1, where even 1 does not fit).
        left, right, top, bottom = app.frame_extents()
        area_x, area_y, area_w, area_h = session.work_area()
        outer = (x - left, y - top, width + left + right, height + top + bottom)
        room = (area_w - left - right, area_h - top - bottom)
        fits_at = min(room[0] / CLIENT_W, room[1] / CLIENT_H)
        if fits_at >= 1:
            self.assertTrue(area_x <= outer[0] and area_y <= outer[1]
                            and outer[0] + outer[2] <= area_x + area_w and outer[1] + outer[3] <= area_y + area_h,
                            f"window frame {outer} is not inside the work area {(area_x, area_y, area_w, area_h)}")
            scene.assert_centred(self, app, pixel=factor)
        if desktop <= fits_at:
            self.assertAlmostEqual(factor, desktop, delta=1.5 / CLIENT_W)
        else:
            self.assertLess(factor, desktop)
            self.assertGreaterEqual(factor, min(1.0, desktop) - 1e-9)
            if fits_at >= 1:
                # The largest that fits: a step of 1/128 more would not.
                self.assertGreater(max(CLIENT_W * (factor + 2 / 128) - room[0],
                                       CLIENT_H * (factor + 2 / 128) - room[1]), 0,
                                   f"factor {factor:.4f} leaves room {room} unused")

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

    def test_every_screen_and_factor(self):
        for size, percents in ROWS.items():
            with XSession(size=size) as session:
                for percent in percents:
                    with self.subTest(screen=f"{size[0]}x{size[1]}", percent=percent):
                        self.run_row(session, size, percent)
                        self.doCleanups()


if __name__ == "__main__":
    main()
