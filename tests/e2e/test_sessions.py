"""The program on every kind of desktop session a school or a home has: none at all, an 8-bit display, a
bare X server without a window manager (a kiosk), two monitors with the primary on the right, and a
Wayland desktop (weston, nested in Xvfb through its X11 backend, so that XTest input reaches it and
its picture can be read from the Xvfb screen), both through XWayland and on Wayland itself.

Invariant for every drag here: afterwards some part of the strip lies inside the client area, and a
right press there sends it home."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import probes
import scene
from x11harness import (ROOT_COLOUR, HarnessError, Image, WaitTimeout, XSession, _end_pid, main, program,
                        wait_until)

NO_DISPLAY = ("keine Anzeige gefunden", "no display found")
TOO_FEW_COLOURS = ("mehr als 256 Farben", "more than 256 colours")


def free_display_number(first=150):
    number = first
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return number


class UnusableDisplayTest(unittest.TestCase):
    """Where no window can be shown, one line says why in German and English and the status is 1: no
    abort, no core dump, no blank window."""

    def run_program(self, env):
        runtime = tempfile.mkdtemp(prefix="teilomat-sessions-")  # mode 0700
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        clean = {k: v for k, v in os.environ.items()
                 if not k.startswith(("QT_", "XDG_", "WAYLAND_", "DISPLAY"))}
        started = time.monotonic()
        # A program that waits for anything here is a failure too: it must decide at once.
        done = subprocess.run([program()], env=dict(clean, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8", **env),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20, cwd=runtime)
        print(f"  {env}: status {done.returncode} after {time.monotonic() - started:.3f} s")
        return done

    def assert_one_line(self, done, words):
        err = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, 1, err)
        self.assertEqual(len(err.splitlines()), 1, f"not one line:\n{err}")
        for word in words:
            self.assertIn(word, err)

    def test_no_display_reachable(self):
        cases = {
            "nothing set": {},
            "DISPLAY names no server": {"DISPLAY": f":{free_display_number()}"},
            "WAYLAND_DISPLAY names no compositor": {"WAYLAND_DISPLAY": "wayland-nobody"},
            "both name nothing": {"DISPLAY": f":{free_display_number()}", "WAYLAND_DISPLAY": "wayland-nobody"},
            "xcb chosen, no X server": {"QT_QPA_PLATFORM": "xcb", "DISPLAY": f":{free_display_number()}"},
        }
        for name, env in cases.items():
            with self.subTest(name):
                self.assert_one_line(self.run_program(env), NO_DISPLAY)

    def test_eight_bit_display(self):
        with XSession(depth=8, window_manager=False) as session:
            done = self.run_program({"DISPLAY": session.display})
            self.assert_one_line(done, TOO_FEW_COLOURS)
            self.assertEqual(session.run("xdotool", "search", "--onlyvisible", "--name", "Teilomat", check=False),
                             "", "a window was shown")


class NoWindowManagerTest(unittest.TestCase):
    """A kiosk session: an X server and the program, nobody placing or decorating windows."""

    @classmethod
    def setUpClass(cls):
        cls.session = XSession(window_manager=False).__enter__()
        cls.addClassCleanup(cls.session.close)

    def start(self):
        app, shot = scene.start_program(self.session, program())
        self.addCleanup(app.end)
        return app, shot

    def test_centred_and_ende_ends(self):
        app, _ = self.start()
        self.assertEqual(app.frame_extents(), (0, 0, 0, 0))
        scene.assert_centred(self, app, (0, 0, *self.session.size))
        app.click(*scene.button_centre("Ende"))
        self.assertEqual(app.exit_code(timeout=15), 0, app.output())

    def test_tidy_up_brings_a_fresh_centred_window(self):
        old, _ = self.start()
        placed = old.client_geometry()
        grip = scene.centre(scene.home_rect(1))
        old.drag(grip, (grip[0] - 700, grip[1] - 200))
        scene.settled(old, lambda s: [] if scene.strip_face_at(s, 1, scene.home_rect(1)) else ["whole still home"],
                      "the whole to leave home")
        old.click(*scene.button_centre("aufräumen"))
        new = scene.await_new_instance(self, old)
        scene.settled(new, scene.strips_not_home, "the new window with every strip home", timeout=20,
                      name="sessions_kiosk_tidied")
        self.assertEqual(new.client_geometry(), placed)


class TwoMonitorTest(unittest.TestCase):
    """Two RandR monitors side by side on one 3840 x 1080 screen; Qt makes a screen of each."""

    def test_centred_on_the_primary_monitor(self):
        left, right = ("0", "0"), ("1920", "0")
        for primary in ("right", "left"):
            with self.subTest(primary=primary):
                monitors = [("*" + name if name == primary else name, f"1920/508x1080/286+{x}+{y}",
                             "screen" if name == "left" else "none")
                            for name, (x, y) in (("left", left), ("right", right))]
                with XSession(size=(3840, 1080), monitors=monitors) as session:
                    listed = session.run("xrandr", "--listmonitors")
                    self.assertRegex(listed, rf"\*{primary} 1920/508x1080/286\+{1920 if primary == 'right' else 0}\+0")
                    app, _ = scene.start_program(session, program())
                    self.assertGreater(sum(app.frame_extents()), 0, "openbox put no frame around the window")
                    scene.assert_centred(self, app, (1920 if primary == "right" else 0, 0, 1920, 1080))


# --------------------------------------------------------------------------------------------------
# Wayland: weston nested in Xvfb

WESTON_INI = """[core]
xwayland=true
[shell]
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
background-color=0xff{:02x}{:02x}{:02x}
""".format(*ROOT_COLOUR)

# Strip 3's face, the topmost-leftmost pure green of the window, tells where the client area lies on
# the screen wherever the compositor put the window.
ANCHOR_STRIP = 3
SHELF = (952, 275, 324, 281)


def client_origin(session):
    shot = session.screenshot()
    found = None
    for match in re.finditer(re.escape(bytes(scene.colour(ANCHOR_STRIP))), shot.data):
        if match.start() % 3 == 0:
            found = divmod(match.start() // 3, shot.width)[::-1]
            break
    if found is None:
        return None
    face_x, face_y = scene.face(scene.home_rect(ANCHOR_STRIP))[:2]
    origin = (found[0] - face_x, found[1] - face_y)
    # The anchor must be the whole window's: every strip at home where the origin says.
    try:
        at_home = not scene.strips_not_home(Image(shot.width, shot.height, shot.data, origin))
    except IndexError:
        return None
    return origin if at_home else None


class Weston:
    """weston with XWayland, drawing into an X window that fills the host session's screen."""

    def __init__(self, session, size):
        self.session = session
        self.runtime = session.env["XDG_RUNTIME_DIR"]
        self.socket = "teilomat-wayland"
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w", encoding="utf-8") as out:
            out.write(WESTON_INI)
        self.log = os.path.join(self.runtime, "weston.log")
        self.proc = subprocess.Popen(
            ["weston", f"--config={config}", "--backend=x11-backend.so", "--use-pixman",
             f"--width={size[0]}", f"--height={size[1]}", f"--socket={self.socket}",
             f"--log={self.log}"],
            env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, cwd=self.runtime)
        # weston's XWayland takes the lowest display number no other server holds (it keeps the same
        # lock files as every X server), so it never takes another test's display.
        self.xwayland = wait_until(self._listening, 20, "weston to listen for Wayland and X clients")

    def _listening(self):
        if self.proc.poll() is not None:
            raise HarnessError(f"weston exited with {self.proc.returncode}:\n{self.log_text()}")
        found = re.search(r"xserver listening on display (:\d+)", self.log_text())
        ready = os.path.exists(os.path.join(self.runtime, self.socket))
        return found.group(1) if found and ready else None

    def log_text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        _end_pid(self.proc.pid, self.proc)


def scene_wait(test, problems, origin, what, timeout=15.0, name=None):
    """Like scene.settled, for a window found on the screen at origin rather than through X."""
    last = {}

    def look():
        test.nudge()
        last["shot"] = test.session.screenshot(origin)
        last["problems"] = problems(last["shot"])
        return last["shot"] if not last["problems"] else None

    try:
        shot = wait_until(look, timeout, what)
    except WaitTimeout:
        path = scene.save(last["shot"], name or "sessions_timeout")
        raise AssertionError(f"waited {timeout:g} s for {what}; still wrong: {last['problems']}\n"
                             f"last screenshot: {path}") from None
    if name:
        scene.save(shot, name)
    return shot


class WaylandSessionTest(unittest.TestCase):
    """A Wayland desktop session as Debian's GNOME or KDE gives one: XDG_SESSION_TYPE=wayland,
    WAYLAND_DISPLAY and DISPLAY (XWayland) set, qt6-wayland installed."""

    @classmethod
    def setUpClass(cls):
        if os.environ.get("TEILOMAT_E2E_WESTON") != "1":
            # Input through weston's X11 backend is not yet dependable on a loaded machine (a press
            # now and then lands where the pointer was before), which would fail the run for reasons
            # not the program's.
            raise unittest.SkipTest("the weston sessions run only with TEILOMAT_E2E_WESTON=1: input through "
                                    "weston's X11 backend is not yet dependable under load")
        if shutil.which("weston") is None or shutil.which("Xwayland") is None:
            raise unittest.SkipTest("weston and xwayland are not installed (scripts/install-deps.sh installs them)")
        # Below weston's 1920 x 1080 window a strip of the screen is left bare, for the pointer to come
        # in from: weston knows where the pointer is only once it has entered its window.
        cls.session = XSession(size=(1920, 1200), window_manager=False).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.weston = Weston(cls.session, (1920, 1080))
        cls.addClassCleanup(cls.weston.close)

    def start(self, **env):
        desktop = {"QT_QPA_PLATFORM": None, "XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": self.weston.socket,
                   "DISPLAY": self.weston.xwayland}
        app = self.session.start(program(), env=dict(desktop, **env))
        self.addCleanup(app.end)

        def shown():
            if not app.running():
                raise HarnessError(f"the program exited with {app.exit_code()}:\n{app.output()}")
            return client_origin(self.session)

        return app, self.placed(shown)

    def placed(self, shown=None):
        """The client area's origin on the screen, once two screenshots in a row agree on it."""
        seen = []

        def settled():
            seen.append(shown() if shown else client_origin(self.session))
            return seen[-1] if seen[-1] and seen[-2:] == [seen[-1]] * 2 else None

        return wait_until(settled, 30, "the window with every strip at home, still, on the weston screen")

    def act(self, origin, *steps):
        """probes.gesture through weston's X11 backend, which acts on the last X event of a burst only
        once another one comes: a move by a pixel and back follows, so every step is taken."""
        self._at = (origin, next((step[1:] for step in reversed(steps) if step[0] == "move"), self._at[1]))
        probes.gesture(self.session, origin, *steps)
        self.nudge()

    def enter(self, origin):
        """Takes the pointer out below weston's window and into the client area again."""
        self.session.run("xdotool", "mousemove", "--sync", "10", "1150")
        self.act(origin, ("move", 400, 300))

    def nudge(self):
        """A move by a pixel and back, for weston to take what came before."""
        origin, at = self._at
        probes.gesture(self.session, origin, ("move", at[0] + 1, at[1]), ("move", *at))

    _at = ((0, 0), (0, 0))

    def xwayland_windows(self, app):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                             env=dict(self.session.env, DISPLAY=self.weston.xwayland), capture_output=True,
                             timeout=20, check=False).stdout.decode()
        return out.split()

    def shot(self, origin):
        return self.session.screenshot(origin)

    def drag_past_every_edge(self, app, origin, name):
        """Drags a strip from home past each edge in turn (well beyond it, or to the screen's edge),
        then checks that some of it shows inside the client area and that a right press there sends
        it home."""
        width, height = scene.CLIENT_SIZE
        # Past exactly one edge each, away from the shelf, so that what shows of the strip is its own.
        edges = {"left": (5, -600, 300), "top": (6, 600, -400), "right": (7, width + 600, 150),
                 "bottom": (8, 600, height + 500)}
        # The first press after the pointer came in may only give the window the pointer: a click on
        # the table top, which does nothing, goes first.
        self.enter(origin)
        self.act(origin, ("move", 400, 300), ("move", 401, 301), ("click", 1))
        for edge, (strip, x, y) in edges.items():
            with self.subTest(edge=edge):
                origin = self.placed()
                self.enter(origin)
                home = scene.home_rect(strip)
                grip = scene.centre(home)
                self.act(origin, ("move", *grip), ("down", 1))
                # Weston draws the pointer into its picture, over the strip below the grip: the face's
                # top row tells.
                face_x, face_y = scene.face(home)[:2]
                reach = min(home[0] + scene.expanded_width(strip) - 1, width) - face_x
                scene_wait(self, lambda s, strip=strip: [] if s.run(face_x, face_y + 1, scene.colour(strip)) >= reach
                           else [f"strip {strip} is not lengthened"], origin, "the pressed strip to lengthen")
                steps = [("move", grip[0] + (x - grip[0]) * i // 6, grip[1] + (y - grip[1]) * i // 6)
                         for i in range(1, 7)]
                self.act(origin, *steps)
                self.act(origin, ("up", 1))
                wanted = scene.colour(strip)

                def shows(shot):
                    # Where the strip's colour shows in the client area, the shelf left out.
                    return [(px, py) for py in range(0, height, 2) for px in range(0, width, 2)
                            if not (SHELF[0] <= px < SHELF[0] + SHELF[2] and SHELF[1] <= py < SHELF[1] + SHELF[3])
                            and shot.pixel(px, py) == wanted]

                seen = scene_wait(self, lambda s: [] if len(shows(s)) >= 4 else ["no part of the strip shows"],
                                  origin, f"strip {strip} to lie inside after a drag past the {edge} edge",
                                  name=f"{name}_{edge}")
                spots = shows(seen)
                spot = spots[len(spots) // 2]
                # weston's X11 backend now and then loses a click that came right after a move; the
                # spot is pressed again then, as a person would.
                for attempt in range(3):
                    self.act(origin, ("move", *spot), ("click", 3))
                    try:
                        scene_wait(self, scene.strips_not_home, origin, f"strip {strip} to go home from {spot}",
                                   timeout=5 if attempt < 2 else 15)
                        break
                    except AssertionError:
                        if attempt == 2:
                            raise


    def test_runs_through_xwayland_and_keeps_strips_reachable(self):
        app, origin = self.start()
        self.assertTrue(self.xwayland_windows(app), f"no window on XWayland {self.weston.xwayland}:\n{app.output()}")
        self.drag_past_every_edge(app, origin, "sessions_xwayland")
        self.assertTrue(app.running(), app.output())

    def test_on_wayland_itself_no_warnings_and_strips_reachable(self):
        app, origin = self.start(QT_QPA_PLATFORM="wayland")
        self.assertEqual(self.xwayland_windows(app), [], "the window went to XWayland")
        self.drag_past_every_edge(app, origin, "sessions_wayland")
        self.assertTrue(app.running(), app.output())
        output = app.output()
        self.assertNotIn("cursor position", output)
        self.assertNotIn("qt.qpa.wayland", output)

if __name__ == "__main__":
    main()
