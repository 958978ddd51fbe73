"""What the Teilomat window shows, in client pixels: the strips' colours and home places, the buttons,
the instructions panel and the frame, and checks that read them off a screenshot."""

import math
import os
import unittest

from x11harness import XSession, is_dark, program, shots_dir, wait_until

CLIENT_SIZE = (1295, 559)

# Every strip panel has a one-pixel bevel (lighter top and left edge, darker bottom and right edge);
# inside it the face is the kind's colour, exactly, at colour depth 24.
BEVEL = 1
STUB_WIDTH = 33

KINDS = {
    # kind: (face colour, expanded width, height)
    "whole": ((0, 255, 0), 360, 40),
    "half": ((255, 0, 0), 180, 33),
    "third": ((48, 140, 198), 120, 33),
    "quarter": ((227, 233, 22), 90, 29),
}

# strip number: (kind, home left, home top)
STRIPS = {
    1: ("whole", 1000, 354), 2: ("whole", 1035, 354), 3: ("whole", 1000, 313), 4: ("whole", 1035, 313),
    5: ("half", 1141, 360), 6: ("half", 1176, 360), 7: ("half", 1211, 360),
    8: ("half", 1141, 326), 9: ("half", 1176, 326), 10: ("half", 1211, 326),
    11: ("half", 1211, 292), 12: ("half", 1176, 292),
    13: ("third", 978, 488), 14: ("third", 1012, 488), 15: ("third", 1046, 488),
    16: ("third", 978, 454), 17: ("third", 1012, 454), 18: ("third", 1046, 454),
    19: ("quarter", 1141, 488),
    20: ("third", 1012, 420), 21: ("third", 1046, 420),
    22: ("quarter", 1176, 488), 23: ("quarter", 1211, 488),
    24: ("quarter", 1141, 454), 25: ("quarter", 1176, 454), 26: ("quarter", 1211, 454),
    27: ("quarter", 1176, 420), 28: ("quarter", 1211, 420),
}

BUTTON_LEFT, BUTTON_SIZE = 1144, (120, 30)
BUTTON_TOPS = {"Anleitung": 40, "Rahmen": 86, "aufräumen": 132, "Werte": 178, "ohne Werte": 178, "Ende": 224}

INSTRUCTIONS = (128, 20, 400, 520)
TEXT_BOX_WHITE = (255, 255, 255)

# The frame is drawn in the table top's own pixels, (60, 10) to (620, 150) with the divider at 340, and
# the table top is shown stretched by 937/725 and 569/160 from y -4. In client pixels the lines lie
# near these coordinates.
FRAME_LEFT, FRAME_DIVIDER, FRAME_RIGHT = 78, 439, 801
FRAME_TOP, FRAME_BOTTOM = 32, 529


def colour(strip):
    return KINDS[STRIPS[strip][0]][0]


def height(strip):
    return KINDS[STRIPS[strip][0]][2]


def expanded_width(strip):
    return KINDS[STRIPS[strip][0]][1]


def home_rect(strip):
    _, left, top = STRIPS[strip]
    return (left, top, STUB_WIDTH, height(strip))


def centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


def face(rect):
    """The part of a strip's rectangle inside its bevel."""
    x, y, w, h = rect
    return (x + BEVEL, y + BEVEL, w - 2 * BEVEL, h - 2 * BEVEL)


def button_centre(caption):
    return (BUTTON_LEFT + BUTTON_SIZE[0] // 2, BUTTON_TOPS[caption] + BUTTON_SIZE[1] // 2)


def strip_face_at(shot, strip, rect):
    """Why the face of strip is not exactly where rect says, or None if it is. The strip's colour must
    fill the face's second and second-to-last rows from bevel to bevel, and end at the bevel above and
    below; a caption, centred on the face, leaves those rows alone. Columns beyond the client area (a
    strip reaching past the right edge) are not looked for."""
    face_x, face_y, face_w, face_h = face(rect)
    visible_w = min(face_w, CLIENT_SIZE[0] - face_x)
    mid_x = face_x + visible_w // 2
    wanted = colour(strip)
    for y in (face_y + 1, face_y + face_h - 2):
        found = shot.pixel(mid_x, y)
        if found != wanted:
            return f"strip {strip}: {found} instead of {wanted} at ({mid_x}, {y})"
        across = shot.extent(mid_x, y, wanted)
        if across != (face_x, visible_w):
            return (f"strip {strip}: its colour spans x {across[0]}..{sum(across) - 1} on row {y};"
                    f" expected x {face_x}..{face_x + visible_w - 1}")
    above = shot.run(mid_x, face_y + 1, wanted, direction=(0, -1))
    below = shot.run(mid_x, face_y + face_h - 2, wanted, direction=(0, 1))
    if (above, below) != (2, 2):
        return (f"strip {strip}: its colour ends at y {face_y + 2 - above} and {face_y + face_h - 3 + below};"
                f" expected {face_y} and {face_y + face_h - 1}")
    return None


def strips_not_home(shot, strips=STRIPS):
    """Descriptions of every strip that is not a stub at its home place; empty when all are home."""
    return [problem for strip in strips if (problem := strip_face_at(shot, strip, home_rect(strip)))]


def label_pixels(shot, strip, rect=None):
    """Dark (caption) pixels on the face of strip, which lies at rect (default: home)."""
    return shot.count(face(rect or home_rect(strip)), is_dark)


def frame_lines(shot):
    """Which of the frame's lines are drawn: a line counts when every row (or column) along its length
    has a dark pixel within a few pixels of where the line belongs."""

    def vertical(x):
        rows = range(FRAME_TOP + 8, FRAME_BOTTOM - 8)
        return all(shot.find((x - 4, y, 9, 1), is_dark) for y in rows)

    def horizontal(y):
        columns = range(FRAME_LEFT + 8, FRAME_RIGHT - 8)
        return all(shot.find((x, y - 4, 1, 9), is_dark) for x in columns)

    lines = {"left": vertical(FRAME_LEFT), "divider": vertical(FRAME_DIVIDER), "right": vertical(FRAME_RIGHT),
             "top": horizontal(FRAME_TOP), "bottom": horizontal(FRAME_BOTTOM)}
    return {name for name, drawn in lines.items() if drawn}


class Scaled:
    """The program's window at its factor: logical (layout) coordinates turned into client pixels,
    and the layout's checks read at those pixels. Edges may fall a pixel or so either way where the
    factor is not whole, so edges are compared with a tolerance of a little over one logical pixel;
    a strip in the wrong place or at the wrong length is off by far more."""

    def __init__(self, client_size):
        self.width, self.height = client_size
        self.factor = self.width / CLIENT_SIZE[0]
        self.tolerance = math.ceil(self.factor) + 1

    def px(self, v):
        return round(v * self.factor)

    def point(self, p):
        return self.px(p[0]), self.px(p[1])

    def inner(self, rect, inset):
        """The client pixels certainly inside the logical rect less inset logical pixels each side."""
        x, y, w, h = rect
        left, top = math.ceil((x + inset) * self.factor) + 1, math.ceil((y + inset) * self.factor) + 1
        right = min(math.floor((x + w - inset) * self.factor) - 1, self.width)
        bottom = math.floor((y + h - inset) * self.factor) - 1
        return left, top, right - left, bottom - top

    def strip_at(self, shot, strip, rect):
        """Why strip's face is not where the logical rect (left and top may be fractions) puts it, or
        None. Measured along a row and a column near the face's top left corner, clear of a caption;
        columns beyond the client area (a strip past the right edge) are not looked for."""
        x, y, w, h = rect
        wanted = colour(strip)
        f = self.factor
        probe = (int((x + 2.5) * f), int((y + 2.5) * f))
        found = shot.pixel(*probe)
        if found != wanted:
            return f"strip {strip}: {found} instead of {wanted} at {probe}"
        expected = {"left": (x + 1) * f, "right": min((x + w - 1) * f, self.width) - 1,
                    "top": (y + 1) * f, "bottom": (y + h - 1) * f - 1}
        first, length = shot.extent(*probe, wanted)
        top, height = shot.extent(*probe, wanted, horizontal=False)
        seen = {"left": first, "right": first + length - 1, "top": top, "bottom": top + height - 1}
        off = [f"{edge} {seen[edge]} (expected {expected[edge]:.1f})" for edge in expected
               if abs(seen[edge] - expected[edge]) > self.tolerance]
        return f"strip {strip} at logical {rect}: " + ", ".join(off) if off else None

    def strips_not_home(self, shot):
        return [p for s in STRIPS if (p := self.strip_at(shot, s, home_rect(s)))]

    def captions(self, shot):
        """{strip: dark pixels on its face at home}, strips without any left out."""
        return {s: n for s in STRIPS if (n := shot.count(self.inner(home_rect(s), 1), is_dark))}

    def frame_lines(self, shot):
        """Which of the frame's five lines are drawn: dark pixels within a few logical pixels of the
        line's place at each of 40 points along it."""
        reach = self.px(4)

        def vertical(x):
            rows = range(self.px(FRAME_TOP + 8), self.px(FRAME_BOTTOM - 8), self.px(12))
            return all(shot.find((self.px(x) - reach, y, 2 * reach + 1, 1), is_dark) for y in rows)

        def horizontal(y):
            columns = range(self.px(FRAME_LEFT + 8), self.px(FRAME_RIGHT - 8), self.px(18))
            return all(shot.find((x, self.px(y) - reach, 1, 2 * reach + 1), is_dark) for x in columns)

        lines = {"left": vertical(FRAME_LEFT), "divider": vertical(FRAME_DIVIDER),
                 "right": vertical(FRAME_RIGHT), "top": horizontal(FRAME_TOP),
                 "bottom": horizontal(FRAME_BOTTOM)}
        return {name for name, drawn in lines.items() if drawn}


def text_box_at(shot, rect):
    """Whether rect shows the instructions: mostly the text box's white, with dark text on it."""
    x, y, w, h = rect
    inner = (x + 3, y + 3, w - 6, h - 6)
    white = shot.count(inner, TEXT_BOX_WHITE)
    dark = shot.count(inner, is_dark)
    return white > 0.7 * inner[2] * inner[3] and dark > 500


def start_program(session, exe, timeout=20.0, env=None):
    """Starts the program and waits until its window shows every strip at home; returns (app, shot)."""
    app = session.start(exe, env=env)
    app.window(timeout)
    shot = settled(app, strips_not_home, "the first window with every strip home", timeout)
    return app, shot


def shown_size(app):
    """The client area's size on the screen (the layout's at a factor other than 1); the layout's where
    the window has gone."""
    width, height = app.client_geometry()[2:]
    return (width, height) if width and height else CLIENT_SIZE


def save(shot, name, size=CLIENT_SIZE):
    path = os.path.join(shots_dir(), f"{name}.png")
    shot.save_png(path, (0, 0, *size))
    return path


def settled(app, problems, what, timeout=10.0, name=None):
    """Takes screenshots until problems(shot) finds none and returns that shot (saved as NAME.png when
    named). On timeout the last screenshot is saved and the failure lists its problems."""
    last = {}

    def look():
        last["shot"] = app.screenshot()
        last["problems"] = problems(last["shot"])
        return last["shot"] if not last["problems"] else None

    try:
        shot = wait_until(look, timeout, what)
    except AssertionError:
        if "shot" not in last:
            raise
        path = save(last["shot"], name or "timeout", shown_size(app))
        listed = "\n  ".join(str(p) for p in last["problems"]) if isinstance(last["problems"], (list, set)) \
            else str(last["problems"])
        raise AssertionError(f"waited {timeout:g} s for {what}; still wrong:\n  {listed}\n"
                             f"last screenshot: {path}") from None
    if name:
        save(shot, name, shown_size(app))
    return shot


def assert_centred(test, app, area=None, pixel=1):
    """The whole window, title bar and frame included (as _NET_FRAME_EXTENTS gives them), is centred on
    area (default: the desktop's work area), to a pixel; to a window pixel of `pixel` screen pixels where
    the window is scaled (its place is given in window pixels)."""
    x, y, width, height = app.client_geometry()
    left, right, top, bottom = app.frame_extents()
    outer = (x - left, y - top, width + left + right, height + top + bottom)
    area_x, area_y, area_w, area_h = area or app.session.work_area()
    # Twice the offset, to stay in whole pixels: an odd leftover may put the window half a pixel off.
    off_x = (2 * outer[0] + outer[2]) - (2 * area_x + area_w)
    off_y = (2 * outer[1] + outer[3]) - (2 * area_y + area_h)
    limit = 2 * math.ceil(pixel)
    test.assertLessEqual(abs(off_x), limit, f"window frame {outer} in the work area {(area_x, area_y, area_w, area_h)}")
    test.assertLessEqual(abs(off_y), limit, f"window frame {outer} in the work area {(area_x, area_y, area_w, area_h)}")


def await_new_instance(test, old, timeout=20.0):
    """After "aufräumen" was clicked in `old`: the new instance's App, its window found, once the old
    one has exited with status 0. The new instance is ended when the test is cleaned up."""
    session = old.session

    def new_window():
        # The old window may go while we look: a window that has gone has no pid.
        for wid in session.visible_windows("^Teilomat$"):
            pid = session.window_pid(wid)
            if pid not in (None, old.pid):
                return wid, pid
        return None

    wid, pid = wait_until(new_window, timeout, "a window of a new process titled Teilomat")
    new = session.adopt(pid)
    test.addCleanup(new.end)
    new.use_window(wid)
    test.assertEqual(old.exit_code(timeout=20), 0, old.output())
    return new


class ProgramTest(unittest.TestCase):
    """One X session for the whole class; every test starts the program afresh and ends it."""

    @classmethod
    def setUpClass(cls):
        cls.session = XSession().__enter__()
        cls.addClassCleanup(cls.session.close)

    def start(self):
        app, shot = start_program(self.session, program())
        self.addCleanup(app.end)
        return app, shot
