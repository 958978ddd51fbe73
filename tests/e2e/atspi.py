"""Reads a program's accessibility tree as a screen reader does: over AT-SPI, on the accessibility bus
that at-spi2-core's bus launcher starts on the session bus.

AccessibilityBus starts the launcher (and with it the accessibility bus and its registry), by pid,
inside the session bus the test runs in; a program started afterwards with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 offers its tree there. Node is one object of that tree, read
afresh on every question. Needs python3-dbus and python3-gi (for receiving the tree's events).
"""

import os
import signal
import subprocess
import tempfile

import dbus
import dbus.bus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

from x11harness import HarnessError, wait_until

LAUNCHER = os.environ.get("TEILOMAT_ATSPI_LAUNCHER", "/usr/libexec/at-spi-bus-launcher")

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
ACTION = "org.a11y.atspi.Action"
TEXT = "org.a11y.atspi.Text"
EVENT_OBJECT = "org.a11y.atspi.Event.Object"
REGISTRY = "org.a11y.atspi.Registry"
ROOT_PATH = "/org/a11y/atspi/accessible/root"

# AtspiRole and AtspiStateType numbers (at-spi2-core's atspi-constants.h).
ROLE_FILLER = 20
ROLE_FRAME = 23
ROLE_IMAGE = 27
ROLE_PANEL = 39
ROLE_PUSH_BUTTON = 43
ROLE_TEXT = 61
STATE_FOCUSABLE = 11
STATE_SHOWING = 25
COORDS_SCREEN = 0


def _descendants(pid):
    """Pids of every process below pid, found through /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


class AccessibilityBus:
    """at-spi-bus-launcher on the test's own session bus, with a runtime folder of its own so that
    parallel tests never share an accessibility bus. Ended on exit, with the bus daemon and registry
    it started."""

    def __init__(self, timeout=15.0):
        self.timeout = timeout
        self.connection = None
        self._launcher = None
        self._runtime = None
        self._helpers = []

    def __enter__(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise HarnessError("no session bus: run the test inside dbus-run-session")
        if not os.access(LAUNCHER, os.X_OK):
            raise HarnessError(f"{LAUNCHER} is missing: install at-spi2-core (scripts/install-deps.sh)")
        DBusGMainLoop(set_as_default=True)
        self._runtime = tempfile.mkdtemp(prefix="teilomat-atspi-")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["XDG_RUNTIME_DIR"] = self._runtime
        self._launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            session = dbus.SessionBus()
            address = wait_until(lambda: self._address(session), self.timeout,
                                 "the accessibility bus launcher to give its address")
            self.connection = dbus.bus.BusConnection(address)
            self._helpers = _descendants(self._launcher.pid)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _address(self, session):
        """The accessibility bus's address once our launcher owns org.a11y.Bus, else None. The name is
        never asked for before: the session bus would start a launcher of its own for it (D-Bus
        activation), which ours would then lose to, and whose bus lies in a folder every test
        shares."""
        if self._launcher.poll() is not None:
            raise HarnessError(f"at-spi-bus-launcher exited with {self._launcher.returncode}")
        daemon = session.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus", introspect=False)
        try:
            owner = str(daemon.GetNameOwner("org.a11y.Bus", dbus_interface="org.freedesktop.DBus"))
            pid = int(daemon.GetConnectionUnixProcessID(owner, dbus_interface="org.freedesktop.DBus"))
        except dbus.DBusException:
            return None
        if pid != self._launcher.pid:
            raise HarnessError(f"org.a11y.Bus belongs to pid {pid}, not to our launcher {self._launcher.pid}")
        launcher = session.get_object(owner, "/org/a11y/bus", introspect=False)
        return str(launcher.GetAddress(dbus_interface="org.a11y.Bus"))

    def close(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None
        if self._launcher is not None:
            helpers = self._helpers + _descendants(self._launcher.pid)
            if self._launcher.poll() is None:
                self._launcher.send_signal(signal.SIGTERM)
            try:
                self._launcher.wait(timeout=self.timeout)
            except subprocess.TimeoutExpired:
                self._launcher.kill()
                self._launcher.wait()
            # The bus daemon and the registry end with the launcher; any left are ended by pid.
            for pid in helpers:
                try:
                    wait_until(lambda pid=pid: not _alive(pid), 5, f"accessibility helper {pid} to end")
                except AssertionError:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            self._launcher = None
        if self._runtime is not None:
            subprocess.run(["rm", "-rf", self._runtime], check=False)
            self._runtime = None

    # -- the tree

    def application(self, pid, timeout=20.0):
        """The root Node of the program with process id pid, once it has joined the bus."""
        bus = self.connection.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus", introspect=False)

        def joined():
            root = Node(self.connection, REGISTRY, ROOT_PATH)
            for child in root.children():
                try:
                    if int(bus.GetConnectionUnixProcessID(child.bus_name, dbus_interface="org.freedesktop.DBus")) == pid:
                        return child
                except dbus.DBusException:
                    continue
            return None

        return wait_until(joined, timeout, f"pid {pid} to join the accessibility bus")

    def listen(self, event, member, handler):
        """Asks every program to send `event` ("Object:PropertyChange:AccessibleDescription") and calls
        handler(path, *arguments) for each signal `member` of org.a11y.atspi.Event.Object that reaches
        the test while it pumps (see pump)."""
        self.connection.add_signal_receiver(lambda *args, path=None: handler(path, *args), signal_name=member,
                                            dbus_interface=EVENT_OBJECT, path_keyword="path")
        registry = self.connection.get_object(REGISTRY, "/org/a11y/atspi/registry", introspect=False)
        registry.RegisterEvent(event, dbus.Array([], signature="s"), "", dbus_interface=REGISTRY)

    @staticmethod
    def pump():
        """Delivers the signals that have arrived; returns None, so it can lead a wait_until predicate."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass


class Node:
    """One accessible object: (bus name, object path) on the accessibility bus."""

    def __init__(self, connection, bus_name, path):
        self.connection = connection
        self.bus_name = str(bus_name)
        self.path = str(path)
        self._object = connection.get_object(self.bus_name, self.path, introspect=False)

    def __repr__(self):
        return f"<{self.role()} {self.name()!r} {self.path}>"

    def _property(self, name):
        return self._object.Get(ACCESSIBLE, name, dbus_interface="org.freedesktop.DBus.Properties")

    def name(self):
        return str(self._property("Name"))

    def description(self):
        return str(self._property("Description"))

    def role(self):
        return int(self._object.GetRole(dbus_interface=ACCESSIBLE))

    def states(self):
        """The set of AtspiStateType numbers the object is in."""
        words = [int(word) for word in self._object.GetState(dbus_interface=ACCESSIBLE)]
        return {32 * i + bit for i, word in enumerate(words) for bit in range(32) if word >> bit & 1}

    def children(self):
        return [Node(self.connection, bus_name, path)
                for bus_name, path in self._object.GetChildren(dbus_interface=ACCESSIBLE)]

    def extents(self):
        """(x, y, width, height) on the screen."""
        return tuple(int(v) for v in self._object.GetExtents(dbus.UInt32(COORDS_SCREEN), dbus_interface=COMPONENT))

    def text(self):
        return str(self._object.GetText(0, -1, dbus_interface=TEXT))

    def actions(self):
        """Names of the actions the object offers, in their order."""
        return [str(name) for name, _, _ in self._object.GetActions(dbus_interface=ACTION)]

    def do(self, action):
        """Performs the named action; returns what the program answers (True: done)."""
        return bool(self._object.DoAction(self.actions().index(action), dbus_interface=ACTION))
