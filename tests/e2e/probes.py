"""What the soak and restart tests look at beyond what x11harness offers: whether a window's event loop
still answers, which processes run on a test display, which descriptors a process holds, and quick
screenshots of just the client area.

Only the Python 3 standard library and the X client library (libX11, present wherever xdotool is) are
used.
"""

import ctypes
import itertools
import os
import re
import select
import subprocess
import time

from x11harness import SCREEN_HEIGHT, SCREEN_WIDTH, Image, WaitTimeout

# --------------------------------------------------------------------------------------------------
# Does the window's event loop answer? (_NET_WM_PING)
#
# A window manager asks a window whether its program is alive with a _NET_WM_PING client message; the
# program's event loop sends it back to the root window. Only a loop that processes events answers, so
# the answer also means that every event sent to the window before the ping has been taken off the
# queue.

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _xlib():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    lib.XGetSelectionOwner.restype = ctypes.c_ulong
    lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    return lib


# --------------------------------------------------------------------------------------------------
# Who owns a selection (PRIMARY, CLIPBOARD)?


def _with_display(display, action):
    x = _xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open X display {display}")
    try:
        return action(x, dpy)
    finally:
        x.XCloseDisplay(dpy)


def selection_owner(display, selection):
    """The window that owns the X selection named selection ("PRIMARY", "CLIPBOARD"), or 0 if none does."""
    return _with_display(display, lambda x, dpy: x.XGetSelectionOwner(dpy, x.XInternAtom(dpy, selection.encode(), 0)))


def disown(display, selection):
    """Leaves the X selection without an owner, as when its owner quits. The owner is told it lost it."""

    def clear(x, dpy):
        x.XSetSelectionOwner(dpy, x.XInternAtom(dpy, selection.encode(), 0), 0, 0)  # None, CurrentTime
        x.XSync(dpy, 0)

    _with_display(display, clear)


class Pinger:
    """An X connection of our own that pings windows the way a window manager does."""

    def __init__(self, display):
        self._x = _xlib()
        # Xlib's default error handler ends the process; a window that went away must only fail the ping.
        self._ignore_errors = _ERROR_HANDLER(lambda dpy, error: 0)
        self._x.XSetErrorHandler(self._ignore_errors)
        self._dpy = self._x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open X display {display}")
        self._root = self._x.XDefaultRootWindow(self._dpy)
        self._protocols = self._x.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        self._ping = self._x.XInternAtom(self._dpy, b"_NET_WM_PING", 0)
        # The answer is sent to the root window, for its structure (Qt) or substructure listeners.
        self._x.XSelectInput(self._dpy, self._root, _STRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_NOTIFY_MASK)
        self._tokens = itertools.count(1)

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def answers(self, window, timeout):
        """Pings window; True once its program answered, False if it did not within timeout seconds."""
        token = next(self._tokens) & 0x7FFFFFFF
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._protocols
        event.xclient.format = 32
        event.xclient.l[0] = self._ping
        event.xclient.l[1] = token
        event.xclient.l[2] = window
        self._x.XSendEvent(self._dpy, window, 0, 0, ctypes.byref(event))
        self._x.XFlush(self._dpy)
        deadline = time.monotonic() + timeout
        received = _XEvent()
        fd = self._x.XConnectionNumber(self._dpy)
        while True:
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(received))
                reply = received.xclient
                if (received.type == _CLIENT_MESSAGE and reply.message_type == self._protocols
                        and reply.l[0] == self._ping and reply.l[1] == token):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], left)

    def settle(self, window, timeout=10.0):
        """Waits until the program behind window has handled every event sent to it so far, including
        what those events made it do (a click handler runs to its end). A program answers a ping as soon
        as it takes it off the X queue, but input taken off in the same turn of its event loop may be
        acted on only in the next turn. Each ping is sent after the previous one was answered, so the
        third is answered two turns after the first at the earliest: after that input was acted on."""
        for _ in range(3):
            if not self.answers(window, timeout):
                raise WaitTimeout(f"window {window:#x} did not answer a ping within {timeout:g} s")


# --------------------------------------------------------------------------------------------------
# Processes and descriptors


def processes_on(display):
    """{pid: (name, exe path or None, state)} of every process, zombies left out, whose environment names
    display: whatever the programs under test started there."""
    found = {}
    marker = f"DISPLAY={display}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if marker not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
                text = stat.read()
            name = text[text.index("(") + 1:text.rindex(")")]
            state = text.rsplit(")", 1)[1].split()[0]
            try:
                exe = os.readlink(f"/proc/{pid}/exe")
            except OSError:
                exe = None
        except (OSError, ValueError):
            continue
        if state not in ("Z", "X"):
            found[pid] = (name, exe, state)
    return found


def descriptors(pid):
    """{fd: what it refers to} for every open descriptor of pid, with the kernel's object numbers taken
    out ("pipe:[123]" becomes "pipe"), so that two processes holding the same kinds of things compare
    equal."""
    held = {}
    base = f"/proc/{pid}/fd"
    for entry in os.listdir(base):
        try:
            target = os.readlink(os.path.join(base, entry))
        except OSError:
            continue
        held[int(entry)] = re.sub(r":\[\d+\]$", "", target)
    return held


# --------------------------------------------------------------------------------------------------
# Screenshots of the client area only (a fraction of a full-screen grab's cost)


def client_shot(session, geometry):
    """The client area at geometry (x, y, width, height on the screen) as an Image in client coordinates."""
    x, y, w, h = geometry
    blob = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                           "-depth", "8", "ppm:-"], env=session.env, capture_output=True, timeout=30,
                          check=True).stdout
    return Image.from_ppm(blob)




# --------------------------------------------------------------------------------------------------
# The real pointer, a whole gesture per xdotool run


def gesture(session, origin, *steps):
    """Runs steps through XTest in one xdotool run: ("move", x, y) in client coordinates relative to
    origin (the client area's screen position; points off the screen are held at its edge, as the X
    server holds the pointer), ("down", button), ("up", button), ("click", button) and ("key", keysym)
    (an xdotool key name such as "adiaeresis" or "ctrl+v", typed into whatever has the focus). The X server has
    taken every step by the time this returns (xdotool waits for it as it closes its connection)."""
    args = []
    for step in steps:
        if step[0] == "move":
            x = min(max(origin[0] + step[1], 0), SCREEN_WIDTH - 1)
            y = min(max(origin[1] + step[2], 0), SCREEN_HEIGHT - 1)
            args += ["mousemove", str(x), str(y)]
        elif step[0] in ("down", "up", "click"):
            args += [{"down": "mousedown", "up": "mouseup", "click": "click"}[step[0]], str(step[1])]
        elif step[0] == "key":
            args += ["key", step[1]]
        else:
            raise ValueError(f"unknown gesture step {step!r}")
    session.run("xdotool", *args)
