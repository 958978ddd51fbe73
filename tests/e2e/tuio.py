"""A touch surface that speaks TUIO 1.1, as whiteboard and touch-table trackers do: the fingers on it are
sent as /tuio/2Dcur OSC bundles over UDP (alive, set for each finger, fseq), frame after frame, to a
program that listens with Qt's TUIO plugin (QT_QPA_GENERIC_PLUGINS=tuiotouch:udp=PORT).

Positions are given in the program's client pixels and sent normalised, 0 to 1, to the size of the client
area: Qt's plugin maps them onto the window that has the focus, not onto the screen. Only the Python 3
standard library is used.
"""

import socket
import struct
import threading

FRAME_SECONDS = 1 / 60  # a tracker's frame rate: a finger held still is still reported in every frame


def free_udp_port():
    """A UDP port on this machine that nothing listens on just now."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _string(text):
    """An OSC string: ASCII, ended by a NUL and padded with NULs to a multiple of four bytes."""
    raw = text.encode("ascii") + b"\0"
    return raw + b"\0" * (-len(raw) % 4)


def message(address, *args):
    """An OSC message with int32 (int), float32 (float) and string (str) arguments."""
    tags, body = ",", b""
    for arg in args:
        if isinstance(arg, str):
            tags, body = tags + "s", body + _string(arg)
        elif isinstance(arg, int):
            tags, body = tags + "i", body + struct.pack(">i", arg)
        elif isinstance(arg, float):
            tags, body = tags + "f", body + struct.pack(">f", arg)
        else:
            raise TypeError(f"no OSC type for {arg!r}")
    return _string(address) + _string(tags) + body


def bundle(*messages):
    """An OSC bundle to be handled at once (time tag 1), each element preceded by its size."""
    return _string("#bundle") + struct.pack(">Q", 1) + b"".join(struct.pack(">i", len(m)) + m for m in messages)


class TouchSurface:
    """Fingers on a surface as large as a client area of `size` (width, height) pixels. Every frame lists
    the fingers down (alive), where each is (set: session id, x, y, velocity 0, 0, acceleration 0) and the
    frame's number (fseq); a lifted finger is simply left out of the next frame. Frames go out on every
    change and, while a finger is down, at the tracker's frame rate from a thread of its own."""

    def __init__(self, port, size, host="127.0.0.1"):
        self.size = size
        self._target = (host, port)
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._lock = threading.Lock()
        self._fingers = {}  # session id: (x, y) in client pixels
        self._next_id = 1
        self._fseq = 0
        self._closed = threading.Event()
        self._ticker = threading.Thread(target=self._tick, daemon=True)
        self._ticker.start()

    def close(self):
        self._closed.set()
        self._ticker.join()
        self._socket.close()

    def down(self, x, y):
        """Puts a finger down at (x, y); returns its session id."""
        with self._lock:
            finger = self._next_id
            self._next_id += 1
            self._fingers[finger] = (x, y)
            self._send()
        return finger

    def move(self, finger, x, y):
        with self._lock:
            self._fingers[finger] = (x, y)
            self._send()

    def down_many(self, *places):
        """Puts a finger down at each (x, y) of places, all in one frame; returns their session ids."""
        with self._lock:
            fingers = []
            for x, y in places:
                fingers.append(self._next_id)
                self._fingers[self._next_id] = (x, y)
                self._next_id += 1
            self._send()
        return fingers

    def move_many(self, places):
        """Moves every finger of places ({session id: (x, y)}) in one frame."""
        with self._lock:
            self._fingers.update(places)
            self._send()

    def vanish(self, finger):
        """Forgets a finger without a frame, as a tracker that stops sending: the program hears of it again
        only when the next frame's alive list leaves it out."""
        with self._lock:
            del self._fingers[finger]

    def up_many(self, *fingers):
        with self._lock:
            for finger in fingers:
                del self._fingers[finger]
            self._send()

    def up(self, finger):
        with self._lock:
            del self._fingers[finger]
            self._send()

    def _tick(self):
        while not self._closed.wait(FRAME_SECONDS):
            with self._lock:
                if self._fingers:
                    self._send()

    def _send(self):
        self._fseq += 1
        width, height = self.size
        sets = [message("/tuio/2Dcur", "set", finger, x / width, y / height, 0.0, 0.0, 0.0)
                for finger, (x, y) in sorted(self._fingers.items())]
        packet = bundle(message("/tuio/2Dcur", "source", "teilomat-tests"),
                        message("/tuio/2Dcur", "alive", *sorted(self._fingers)),
                        *sets,
                        message("/tuio/2Dcur", "fseq", self._fseq))
        self._socket.sendto(packet, self._target)
