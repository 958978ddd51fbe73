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
#
# weston's X11 backend draws its output into a window on the host X server and takes its input from that
# window's X events. It puts its pointer where the host pointer enters the window; after that it only
# adds up the differences between the motion events it sees, clamped to its output. A motion it does
# not see or clamps leaves its pointer off from the host's, and every later press lands off by as much.
# So each gesture brings the pointer in afresh from a bare strip of the host screen below weston's
# window, and no gesture takes it beyond weston's output.
#
# weston and the program both lag on a loaded machine, and a screenshot may show any state on the way
# (a strip half-way through a drag that has long been released). Each step therefore waits for a
# picture that only the step's outcome can show: the pressed strip lengthened at home, the strip lying
# exactly where the edge held the point it was gripped by, every strip home again.

WESTON_OUTPUT = (1920, 1080)
# Where the host pointer goes to leave weston's window: below it, on the host screen's bare strip.
OUTSIDE = (10, WESTON_OUTPUT[1] + 60)
# Where the pointer rests between gestures, in client coordinates: bare table top, away from every
# strip these tests move, so that weston's drawn pointer covers nothing a check reads.
REST = (700, 450)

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


def held_at_edge(strip, grip, target):
    """Where strip lies after a drag by grip (a point of its stub at home) to target, both in client
    coordinates, target far beyond an edge: the point it is gripped by is held inside the client area,
    at the edge, and the strip keeps the full length it took when pressed."""
    width, height = scene.CLIENT_SIZE
    held = (min(max(target[0], 0), width - 1), min(max(target[1], 0), height - 1))
    left, top = scene.STRIPS[strip][1:]
    return (held[0] - (grip[0] - left), held[1] - (grip[1] - top), scene.expanded_width(strip), scene.height(strip))


def visible_face(rect):
    """The part of rect's face inside the client area, as (x0, y0, x1, y1), ends excluded."""
    width, height = scene.CLIENT_SIZE
    x, y, w, h = scene.face(rect)
    return max(x, 0), max(y, 0), min(x + w, width), min(y + h, height)


def strip_lies_at(shot, strip, rect):
    """Why strip does not lie exactly at rect, which may reach beyond the client area; empty if it
    does. Its face's rows and columns next to the bevel (a caption leaves them alone) must show the
    strip's colour wherever they are inside the client area, and the colour must stop at the bevel."""
    width, height = scene.CLIENT_SIZE
    x, y, w, h = scene.face(rect)
    x0, y0, x1, y1 = visible_face(rect)
    wanted = scene.colour(strip)
    lines = [(x0, row, x1 - x0, 1) for row in (y + 1, y + h - 2) if 0 <= row < height]
    lines += [(column, y0, 1, y1 - y0) for column in (x + 1, x + w - 2) if 0 <= column < width]
    if len(lines) < 2:
        raise ValueError(f"too little of {rect} is inside the client area to tell where strip {strip} lies")
    problems = [f"strip {strip}: not all of {line} shows its colour" for line in lines
                if shot.count(line, wanted) != line[2] * line[3]]
    bevel = [(x - 1, y0), (x + w, y0), (x0, y - 1), (x0, y + h)]
    problems += [f"strip {strip}: its colour reaches its bevel at ({px}, {py})" for px, py in bevel
                 if 0 <= px < width and 0 <= py < height and shot.pixel(px, py) == wanted]
    return problems


class Weston:
    """weston with XWayland, drawing into an X window at the top left of the host session's screen."""

    def __init__(self, session):
        if shutil.which("weston") is None or shutil.which("Xwayland") is None:
            raise HarnessError("the Wayland sessions need weston and Xwayland (scripts/install-deps.sh installs them)")
        self.session = session
        self.runtime = session.env["XDG_RUNTIME_DIR"]
        self.socket = "teilomat-wayland"
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w", encoding="utf-8") as out:
            out.write(WESTON_INI)
        self.log = os.path.join(self.runtime, "weston.log")
        self.proc = subprocess.Popen(
            ["weston", f"--config={config}", "--backend=x11-backend.so", "--use-pixman",
             f"--width={WESTON_OUTPUT[0]}", f"--height={WESTON_OUTPUT[1]}", f"--socket={self.socket}",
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


class WaylandSessionTest(unittest.TestCase):
    """A Wayland desktop session as Debian's GNOME or KDE gives one: XDG_SESSION_TYPE=wayland,
    WAYLAND_DISPLAY and DISPLAY (XWayland) set, qt6-wayland installed."""

    @classmethod
    def setUpClass(cls):
        cls.session = XSession(size=(WESTON_OUTPUT[0], OUTSIDE[1] + 60), window_manager=False).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.weston = Weston(cls.session)
        cls.addClassCleanup(cls.weston.close)

    def start(self, **env):
        """Starts the program in the Wayland session; returns it once its window shows, still, with every
        strip at home, and keeps the client area's place on the screen in self.origin."""
        # weston keeps drawing its pointer where it was last, also after the host pointer left: it goes to
        # the output's corner first, where no strip the window shows can be.
        self.origin = (0, 0)
        self.gesture(("move", 0, 0))
        desktop = {"QT_QPA_PLATFORM": None, "XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": self.weston.socket,
                   "DISPLAY": self.weston.xwayland}
        app = self.session.start(program(), env=dict(desktop, **env))
        self.addCleanup(app.end)
        seen = []

        def placed():
            if not app.running():
                raise HarnessError(f"the program exited with {app.exit_code()}:\n{app.output()}")
            seen.append(client_origin(self.session))
            return seen[-1] if seen[-1] and seen[-2:] == [seen[-1]] * 2 else None

        self.origin = wait_until(placed, 30, "the window with every strip at home, still, on the weston screen")
        return app

    def gesture(self, *steps, enter=True):
        """probes.gesture in client coordinates, every move held on weston's output. With enter (no button
        may be down then), the pointer first leaves weston's window and comes in again, which puts
        weston's pointer where the host pointer is."""
        if enter:
            self.session.run("xdotool", "mousemove", *map(str, OUTSIDE))

        def on_output(step):
            if step[0] != "move":
                return step
            return ("move", min(max(self.origin[0] + step[1], 0), WESTON_OUTPUT[0] - 1),
                    min(max(self.origin[1] + step[2], 0), WESTON_OUTPUT[1] - 1))

        probes.gesture(self.session, (0, 0), *map(on_output, steps))

    def wait(self, problems, what, name=None, timeout=30.0):
        """Like scene.settled, for the window at self.origin on the screen rather than one found through X."""
        last = {}

        def look():
            last["shot"] = self.session.screenshot(self.origin)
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

    def xwayland_windows(self, app):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                             env=dict(self.session.env, DISPLAY=self.weston.xwayland), capture_output=True,
                             timeout=20, check=False).stdout.decode()
        return out.split()

    def drag_past_every_edge(self, name):
        """Drags a strip from home past each edge in turn, far beyond it (the pointer stops at weston's
        output's edge), then checks that it lies where the edge held its grip, part of it inside the
        client area, and that a right press on that part sends it home."""
        width, height = scene.CLIENT_SIZE
        # Past exactly one edge each, away from the shelf. The pointer goes inside the window to near
        # the edge, then straight across it: the place the edge holds the grip at is then the same for
        # every move beyond it. (Under X11 the program holds the pointer by moving it back, and a
        # program that lags behind may move it back after later moves, the release's among them: the
        # strip then rests where the program last held the pointer, which a slanted path makes any of
        # several places.)
        edges = {"left": (5, (-600, 300)), "top": (6, (600, -400)), "right": (7, (width + 600, 150)),
                 "bottom": (8, (600, height + 500))}
        for edge, (strip, target) in edges.items():
            home = scene.home_rect(strip)
            grip = scene.centre(home)
            self.gesture(("move", *grip), ("down", 1))
            # The pressed strip takes its full length, to the right of its home. weston draws its pointer
            # over the strip below the grip; the face's top row is clear of it.
            face_x, face_y = scene.face(home)[:2]
            reach = min(home[0] + scene.expanded_width(strip) - 1, width) - face_x
            self.wait(lambda s: [] if s.run(face_x, face_y + 1, scene.colour(strip)) >= reach
                      else [f"strip {strip} is not lengthened"], f"strip {strip} to lengthen under the press")
            near = (min(max(target[0], 20), width - 21), min(max(target[1], 20), height - 21))
            steps = [("move", grip[0] + (near[0] - grip[0]) * i // 4, grip[1] + (near[1] - grip[1]) * i // 4)
                     for i in range(1, 5)]
            steps += [("move", (near[0] + target[0]) // 2, (near[1] + target[1]) // 2), ("move", *target)]
            self.gesture(*steps, ("up", 1), ("move", *REST), enter=False)
            rect = held_at_edge(strip, grip, target)
            self.wait(lambda s: strip_lies_at(s, strip, rect),
                      f"strip {strip} dragged past the {edge} edge to lie at {rect}", name=f"{name}_{edge}")
            x0, y0, x1, y1 = visible_face(rect)
            self.assertGreaterEqual(min(x1 - x0, y1 - y0), 8, f"too little of strip {strip} shows to be pressed")
            spot = ((x0 + x1) // 2, (y0 + y1) // 2)
            self.gesture(("move", *spot), ("click", 3), ("move", *REST))
            self.wait(scene.strips_not_home, f"strip {strip} to go home after a right press at {spot}, "
                      f"on what shows of it after a drag past the {edge} edge")

    def move_by_title_bar(self, by):
        """Drags the window by the title bar weston's X window manager gives it, by `by` or, where the
        window would then leave the screen, the other way; keeps the new place in self.origin."""
        start = self.origin
        room = (WESTON_OUTPUT[0] - scene.CLIENT_SIZE[0] - 20, WESTON_OUTPUT[1] - scene.CLIENT_SIZE[1] - 20)
        to = tuple(at + step if at + step <= limit else at - step for at, step, limit in zip(start, by, room))
        bar = (scene.CLIENT_SIZE[0] // 2, -12)
        self.gesture(("move", *bar), ("down", 1))
        # weston takes the window along only once its window manager has seen the press, which comes to
        # it the long way round (through XWayland); the window then keeps the offset to the pointer it
        # had at the press. A pixel at a time until it follows, then the rest of the way.
        steps = iter(range(1, 41))

        def follows():
            step = next(steps, None)
            if step is None:
                raise AssertionError(f"the window did not follow its title bar, pressed at {bar}")
            self.gesture(("move", bar[0] + step, bar[1] + step), enter=False)
            return client_origin(self.session) not in (None, start)

        wait_until(follows, 60, "the window to follow its title bar")
        self.gesture(("move", bar[0] + to[0] - start[0], bar[1] + to[1] - start[1]), ("up", 1), enter=False)
        # The release went to weston's move, not to XWayland, which still has the button down and drops
        # the next press: the first click after a move by the title bar is lost so, whatever program the
        # window is. A click on bare table top, which does nothing in the program, makes up for it.
        self.gesture(("move", *REST), ("click", 1))
        seen = []

        def still():
            seen.append(client_origin(self.session))
            return seen[-1] if seen[-1] and seen[-2:] == [seen[-1]] * 2 else None

        self.origin = wait_until(still, 30, f"the window to rest at {to} after the move")
        self.assertEqual(self.origin, to, f"the window moved by its title bar from {start}")

    def test_runs_through_xwayland_and_keeps_strips_reachable(self):
        app = self.start()
        self.assertTrue(self.xwayland_windows(app), f"no window on XWayland {self.weston.xwayland}:\n{app.output()}")
        # After a move by weston's window manager, Qt's idea of where the window lies is off by the whole
        # move (Qt is not told where the window went): the drag's limits must come from where each
        # event says the pointer is in the window, or a strip dragged past the left edge is lost.
        self.move_by_title_bar((200, 150))
        self.drag_past_every_edge("sessions_xwayland")
        self.assertTrue(app.running(), app.output())

    def test_on_wayland_itself_no_warnings_and_strips_reachable(self):
        app = self.start(QT_QPA_PLATFORM="wayland")
        self.assertEqual(self.xwayland_windows(app), [], "the window went to XWayland")
        self.drag_past_every_edge("sessions_wayland")
        self.assertTrue(app.running(), app.output())
        output = app.output()
        self.assertNotIn("cursor position", output)
        self.assertNotIn("qt.qpa.wayland", output)


if __name__ == "__main__":
    main()
