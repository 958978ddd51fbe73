"""The instructions' text box under every way text reaches it: the middle button with whatever another
X client offers as the primary selection (or with nobody offering anything), the paste keys with the same
offers on the clipboard, every entry of its German context menu, storms of undo and redo, and drops from
another program's real drag. After each gesture the program must answer a ping within a second and keep
its window, the panel and the strips where they were. What the box then holds is read back the way a
user gets text out of it: select all, copy, and paste it into another client (xclip)."""

import os
import random
import re
import shutil
import sys
import tempfile
import time

import probes
import scene
from x11harness import HarnessError, Image, main, wait_until

ANSWER_WITHIN = 1.0
STORM = 400  # keys in a storm of undo, redo and typing
LIMIT = 65536  # the most the box takes in one paste or drop
TOTAL_LIMIT = 131072  # the most it holds
HELD_SECONDS = float(os.environ.get("TEILOMAT_HELD_PASTE_SECONDS", "15"))

TEXT_POINT = (300, 200)  # on the text, in client coordinates
# In the left margin of the fourth line, "Wie geht das?": what the middle button or a drop brings there
# goes in at that line's start.
FOURTH_LINE = (133, 91)
FOURTH_LINE_TEXT = "Wie geht das?"

PANEL_X, PANEL_Y, PANEL_W, PANEL_H = scene.INSTRUCTIONS
# Two pixels astride each edge of the panel: table top outside, the panel's border inside. A panel
# moved by a single pixel changes them.
PANEL_EDGES = ((PANEL_X - 1, PANEL_Y, 2, PANEL_H), (PANEL_X + PANEL_W - 1, PANEL_Y, 2, PANEL_H),
               (PANEL_X, PANEL_Y - 1, PANEL_W, 2), (PANEL_X, PANEL_Y + PANEL_H - 1, PANEL_W, 2))


def ten_megabytes_of_text():
    line = "Zeile {:07d}: ein halber und zwei Viertel Streifen sind gleich lang.\n"
    lines = []
    size = 0
    while size < 10 * 1024 * 1024:
        lines.append(line.format(len(lines)))
        size += len(lines[-1])
    return "".join(lines)


BIG = ten_megabytes_of_text()
# A small picture, a colour ramp, as PNG.
PICTURE = Image(24, 16, bytes(c for y in range(16) for x in range(24) for c in (x * 10, y * 15, 128))).png()

# What another client offers (as its one target besides TARGETS), and what the box takes of it: plain
# text without control characters other than line breaks and tabs, CR and CR LF made line breaks, at most
# LIMIT characters; nothing of anything that is not text.
OFFERS = (
    ("plain text", "UTF8_STRING", "Grüße\taus\r\nKiel\x07 und\rLübeck\x1b!\r\n".encode(),
     "Grüße\taus\nKiel und\nLübeck!\n"),
    ("rich text only", "text/html", b"<p><b>fett</b> gedruckt</p>", ""),
    ("a picture only", "image/png", PICTURE, ""),
    ("binary data only", "application/octet-stream", bytes(range(256)) * 64, ""),
    ("10 MB of text", "UTF8_STRING", BIG.encode(), BIG[:LIMIT]),
)


def drag_source():
    """The drag source program (dnd_source.cpp), built with the tests: $TEILOMAT_DND_SOURCE."""
    path = os.path.abspath(os.environ.get("TEILOMAT_DND_SOURCE", ""))
    if not os.access(path, os.X_OK) or os.path.isdir(path):
        raise HarnessError("set TEILOMAT_DND_SOURCE to the drag source built with the tests (tests/e2e/dnd_source)")
    return path


def difference(expected, found):
    """Where two long texts part, for a failure message that does not print them whole."""
    at = next((i for i, (a, b) in enumerate(zip(expected, found)) if a != b), min(len(expected), len(found)))
    return (f"{len(found)} characters instead of {len(expected)}; from character {at} on "
            f"{found[at:at + 60]!r} instead of {expected[at:at + 60]!r}")


class TextBoxTest(scene.ProgramTest):
    timings = []

    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("xclip", "xmodmap") if shutil.which(tool) is None]
        if missing:
            raise HarnessError(f"the text box test needs {', '.join(missing)}: install the packages with "
                               "scripts/install-deps.sh (xclip, x11-xserver-utils)")
        super().setUpClass()
        cls.files = tempfile.mkdtemp(prefix="teilomat-textbox-")
        cls.addClassCleanup(shutil.rmtree, cls.files, True)
        cls.addClassCleanup(cls.report_timings)
        # "Einfügen" is picked by its letter ü, which the server's US keymap lacks. xdotool would map it
        # to a spare key for the one press and back, and a program busy elsewhere may read that press
        # with the old map. A key of its own, there before any program starts, leaves no such race.
        spare = re.search(r"^keycode\s+(\d+) =\s*$", cls.session.run("xmodmap", "-pke"), re.MULTILINE)
        cls.session.run("xmodmap", "-e", f"keycode {spare.group(1)} = udiaeresis Udiaeresis")

    @classmethod
    def report_timings(cls):
        if cls.timings:
            slowest = sorted(cls.timings, key=lambda t: -t[2])[:5]
            print(f"\n{len(cls.timings)} gestures; the slowest answered (gesture + answer after it): "
                  + ", ".join(f"{what} {took * 1000:.0f} + {answer * 1000:.0f} ms" for what, took, answer in slowest),
                  file=sys.stderr)

    # -- the program with its text box open and focused

    def open_box(self):
        app, _ = self.start()
        app.click(*scene.button_centre("Anleitung"))
        shown = scene.settled(app, lambda s: [] if scene.text_box_at(s, scene.INSTRUCTIONS) else ["no text box"],
                              "the instructions to show")
        # A left click on the text gives it the keyboard; it moves the panel by the pointer's move: none.
        app.click(*TEXT_POINT)
        self.app = app
        self.wid = app.window()
        self.geometry = app.client_geometry()
        self.edges = shown
        self.pinger = probes.Pinger(self.session.display)
        self.addCleanup(self.pinger.close)
        self.pinger.settle(self.wid)
        return app

    def text(self):
        """What the box holds, as a user gets it out: select all, copy, paste elsewhere."""
        # Pressed to start a drag, another program's window may have become the active one.
        if not self.app.is_active():
            self.app.activate()
        # With nobody owning the clipboard before, a copy that did not happen is an error, not old text.
        probes.disown(self.session.display, "CLIPBOARD")
        self.app.key("ctrl+a", "ctrl+c")
        self.pinger.settle(self.wid)
        return self.clipboard()

    def clipboard(self):
        return self.session.run("xclip", "-o", "-selection", "clipboard")

    def answered(self, gesture, what):
        """Runs gesture and fails unless the program answers a ping within ANSWER_WITHIN afterwards and
        still shows its window, the panel and the strips where they were."""
        began = time.monotonic()
        gesture()
        done = time.monotonic()
        deadline = done + ANSWER_WITHIN
        # The program answers a ping as it takes it off the X queue, possibly before it has acted on the
        # input taken off with it; the third ping in a row is answered only after that (Pinger.settle).
        for _ in range(3):
            left = deadline - time.monotonic()
            if left <= 0 or not self.pinger.answers(self.wid, left):
                if self.app.running():
                    self.fail(f"{what}: the program did not answer within {ANSWER_WITHIN:g} s")
                self.fail(f"{what}: the program ended with {self.app.exit_code()}:\n{self.app.output()}")
        self.timings.append((what, done - began, time.monotonic() - done))
        self.assertTrue(self.app.running(), f"{what}: the program ended")
        self.assertIn(self.wid, self.session.visible_windows("^Teilomat$"), f"{what}: the window is gone")
        self.assertEqual(self.app.client_geometry(), self.geometry, f"{what}: the window moved")

        def displaced(shot):
            problems = scene.strips_not_home(shot)
            moved = [rect for rect in PANEL_EDGES if shot.same_pixels(self.edges, rect) < 0.99]
            if moved:
                problems.append(f"the panel's edges changed at {moved}")
            return problems

        scene.settled(self.app, displaced, f"the panel and strips to stay after {what}", timeout=5,
                      name="textbox_" + re.sub(r"\W+", "_", what))

    def offer(self, selection, target, data):
        """Makes a new client (xclip) own selection, offering data as target and nothing else."""
        path = os.path.join(self.files, "offer")
        with open(path, "wb") as out:
            out.write(data)
        owner = self.session.start("xclip", "-quiet", "-selection", selection, "-t", target, "-i", path)
        self.addCleanup(owner.end)
        wait_until(lambda: self.session.run("xclip", "-o", "-selection", selection, "-t", "TARGETS",
                                            check=False).split() == ["TARGETS", target],
                   10, f"xclip to own {selection} with {target}")
        return owner

    def assert_inserted(self, before, after, inserted, at, what):
        expected = before[:at] + inserted + before[at:]
        self.assertTrue(after == expected, f"{what}: {difference(expected, after)}")

    # -- the whole text's limit

    def rss_mb(self):
        with open(f"/proc/{self.app.pid}/status", encoding="ascii") as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1)) / 1024

    def test_paste_flood_stops_at_the_limit_with_every_gesture_answered(self):
        """Rounds of select all, copy, to the end, paste (each taking the most one paste may), then Ctrl+V held
        with the key repeating: the text stops at TOTAL_LIMIT characters, every round is answered within
        a second (the answer time at each size is printed), and memory stays flat once the box is full."""
        self.open_box()
        # One line without breaks: laid out as one paragraph, the costliest kind of text.
        self.offer("clipboard", "UTF8_STRING", ("Ein Drittel und zwei Sechstel. " * 2200)[:LIMIT].encode())
        self.app.key("ctrl+a", "Delete", "ctrl+v")
        self.pinger.settle(self.wid)
        sizes = []
        for round_ in range(6):
            # The slowest answer of the round's keys: from the X server having taken the key until the
            # program has acted on it.
            slowest = 0
            for chord in ("ctrl+a", "ctrl+c", "ctrl+End", "ctrl+v"):
                self.app.key(chord)
                began = time.monotonic()
                self.pinger.settle(self.wid, timeout=ANSWER_WITHIN * 5)
                slowest = max(slowest, time.monotonic() - began)
            sizes.append((min(LIMIT * (round_ + 2), TOTAL_LIMIT), slowest))
        self.answered(lambda: self.app.key("ctrl+End", "x"), "a letter typed at the limit")
        full = len(self.text())
        self.assertEqual(full, TOTAL_LIMIT)
        at_limit = self.rss_mb()
        # Ctrl+V held: the key repeats about 30 times a second.
        held_from = time.monotonic()
        answers = []
        while time.monotonic() - held_from < HELD_SECONDS:
            self.session.run("xdotool", "key", "--repeat", "30", "--delay", "30", "ctrl+v")
            began = time.monotonic()
            self.pinger.settle(self.wid, timeout=ANSWER_WITHIN * 5)
            answers.append(time.monotonic() - began)
        held = self.rss_mb()
        self.answered(lambda: self.app.click(*TEXT_POINT), "a click after Ctrl+V was held")
        print(f"\ntextbox: limit {TOTAL_LIMIT} characters; slowest answer of a round's keys by the size pasted"
              " to: " + ", ".join(f"{size // 1024}K {t * 1000:.0f} ms" for size, t in sizes)
              + f"; memory {at_limit:.0f} MB at the limit, {held:.0f} MB after Ctrl+V held {HELD_SECONDS} s;"
              f" slowest answer while held {max(answers) * 1000:.0f} ms", file=sys.stderr, flush=True)
        self.assertEqual(len(self.text()), TOTAL_LIMIT)
        self.assertLess(held - at_limit, 20, "memory grew while Ctrl+V was held")

    # -- the middle button

    def test_middle_click_without_any_owner_of_the_primary_selection(self):
        # Qt 6.4's own middle-button paste dereferenced the missing selection here and crashed.
        self.open_box()
        before = self.text()
        # The program owns PRIMARY since it selected all; it loses it as to an owner that came and went.
        probes.disown(self.session.display, "PRIMARY")
        self.assertEqual(probes.selection_owner(self.session.display, "PRIMARY"), 0)
        self.answered(lambda: self.app.click(*FOURTH_LINE, button=2), "middle click, no selection")
        self.assertEqual(self.text(), before)

    def test_middle_click_pastes_only_plain_text_at_the_pointer(self):
        for name, target, data, taken in OFFERS:
            with self.subTest(name):
                self.open_box()
                before = self.text()
                self.offer("primary", target, data)
                self.answered(lambda: self.app.click(*FOURTH_LINE, button=2), f"middle click, {name}")
                self.assert_inserted(before, self.text(), taken, before.index(FOURTH_LINE_TEXT), name)
                self.app.end()

    # -- the paste keys

    def test_paste_keys_take_only_plain_text_from_the_clipboard(self):
        for keys in ("ctrl+v", "shift+Insert"):
            for name, target, data, taken in OFFERS:
                with self.subTest(keys=keys, offer=name):
                    self.open_box()
                    before = self.text()
                    self.app.key("ctrl+End")
                    self.offer("clipboard", target, data)
                    self.answered(lambda: self.app.key(keys), f"{keys}, {name}")
                    self.assert_inserted(before, self.text(), taken, len(before), name)
                    self.app.end()

    # -- the context menu

    def popups(self):
        """The program's showing windows other than its main window: its context menu, when open."""
        out = self.session.run("xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), check=False)
        return [int(w) for w in out.split() if int(w) != self.wid]

    def from_menu(self, *keys):
        """Opens the context menu with a real right click on the text, types keys into it and waits for
        it to close."""
        # A second right press within the double-click time and distance of the one before makes a
        # double click, which opens no menu: every other menu is opened a little further right.
        self.menus = getattr(self, "menus", 0) + 1
        self.app.click(TEXT_POINT[0] + 20 * (self.menus % 2), TEXT_POINT[1], button=3)
        wait_until(self.popups, 10, "the context menu to show")
        self.app.key(*keys)
        wait_until(lambda: not self.popups(), 10, f"the context menu to close after {' '.join(keys)}")

    def test_context_menu_is_german(self):
        # Qt's texts come from its German translation, loaded at start: the menu answers to the letters
        # its German entries mark ("&Kopieren"), not to those of the English ones ("&Copy", "Cu&t",
        # "&Paste", "&Undo"), which in an English menu would act and let the rest reach the text.
        self.open_box()
        before = self.text()
        self.app.key("ctrl+Home", "shift+End")
        self.app.click(*TEXT_POINT, button=3)
        wait_until(self.popups, 10, "the context menu to show")
        self.app.key("c", "t", "p", "u")
        self.pinger.settle(self.wid)
        self.assertTrue(self.popups(), "the menu took a letter of its English entries")
        scene.save(self.app.screenshot(), "textbox_context_menu")
        self.answered(lambda: (self.app.key("k"), wait_until(lambda: not self.popups(), 10, "the menu to close")),
                      "Kopieren by its letter")
        self.assertEqual(self.clipboard(), "Hallo,")
        self.assertEqual(self.text(), before)

    def test_every_context_menu_entry_does_its_work(self):
        self.open_box()
        original = self.text()
        self.app.key("ctrl+End", "Return")
        self.session.run("xdotool", "type", "Hallo Welt")
        offered = "aus der Zwischenablage"
        everything = object()
        # entry: keys before, keys in the menu (its German letter, or arrows where an entry has none),
        # keys after, then what the clipboard holds and what follows the instructions in the box. Before
        # each, another client offers `offered` on the clipboard.
        steps = (
            ("Kopieren", ["ctrl+End", "shift+Home"], ["k"], [], "Hallo Welt", "\nHallo Welt"),
            ("Ausschneiden", ["ctrl+End", "shift+Home"], ["a"], [], "Hallo Welt", "\n"),
            ("Einfügen", ["ctrl+End"], ["udiaeresis"], [], offered, "\n" + offered),
            ("Rückgängig", [], ["r"], [], offered, "\n"),
            ("Wiederherstellen", [], ["h"], [], offered, "\n" + offered),
            ("Löschen", ["ctrl+End", "shift+Home"], ["Up", "Up", "Return"], [], offered, "\n"),
            ("Alles auswählen", ["ctrl+Home"], ["Up", "Return"], ["ctrl+c"], everything, "\n"),
        )
        for entry, before, menu, after, clipboard, text in steps:
            with self.subTest(entry):
                self.offer("clipboard", "UTF8_STRING", offered.encode())
                if before:
                    self.app.key(*before)
                self.answered(lambda: self.from_menu(*menu), entry)
                if after:
                    self.app.key(*after)
                    self.pinger.settle(self.wid)
                self.assertEqual(self.clipboard(), original + text if clipboard is everything else clipboard)
                self.assertEqual(self.text(), original + text)

    # -- undo and redo

    def test_undo_and_redo_storms_mixed_with_typing(self):
        seed = int(os.environ.get("TEILOMAT_SOAK_SEED") or random.randrange(1 << 32))
        print(f"\nstorm seed {seed} (TEILOMAT_SOAK_SEED={seed} replays it)", file=sys.stderr)
        rng = random.Random(seed)
        # Qt's X11 key bindings redo with Ctrl+Shift+Z; Ctrl+Y, the redo key elsewhere, must do no harm.
        keys = ["ctrl+z"] * 6 + ["ctrl+y"] * 3 + ["ctrl+shift+z"] * 3 + list("aeinrst") + ["space", "Return",
                                                                                          "BackSpace", "Delete"]
        # A storm that ends in typing leaves nothing to redo: its end is the newest text there is.
        storm = [rng.choice(keys) for _ in range(STORM)] + ["e"]
        self.open_box()
        original = self.text()
        self.app.key("ctrl+End")
        self.answered(lambda: self.session.run("xdotool", "key", "--delay", "0", *storm),
                      f"{STORM} keys of undo, redo and typing")
        stormed = self.text()
        self.assertNotEqual(stormed, original)
        # Nothing typed is lost: undoing everything gives the instructions back, redoing everything what
        # the storm left.
        self.answered(lambda: self.session.run("xdotool", "key", "--delay", "0", *["ctrl+z"] * STORM),
                      f"{STORM} undos")
        self.assertEqual(self.text(), original)
        self.answered(lambda: self.session.run("xdotool", "key", "--delay", "0", *["ctrl+shift+z"] * STORM),
                      f"{STORM} redos")
        self.assertEqual(self.text(), stormed)

    # -- drops from another program

    def drag_onto_text(self, kind, value):
        """Presses on the drag source (another program) with the real pointer, which starts its drag of
        kind and value, moves the pointer onto the fourth line of the text and releases it there once
        both programs have seen it arrive. Returns how the source says the drag ended."""
        source = self.session.start(drag_source(), kind, value)
        self.addCleanup(source.end)
        x, y, width, height = source.client_geometry()
        self.session.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                         "mousedown", "1")
        wait_until(lambda: "drag started" in source.output(), 10, "the drag to start")
        origin = (x + width // 2, y + height // 2)
        tx, ty = self.geometry[0] + FOURTH_LINE[0], self.geometry[1] + FOURTH_LINE[1]
        for step in range(1, 9):
            probes.gesture(self.session, (0, 0), ("move", origin[0] + (tx - origin[0]) * step // 8,
                                                  origin[1] + (ty - origin[1]) * step // 8))
        # The source sends a position and waits for the target's answer; a last small move once both
        # have taken everything makes sure the answer it holds is about this very place.
        for wiggle in ((tx + 1, ty), (tx, ty)):
            self.pinger.settle(self.wid)
            self.pinger.settle(source.window())
            probes.gesture(self.session, (0, 0), ("move", *wiggle))
        self.pinger.settle(self.wid)
        self.pinger.settle(source.window())
        # Once the source has taken the release, its drop message waits in the program's queue ahead of
        # the pings: they are answered after the drop has been handled.
        self.answered(lambda: (self.session.run("xdotool", "mouseup", "1"), self.pinger.settle(source.window())),
                      f"drop of {kind[2:]}")
        return wait_until(lambda: re.search(r"drag ended: (\w+)", source.output()), 10,
                          "the drag source to see the drag end").group(1)

    def test_drops_from_another_program_take_only_plain_text(self):
        picture = os.path.join(self.files, "bild.png")
        with open(picture, "wb") as out:
            out.write(PICTURE)
        # kind, what is dragged, what the box takes, how the drag ends for the source
        drops = (
            ("--text", "Gezogen\r\naus\x07 einem\tProgramm\x1b", "Gezogen\naus einem\tProgramm", "copy"),
            ("--url", picture, "file://" + picture, "copy"),  # the address, as text
            ("--image", picture, "", "ignore"),
        )
        for kind, value, taken, ended in drops:
            with self.subTest(kind):
                self.open_box()
                before = self.text()
                how = self.drag_onto_text(kind, value)
                after = self.text()
                self.assertEqual(how, ended)
                self.assert_inserted(before, after, taken, before.index(FOURTH_LINE_TEXT), kind)
                self.app.end()


if __name__ == "__main__":
    main()
