"""Drives a real program in a real X server for end-to-end tests.

An XSession starts its own Xvfb on a free display, paints the root window a colour no program of ours
uses, and runs openbox on it. An App is one process of the program under test on that display: it
finds the program's window, turns client-area coordinates into screen coordinates, drives the real
pointer and keyboard through XTest (xdotool), and takes screenshots as a person would see them.

Only the Python 3 standard library is used; screenshots are P6 PPM from ImageMagick's `import`,
parsed here. Everything that waits polls a condition with a deadline.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080
ROOT_COLOUR = (255, 0, 255)

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xdpyinfo", "xsetroot", "import")

# Alt+F4 is the one key binding the tests need: it makes openbox close the focused window the way
# its close box does (WM_DELETE_WINDOW). Everything else is left at openbox's defaults; no menus,
# no panels, no desktops beyond one.
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse><context name="Root"></context></mouse>
</openbox_config>
"""

_PR_SET_CHILD_SUBREAPER = 36


class HarnessError(RuntimeError):
    """The test machinery itself could not do its part (missing tool, server did not start...)."""


class WaitTimeout(AssertionError):
    """A condition a test waited for did not come true before its deadline."""


def wait_until(predicate, timeout, what="the condition", interval=0.02):
    """Polls predicate() until it returns something true and returns that; raises WaitTimeout at the
    deadline. The pause between polls only paces the polling: nothing relies on it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"waited {timeout:g} s for {what}")
        time.sleep(interval)


def require_tools():
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if missing:
        raise HarnessError(
            "end-to-end tests need " + ", ".join(missing) + " on PATH; install the packages with "
            "scripts/install-deps.sh (xvfb, openbox, xdotool, x11-utils, x11-xserver-utils, imagemagick)")


def _become_subreaper():
    """A program that restarts itself hands its new process over to init once it exits. As a child
    subreaper the test process inherits such orphans instead, so it can wait for them and read their
    exit code, and nothing outlives the test unnoticed."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def _end_pid(pid, popen=None, grace=5.0):
    """Ends one process we started or adopted: SIGTERM, then SIGKILL after the grace period, and reaps it.
    Returns its exit status as subprocess reports it (negative for a signal), or None if it was not ours
    to reap."""
    outcome = {}

    def ended():
        if popen is not None:
            return popen.poll() is not None
        status = _poll_pid(pid)
        if status is _RUNNING:
            return False
        outcome["status"] = status
        return True

    if not ended():
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            wait_until(ended, grace, f"pid {pid} to end after SIGTERM")
        except WaitTimeout:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            wait_until(ended, grace, f"pid {pid} to end after SIGKILL")
    if popen is not None:
        return popen.wait()
    return outcome.get("status")


_RUNNING = object()


def _poll_pid(pid):
    """_RUNNING while pid runs; afterwards its exit status if it was our child (reaping it), else None."""
    try:
        done, status = os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        # Not our child: all we can see is whether it still exists (a zombie counts as ended).
        try:
            with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return None
        return None if state in ("Z", "X") else _RUNNING
    if done == 0:
        return _RUNNING
    return os.waitstatus_to_exitcode(status)


# --------------------------------------------------------------------------------------------------
# Screenshots


def _colour_matcher(match, tolerance):
    if callable(match):
        return match
    r0, g0, b0 = match
    return lambda c: abs(c[0] - r0) <= tolerance and abs(c[1] - g0) <= tolerance and abs(c[2] - b0) <= tolerance


def is_dark(colour, limit=80):
    """Near black: the glyphs of a caption or a line drawn in black, also where smoothing greyed them."""
    return max(colour) <= limit


class Image:
    """An RGB screenshot. Coordinates given to its methods are relative to `origin`, the screen position
    of the program's client area, so tests speak in the program's own coordinates. Rectangles are
    (x, y, width, height)."""

    def __init__(self, width, height, data, origin=(0, 0)):
        if len(data) != width * height * 3:
            raise HarnessError(f"image data has {len(data)} bytes, expected {width * height * 3}")
        self.width = width
        self.height = height
        self.data = data
        self.origin = origin

    @classmethod
    def from_ppm(cls, blob, origin=(0, 0)):
        """Parses binary PPM (P6) with 8-bit samples."""
        fields = []
        pos = 0
        while len(fields) < 4:
            while pos < len(blob) and blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while end < len(blob) and not blob[end:end + 1].isspace():
                end += 1
            if end == pos:
                raise HarnessError("truncated PPM header")
            fields.append(blob[pos:end])
            pos = end
        pos += 1  # the single whitespace after maxval
        if fields[0] != b"P6":
            raise HarnessError(f"not a binary PPM (magic {fields[0]!r})")
        width, height, maxval = (int(f) for f in fields[1:])
        if maxval != 255:
            raise HarnessError(f"PPM with maxval {maxval}; expected 8-bit samples")
        data = blob[pos:pos + width * height * 3]
        return cls(width, height, data, origin)

    def _offset(self, x, y):
        sx = x + self.origin[0]
        sy = y + self.origin[1]
        if not (0 <= sx < self.width and 0 <= sy < self.height):
            raise IndexError(f"point ({x}, {y}) is outside the screenshot")
        return (sy * self.width + sx) * 3

    def pixel(self, x, y):
        i = self._offset(x, y)
        return tuple(self.data[i:i + 3])

    def _colours(self, rect):
        """(x, y, colour) for every pixel of rect, row by row."""
        x0, y0, w, h = rect
        for y in range(y0, y0 + h):
            start = self._offset(x0, y)
            self._offset(x0 + w - 1, y)
            row = self.data[start:start + w * 3]
            for i, colour in enumerate(zip(row[0::3], row[1::3], row[2::3])):
                yield x0 + i, y, colour

    def count(self, rect, match, tolerance=0):
        """Number of pixels in rect that match: a colour (within tolerance per channel) or a predicate."""
        matches = _colour_matcher(match, tolerance)
        return sum(1 for _, _, colour in self._colours(rect) if matches(colour))

    def find(self, rect, match, tolerance=0):
        """First matching point in rect, row by row, or None."""
        matches = _colour_matcher(match, tolerance)
        for x, y, colour in self._colours(rect):
            if matches(colour):
                return x, y
        return None

    def colours(self, rect):
        """The set of distinct colours in rect."""
        return {colour for _, _, colour in self._colours(rect)}

    def run(self, x, y, match, tolerance=0, direction=(1, 0)):
        """Length of the run of matching pixels that starts at (x, y) and goes in direction; 0 if (x, y)
        itself does not match. Stops at the screenshot's edge."""
        matches = _colour_matcher(match, tolerance)
        dx, dy = direction
        length = 0
        while True:
            try:
                colour = self.pixel(x + dx * length, y + dy * length)
            except IndexError:
                return length
            if not matches(colour):
                return length
            length += 1

    def extent(self, x, y, match, tolerance=0, horizontal=True):
        """(first, length) of the matching run through (x, y) along its row (or column)."""
        forward, backward = ((1, 0), (-1, 0)) if horizontal else ((0, 1), (0, -1))
        after = self.run(x, y, match, tolerance, forward)
        if after == 0:
            return None
        before = self.run(x, y, match, tolerance, backward) - 1
        first = (x if horizontal else y) - before
        return first, before + after

    def same_pixels(self, other, rect):
        """Share of the pixels in rect (own coordinates in both images) that are equal in both."""
        equal = sum(1 for (_, _, mine), (_, _, theirs) in zip(self._colours(rect), other._colours(rect))
                    if mine == theirs)
        return equal / (rect[2] * rect[3])

    def save_png(self, path, rect=None):
        """Writes rect (default: the whole screenshot, origin ignored) as an 8-bit RGB PNG."""
        with open(path, "wb") as out:
            out.write(self.png(rect))

    def png(self, rect=None):
        """rect (default: the whole screenshot, origin ignored) as the bytes of an 8-bit RGB PNG."""
        if rect is None:
            x0, y0, w, h = -self.origin[0], -self.origin[1], self.width, self.height
        else:
            x0, y0, w, h = rect
        rows = []
        for y in range(y0, y0 + h):
            start = self._offset(x0, y)
            rows.append(b"\x00" + bytes(self.data[start:start + w * 3]))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 3))
                + chunk(b"IEND", b""))


def shots_dir():
    """Where named screenshots go: $TEILOMAT_E2E_SHOTS, else teilomat-e2e-shots in the temporary folder."""
    path = os.environ.get("TEILOMAT_E2E_SHOTS") or os.path.join(tempfile.gettempdir(), "teilomat-e2e-shots")
    os.makedirs(path, exist_ok=True)
    return path


# --------------------------------------------------------------------------------------------------
# The X session


class XSession:
    """Xvfb + openbox on a free display, torn down (by pid) on exit. `size` and `depth` shape the
    screen; `monitors` lists RandR monitors to define on it before anything starts, as arguments to
    `xrandr --setmonitor` (a name starting with * is the primary); without `window_manager` the
    session is a bare X server, as kiosk set-ups run."""

    def __init__(self, first_display=90, startup_timeout=15.0, size=(SCREEN_WIDTH, SCREEN_HEIGHT), depth=24,
                 monitors=(), window_manager=True):
        self.first_display = first_display
        self.startup_timeout = startup_timeout
        self.size = size
        self.depth = depth
        self.monitors = monitors
        self.window_manager = window_manager
        self.display = None
        self.env = None
        self._tmp = None
        self._xvfb = None
        self._wm = None
        self._apps = []
        self._logs = []

    # -- lifecycle

    def __enter__(self):
        require_tools()
        _become_subreaper()
        self._tmp = tempfile.mkdtemp(prefix="teilomat-e2e-")  # mode 0700
        try:
            self._start_xvfb()
            self.env = self._make_env()
            self.run("xsetroot", "-solid", "#%02x%02x%02x" % ROOT_COLOUR)
            for monitor in self.monitors:
                self.run("xrandr", "--setmonitor", *monitor)
            if self.window_manager:
                self._start_wm()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for app in reversed(self._apps):
            app.end()
        self._apps.clear()
        for name in ("_wm", "_xvfb"):
            proc = getattr(self, name)
            if proc is not None:
                _end_pid(proc.pid, proc)
                setattr(self, name, None)
        self._end_orphans()
        for log in self._logs:
            log.close()
        self._logs.clear()
        if self._tmp is not None:
            shutil.rmtree(self._tmp, ignore_errors=True)
            self._tmp = None

    def _end_orphans(self):
        """Ends what a program we started left behind on our display (a new instance it started and that
        was handed to us as its subreaper), and reaps every child of ours that has ended."""
        me = os.getpid()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    ours = f"DISPLAY={self.display}".encode() in environ.read().split(b"\0")
            except (OSError, ValueError, IndexError):
                continue
            if parent == me and ours:
                _end_pid(int(entry))
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return

    def _log(self, name):
        log = open(os.path.join(self._tmp, name), "w+b")
        self._logs.append(log)
        return log

    def log_text(self, name):
        path = os.path.join(self._tmp, name)
        try:
            with open(path, "rb") as log:
                return log.read().decode(errors="replace")
        except OSError:
            return ""

    def _start_xvfb(self):
        number = self.first_display
        for _ in range(50):
            while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                number += 1
            log = self._log(f"xvfb-{number}.log")
            proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp",
                 # Without -noreset the server starts afresh whenever its last client leaves: the root
                 # colour would be lost and openbox could arrive in the middle of the reset.
                 "-noreset"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
            env = dict(os.environ, DISPLAY=f":{number}")

            def answers(number=number, proc=proc, env=env):
                if proc.poll() is not None:
                    return "exited"
                # The server that answers must be ours, not one that won the number: Xvfb writes its pid
                # into the lock file.
                try:
                    with open(f"/tmp/.X{number}-lock", encoding="ascii") as lock:
                        if int(lock.read().strip() or 0) != proc.pid:
                            return None
                except (OSError, ValueError):
                    return None
                probe = subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, check=False)
                return "up" if probe.returncode == 0 else None

            try:
                state = wait_until(answers, self.startup_timeout, f"Xvfb on :{number} to answer")
            except WaitTimeout:
                _end_pid(proc.pid, proc)
                raise HarnessError(f"Xvfb on :{number} did not answer xdpyinfo:\n{self.log_text(log.name)}")
            if state == "up":
                self._xvfb = proc
                self.display = f":{number}"
                return
            # Another server took the number between our look and Xvfb's own lock: try the next one.
            proc.wait()
            number += 1
        raise HarnessError("found no free X display number")

    def _make_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND_")) and k not in ("XAUTHORITY", "SESSION_MANAGER")}
        runtime = os.path.join(self._tmp, "runtime")
        config = os.path.join(self._tmp, "config")
        os.mkdir(runtime, 0o700)
        os.mkdir(config, 0o700)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(self._tmp, "cache"),
                   LC_ALL="C.UTF-8")
        return env

    def _start_wm(self):
        rc = os.path.join(self._tmp, "openbox-rc.xml")
        with open(rc, "w", encoding="utf-8") as out:
            out.write(OPENBOX_RC)
        log = self._log("openbox.log")
        self._wm = subprocess.Popen(["openbox", "--config-file", rc], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, start_new_session=True)

        def wm_ready():
            if self._wm.poll() is not None:
                raise HarnessError(f"openbox exited with {self._wm.returncode}:\n{self.log_text('openbox.log')}")
            out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            return re.search(r"window id # (0x[0-9a-f]+)", out)

        wait_until(wm_ready, self.startup_timeout, "openbox to take the screen")

    # -- helpers

    def run(self, *args, check=True, timeout=20.0):
        """Runs an X client tool on this display and returns its standard output as text."""
        done = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout, check=False)
        if check and done.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done.stdout.decode(errors="replace")

    def set_desktop_dpi(self, dpi):
        """Sets Xft.dpi in the X resources, as a desktop sets its scale for X11 programs (96 dpi is 100 %);
        programs started afterwards take it."""
        path = os.path.join(self._tmp, "Xresources")
        with open(path, "w", encoding="ascii") as out:
            out.write(f"Xft.dpi: {dpi}\n")
        self.run("xrdb", "-nocpp", "-merge", path)
        if f"Xft.dpi:\t{dpi}" not in self.run("xrdb", "-query"):
            raise HarnessError(f"xrdb did not take Xft.dpi {dpi}")

    def screenshot(self, origin=(0, 0)):
        """The whole screen as a person sees it, with coordinates relative to origin."""
        blob = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout
        return Image.from_ppm(blob, origin)

    def root_property(self, name):
        return self.run("xprop", "-root", name, check=False)

    def work_area(self):
        """The desktop's available area (x, y, width, height) as the window manager announces it."""
        numbers = [int(n) for n in re.findall(r"\d+", self.root_property("_NET_WORKAREA").split("=", 1)[-1])]
        if len(numbers) < 4:
            return (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)
        return tuple(numbers[:4])

    def pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def visible_windows(self, name_regex):
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name_regex, check=False)
        return [int(w) for w in out.split()]

    def window_pid(self, wid):
        """_NET_WM_PID of a window, or None (also when the window has gone meanwhile)."""
        found = re.search(r"=\s*(\d+)", self.run("xprop", "-id", str(wid), "_NET_WM_PID", check=False))
        return int(found.group(1)) if found else None

    def start(self, exe, *args, env=None):
        """Starts exe on this display; env adds to (or overrides) the session's environment, and a
        variable given as None is left out."""
        app = App(self, exe, args, env=env)
        self._apps.append(app)
        return app

    def adopt(self, pid):
        """An App for a process we did not start ourselves (a program's new instance)."""
        app = App(self, None, (), pid=pid)
        self._apps.append(app)
        return app


# --------------------------------------------------------------------------------------------------
# The program under test


def _window_property(session, wid, name):
    return session.run("xprop", "-id", str(wid), name, check=False)


class App:
    """One process of the program on the session's display, and its main window."""

    def __init__(self, session, exe, args, pid=None, env=None):
        self.session = session
        self._popen = None
        self._wid = None
        self._ended_status = None
        if pid is None:
            log = session._log(f"app-{len(session._apps)}.log")
            merged = {k: v for k, v in dict(session.env, **(env or {})).items() if v is not None}
            self._popen = subprocess.Popen([exe, *args], env=merged, cwd=session._tmp,
                                           stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            self.log_name = log.name
            self.pid = self._popen.pid
        else:
            self.log_name = None
            self.pid = pid

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()
        return False

    def output(self):
        return self.session.log_text(self.log_name) if self.log_name else ""

    # -- process

    def running(self):
        if self._popen is not None:
            return self._popen.poll() is None
        if self._ended_status is not None:
            return False
        status = _poll_pid(self.pid)
        if status is _RUNNING:
            return True
        self._ended_status = ("ended", status)
        return False

    def exit_code(self, timeout=15.0):
        """Waits for the process to end and returns its exit code (negative: killed by that signal).
        For an adopted process that is not our child the code cannot be known and None is returned."""
        wait_until(lambda: not self.running(), timeout, f"pid {self.pid} to exit")
        if self._popen is not None:
            return self._popen.returncode
        return self._ended_status[1]

    def end(self):
        """Ends the process by its pid if it still runs, and reaps it."""
        if self._popen is not None:
            return _end_pid(self.pid, self._popen)
        if self.running():
            self._ended_status = ("ended", _end_pid(self.pid))
        return self._ended_status[1]

    # -- window

    def window(self, timeout=20.0):
        """The program's main window id, waiting for it to be mapped."""
        if self._wid is not None:
            return self._wid

        def search():
            if not self.running():
                raise HarnessError(f"pid {self.pid} exited before showing a window:\n{self.output()}")
            out = self.session.run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False)
            ids = [int(w) for w in out.split()]
            # Tool tips and pop-ups are windows of the same process; the main window is the one with
            # the largest client area.
            return max(ids, key=lambda w: self._area(w), default=None)

        self._wid = wait_until(search, timeout, f"a visible window of pid {self.pid}")
        return self._wid

    def use_window(self, wid):
        self._wid = wid

    def _area(self, wid):
        geometry = self._xwininfo(wid)
        return geometry[2] * geometry[3]

    def _xwininfo(self, wid):
        out = self.session.run("xwininfo", "-id", str(wid), check=False)
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            found = re.search(rf"^\s*{label}:\s*(-?\d+)", out, re.MULTILINE)
            fields[key] = int(found.group(1)) if found else 0
        return fields["x"], fields["y"], fields["w"], fields["h"]

    def client_geometry(self):
        """(x, y, width, height) of the client area on the screen."""
        return self._xwininfo(self.window())

    def client_origin(self):
        return self.client_geometry()[:2]

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's decoration."""
        out = self.xprop("_NET_FRAME_EXTENTS")
        numbers = [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[-1])]
        return tuple(numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def xprop(self, name):
        return _window_property(self.session, self.window(), name)

    def net_wm_state(self):
        out = self.xprop("_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def wm_name(self):
        found = re.search(r'=\s*"(.*)"\s*$', self.xprop("WM_NAME"), re.MULTILINE)
        return found.group(1) if found else None

    def net_wm_pid(self):
        return self.session.window_pid(self.window())

    def screenshot(self, name=None):
        """The screen as seen now, addressed in client coordinates. A named screenshot is also saved as
        NAME.png (the client area) under shots_dir()."""
        image = self.session.screenshot(self.client_origin())
        if name:
            x, y, w, h = self.client_geometry()
            image.save_png(os.path.join(shots_dir(), f"{name}.png"), (0, 0, w, h))
        return image

    # -- input (client coordinates, real pointer and keyboard through XTest)

    def _xdotool_at(self, x, y, *then):
        geometry = self.client_geometry()
        if not (0 <= x < geometry[2] and 0 <= y < geometry[3]):
            raise HarnessError(f"({x}, {y}) is outside the client area {geometry[2]}x{geometry[3]}")
        sx, sy = geometry[0] + x, geometry[1] + y
        # `mousemove --sync` waits for the pointer to leave where it is, so it must not be asked to move
        # to where the pointer already rests.
        move = ["mousemove", "--sync", str(sx), str(sy)] if self.session.pointer() != (sx, sy) else []
        if move or then:
            self.session.run("xdotool", *move, *then)

    def move(self, x, y):
        self._xdotool_at(x, y)

    def click(self, x, y, button=1):
        self._xdotool_at(x, y, "click", str(button))

    def press(self, x, y, button=1):
        self._xdotool_at(x, y, "mousedown", str(button))

    def release(self, button=1):
        self.session.run("xdotool", "mouseup", str(button))

    def drag(self, start, end, steps=8, button=1):
        """Presses at start, moves the pointer to end in steps and releases there."""
        self.press(*start, button=button)
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        self.release(button)

    def is_active(self):
        """Whether the window manager reports this window as the active one."""
        found = re.search(r"window id # (0x[0-9a-f]+)", self.session.root_property("_NET_ACTIVE_WINDOW"))
        return bool(found) and int(found.group(1), 16) == self.window()

    def activate(self, timeout=10.0):
        """Makes the window the active one, as the window manager sees it, so that keys reach it."""
        wid = self.window()
        self.session.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        wait_until(self.is_active, timeout, f"window {wid:#x} to become active")

    def key(self, *keys):
        """Types keys through XTest into whatever has the focus (call activate() first)."""
        self.session.run("xdotool", "key", *keys)


# --------------------------------------------------------------------------------------------------
# Test entry


_program = None


def program():
    """Path of the program under test: --exe PATH on the command line, else $TEILOMAT_EXE."""
    path = _program or os.environ.get("TEILOMAT_EXE")
    if not path:
        raise HarnessError("no program to test: pass --exe PATH or set TEILOMAT_EXE")
    if not os.access(path, os.X_OK):
        raise HarnessError(f"program under test {path!r} is not an executable file")
    return os.path.abspath(path)


def main():
    """unittest.main() that first takes --exe PATH off the command line."""
    global _program
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe")
    known, rest = parser.parse_known_args(sys.argv[1:])
    _program = known.exe
    unittest.main(argv=[sys.argv[0], *rest])
