"""Board view, as a teacher starts it from the menu entry's action: the desktop file's action is valid,
its Exec line run as written (the program found on PATH) shows the whole window as large as the work
area allows, and the game works there at that scale: a strip dragged onto the table and sent home,
the values, the frame and "aufräumen", whose new instance keeps board view; on projectors too small for
the window at 100 % (1024 x 768, 1280 x 800) it shrinks to fit. One Xvfb per screen size;
the desktop's scale (Xft.dpi) changes between rows. Screenshots are read at the scaled positions:
client pixel = logical pixel × factor, the factor being the client width over 1295."""

import math
import os
import re
import shlex
import shutil
import subprocess
import unittest

import scene
from x11harness import XSession, main, program, shots_dir, wait_until

DESKTOP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist", "teilomat.desktop")
SCREENS = ((1920, 1080), (3840, 2160))
DPIS = (96, 192)  # the desktop at 100 % and at 200 %
HALF = 5
TABLE_SPOT = (300, 200)  # where the half is laid, logical pixels


def desktop_groups(path):
    """{group: {key: value}} of a desktop file."""
    groups, group = {}, None
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                group = groups.setdefault(line[1:-1], {})
            elif group is not None and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                group[key.strip()] = value.strip()
    return groups


def board_action_argv(path=DESKTOP_FILE):
    """The board view action's Exec line as a launcher runs it: split by the desktop file's quoting
    (the shell's, for what this entry uses), field codes dropped."""
    groups = desktop_groups(path)
    actions = [a for a in groups["Desktop Entry"].get("Actions", "").split(";") if a]
    boards = [a for a in actions if groups.get(f"Desktop Action {a}", {}).get("Name[de]") == "Teilomat (Tafel)"]
    if len(boards) != 1:
        raise AssertionError(f"no single action named 'Teilomat (Tafel)' among {actions}")
    exec_line = groups[f"Desktop Action {boards[0]}"]["Exec"]
    return [word for word in shlex.split(exec_line) if not re.fullmatch(r"%[a-zA-Z]", word)]


def fills_work_area(app):
    """(client geometry, None) when the window, frame included, lies inside the work area and fills
    95 % of its width or height at one factor both ways; else (geometry, what is wrong)."""
    x, y, width, height = app.client_geometry()
    left, right, top, bottom = app.frame_extents()
    outer = (x - left, y - top, width + left + right, height + top + bottom)
    area = app.session.work_area()
    where = f"window frame {outer} in the work area {area}, client {width}x{height}"
    inside = (outer[0] >= area[0] and outer[1] >= area[1] and outer[0] + outer[2] <= area[0] + area[2]
              and outer[1] + outer[3] <= area[1] + area[3])
    if not inside:
        return (x, y, width, height), f"not inside: {where}"
    if outer[2] < 0.95 * area[2] and outer[3] < 0.95 * area[3]:
        return (x, y, width, height), f"less than 95 % either way: {where}"
    # Both ways the same factor: the layout is scaled, not stretched. To within one logical pixel:
    # Qt asks for a resize increment of one logical pixel in whole device pixels (3 at a factor of
    # 2.96), and openbox rounds the first size down to it.
    factor = width / scene.CLIENT_SIZE[0]
    if abs(height - scene.CLIENT_SIZE[1] * factor) > math.ceil(factor):
        return (x, y, width, height), f"not at one factor both ways: {where}"
    return (x, y, width, height), None


EVERY_LINE = {"left", "divider", "right", "top", "bottom"}


def settled(app, problems, what, name, timeout=10.0):
    """Takes screenshots until problems(shot) lists none and returns that shot; the last one is saved as
    NAME.png, the whole client area at its scale, also when the wait fails."""
    last = {}

    def look():
        last["shot"] = app.screenshot()
        last["problems"] = problems(last["shot"])
        return not last["problems"]

    try:
        wait_until(look, timeout, what)
    except AssertionError:
        if "shot" not in last:
            raise
    path = os.path.join(shots_dir(), f"{name}.png")
    last["shot"].save_png(path, (0, 0, *app.client_geometry()[2:]))
    if last["problems"]:
        raise AssertionError(f"waited {timeout:g} s for {what}; still wrong: {last['problems']}\n"
                             f"last screenshot: {path}")
    return last["shot"]


class BoardViewTest(unittest.TestCase):
    def test_desktop_action_is_valid(self):
        done = subprocess.run(["desktop-file-validate", DESKTOP_FILE], capture_output=True, text=True, check=False)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        groups = desktop_groups(DESKTOP_FILE)
        action = next((g for g in groups if g.startswith("Desktop Action ")), None)
        self.assertIsNotNone(action, f"no desktop action in {DESKTOP_FILE}")
        self.assertEqual((groups[action].get("Name"), groups[action].get("Name[de]")),
                         ("Teilomat (board view)", "Teilomat (Tafel)"))

    def test_board_view_at_1920x1080(self):
        self.play_on_screen(SCREENS[0])

    def test_board_view_at_3840x2160(self):
        self.play_on_screen(SCREENS[1])

    # Classroom projectors too small for the window at 100 %: board view shrinks it to fit.
    def test_board_view_at_1024x768(self):
        self.play_on_screen((1024, 768), dpis=(96,))

    def test_board_view_at_1280x800(self):
        self.play_on_screen((1280, 800), dpis=(96,))

    # -- one screen size, a row per desktop scale

    def play_on_screen(self, size, dpis=DPIS):
        argv = board_action_argv()
        with XSession(size=size) as session:
            # The launcher's PATH finds the program under test before any installed one.
            path = os.path.dirname(program()) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
            self.assertEqual(shutil.which(argv[-1], path=path), program(), f"PATH={path}")
            for dpi in dpis:
                with self.subTest(screen=f"{size[0]}x{size[1]}", dpi=dpi):
                    self.row_apps = []
                    try:
                        session.set_desktop_dpi(dpi)
                        board_width = self.play_in_board_view(session, argv, path, f"board_{size[0]}_{dpi}")
                        self.check_normal_view(session, dpi, board_width)
                    finally:
                        # A row that failed half way must leave no window behind for the next to mistake
                        # for its own.
                        for app in self.row_apps:
                            app.end()

    def start(self, session, argv, env):
        app = session.start(argv[0], *argv[1:], env=env)
        self.row_apps.append(app)
        app.window()
        return app

    def check_fills_work_area(self, app):
        """Returns the client area's geometry once it has passed fills_work_area()."""
        geometry, problem = fills_work_area(app)
        self.assertIsNone(problem)
        return geometry

    def play_in_board_view(self, session, argv, path, name):
        """Starts the action's Exec line and plays a round; returns the client width it was shown at."""
        app = self.start(session, argv, {"PATH": path, "TEILOMAT_VIEW": None})
        self.assertEqual(os.path.realpath(f"/proc/{app.pid}/exe"), os.path.realpath(program()))
        self.assertNotIn("TEILOMAT_VIEW", app.output())
        geometry = self.check_fills_work_area(app)
        view = scene.Scaled(geometry[2:])
        first = settled(app, view.strips_not_home, "every strip at home at the scaled places",
                              timeout=20, name=f"{name}_start")
        self.assertEqual(view.captions(first), {}, "dark pixels on strips before 'Werte'")
        self.assertEqual(view.frame_lines(first), set())

        # A half dragged onto the table lies there at its full length; a right click sends it home.
        home = scene.home_rect(HALF)
        grip = view.point(scene.centre(home))
        shift = (view.px(TABLE_SPOT[0] - home[0]), view.px(TABLE_SPOT[1] - home[1]))
        app.drag(grip, (grip[0] + shift[0], grip[1] + shift[1]))
        laid = (home[0] + shift[0] / view.factor, home[1] + shift[1] / view.factor,
                scene.expanded_width(HALF), home[3])
        shot = settled(app, lambda s: view.strip_at(s, HALF, laid), "the half on the table at full length",
                             name=f"{name}_half_on_table")
        self.assertEqual(shot.count(view.inner(home, 0), scene.colour(HALF)), 0, "the half still shows at home")

        app.click(*view.point(scene.centre(laid)), button=3)
        red_left = view.inner(laid, 0)
        settled(app, lambda s: view.strips_not_home(s) + (
            ["red left on the table"] if s.count(red_left, scene.colour(HALF)) else []),
            "the half to glide home", name=f"{name}_half_home")

        # Values on every strip, and the frame's five lines.
        app.click(*view.point(scene.button_centre("Werte")))
        settled(app, lambda s: [f"strip {n} shows no caption" for n in scene.STRIPS
                                      if view.captions(s).get(n, 0) < 8], "a caption on every strip",
                      name=f"{name}_values")
        app.click(*view.point(scene.button_centre("Rahmen")))
        settled(app, lambda s: sorted(EVERY_LINE - view.frame_lines(s)), "the frame's five lines",
                      name=f"{name}_frame")

        # "aufräumen": the new instance shows its first state in board view, where the old one was.
        app.click(*view.point(scene.button_centre("aufräumen")))
        new = scene.await_new_instance(self, app)
        self.row_apps.append(new)
        self.assertEqual(self.check_fills_work_area(new), geometry)
        settled(new, lambda s: view.strips_not_home(s) + sorted(view.frame_lines(s)) + [
            f"strip {n} captioned" for n in view.captions(s)], "the new window's first state", timeout=20,
            name=f"{name}_tidied")
        new.end()
        return geometry[2]

    def check_normal_view(self, session, dpi, board_width):
        """Without the variable, or with a value the program does not know (which it notes on standard
        error), the window is as large as the desktop's scale makes it where that fits, and no larger
        than board view's where it does not."""
        for value in (None, "Tafel"):
            app = self.start(session, [program()], {"TEILOMAT_VIEW": value})
            width = app.client_geometry()[2]
            self.assertEqual(width, min(round(scene.CLIENT_SIZE[0] * dpi / 96), board_width), f"TEILOMAT_VIEW={value}")
            app.end()
            self.assertEqual("TEILOMAT_VIEW=board" in app.output(), value is not None, app.output())

if __name__ == "__main__":
    main()
