"""What a screen reader finds in the real program: its accessibility tree read over AT-SPI, on the
accessibility bus of at-spi2-core inside a session bus of the test's own, while the real pointer
drags strips and the buttons are pressed through the tree's Action interface, as Orca would.

Run by hand, the script starts itself again inside dbus-run-session, so it never talks to the bus of
a desktop it happens to run on."""

import collections
import os
import sys

import atspi
import scene
from x11harness import main, wait_until

ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

NAMES = {"whole": "ganzer Streifen", "half": "halber Streifen", "third": "Drittel-Streifen",
         "quarter": "Viertel-Streifen"}
LABELS = {"whole": " 1 ", "half": "1/2", "third": "1/3", "quarter": "1/4"}
# The pictures as far as the client area shows them: the table top starts 4 pixels above it, and
# the wall and the table top reach below it (and the wall past its right edge).
PICTURES = {"Tischplatte": (0, 0, 937, 559), "Wand": (848, 0, 447, 559), "Regal": (952, 275, 324, 281)}
BUTTONS = ("Anleitung", "Rahmen", "aufräumen", "Werte", "Ende")
HALF = 5


def kind_of(name):
    return next((kind for kind, kind_name in NAMES.items() if kind_name == name), None)


class AccessibilityTest(scene.ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.bus = atspi.AccessibilityBus().__enter__()
        cls.addClassCleanup(cls.bus.close)
        super().setUpClass()

    def start_read(self):
        """Starts the program; returns (app, frame): its window's node, a frame."""
        app, _ = scene.start_program(self.session, scene.program(), env=ENV)
        self.addCleanup(app.end)
        root = self.bus.application(app.pid)

        # The window is painted by now, so its node is there with every control in it.
        windows = wait_until(root.children, 20, "the window in the program's tree")
        self.assertEqual([node.role() for node in windows], [atspi.ROLE_FRAME], windows)
        return app, windows[0]

    def controls(self, app, frame):
        """The window's children: {node: (role, name, client rectangle)}, read afresh."""
        x0, y0 = app.client_origin()
        read = {}
        for node in frame.children():
            x, y, w, h = node.extents()
            read[node] = (node.role(), node.name(), (x - x0, y - y0, w, h))
        return read

    def strips(self, app, frame):
        """{node: (kind, client rectangle)} of the 28 nodes named as strips."""
        strips = {node: (kind_of(name), rect) for node, (_, name, rect) in self.controls(app, frame).items()
                  if kind_of(name)}
        self.assertEqual(len(strips), 28, "nodes named as strips")
        return strips

    def button(self, frame, name):
        found = [node for node in frame.children() if node.role() == atspi.ROLE_PUSH_BUTTON and node.name() == name]
        self.assertEqual(len(found), 1, f"buttons named {name!r}: {found}")
        return found[0]

    def test_every_control_has_a_name_and_a_role(self):
        app, frame = self.start_read()
        self.assertEqual(frame.name(), "Teilomat")
        read = self.controls(app, frame)
        # 3 pictures, 28 strips, 5 buttons and the instructions
        self.assertEqual(len(read), 37, sorted(name for _, name, _ in read.values()))

        # 28 strips, named by kind: every kind's nodes cover exactly that kind's home places, as
        # pictures a screen reader does not stop at (no keyboard focus), with no value described yet.
        strips = {node: info for node, info in read.items() if kind_of(info[1])}
        self.assertEqual(collections.Counter(kind_of(name) for _, name, _ in strips.values()),
                         {"whole": 4, "half": 8, "third": 8, "quarter": 8})
        for kind in NAMES:
            places = sorted(rect for _, name, rect in strips.values() if kind_of(name) == kind)
            homes = sorted(scene.home_rect(n) for n, (k, _, _) in scene.STRIPS.items() if k == kind)
            self.assertEqual(places, homes, kind)
        for node, (role, name, _) in strips.items():
            self.assertEqual(role, atspi.ROLE_IMAGE, name)
            self.assertNotIn(atspi.STATE_FOCUSABLE, node.states(), f"{name} takes the keyboard focus")
            self.assertEqual(node.description(), "", name)

        # The five buttons by their captions, where they stand; the three pictures by what they show.
        self.assertEqual({name: rect for role, name, rect in read.values() if role == atspi.ROLE_PUSH_BUTTON},
                         {name: (scene.BUTTON_LEFT, scene.BUTTON_TOPS[name], *scene.BUTTON_SIZE) for name in BUTTONS})
        self.assertEqual({name: rect for role, name, rect in read.values()
                          if role == atspi.ROLE_IMAGE and not kind_of(name)}, PICTURES)
        self.assertEqual([role for role, _, _ in read.values()].count(atspi.ROLE_FILLER), 0,
                         "nameless filler objects in the window")

        # The instructions: a panel, hidden at first, holding the text, which reads as shown.
        panels = [node for node, (role, name, _) in read.items() if role == atspi.ROLE_PANEL and name == "Anleitung"]
        self.assertEqual(len(panels), 1, read.values())
        panel = panels[0]
        self.assertNotIn(atspi.STATE_SHOWING, panel.states())
        texts = [node for node in panel.children() if node.role() == atspi.ROLE_TEXT]
        self.assertEqual([node.name() for node in texts], ["Anleitungstext"])
        self.assertTrue(texts[0].text().startswith("Hallo,\nhier kannst du mit Teilomaten spielen.\n\nWie geht das?"),
                        texts[0].text()[:80])

        # "Anleitung" pressed through the tree shows the panel where it belongs.
        self.assertTrue(self.button(frame, "Anleitung").do("Press"))
        x0, y0 = app.client_origin()
        wait_until(lambda: atspi.STATE_SHOWING in panel.states(), 10, "the instructions panel to show")
        x, y, w, h = panel.extents()
        self.assertEqual((x - x0, y - y0, w, h), scene.INSTRUCTIONS)

    def test_strip_extents_follow_a_real_drag_and_the_glide_home(self):
        app, frame = self.start_read()
        home = scene.home_rect(HALF)
        found = [node for node, (kind, rect) in self.strips(app, frame).items() if rect == home]
        self.assertEqual(len(found), 1, f"strips at {home}")
        node = found[0]
        x0, y0 = app.client_origin()

        def place():
            x, y, w, h = node.extents()
            return (x - x0, y - y0, w, h)

        grip = scene.centre(home)
        target = (300, 200)
        app.drag(grip, (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1]))
        on_table = (*target, scene.expanded_width(HALF), scene.height(HALF))
        wait_until(lambda: place() == on_table, 10, f"the half's extents to be {on_table} (last {place()})")
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, on_table), "the half on the table",
                      name="a11y_half_on_table")
        # The name goes with the strip.
        self.assertEqual(node.name(), NAMES["half"])

        app.click(*scene.centre(on_table), button=3)
        wait_until(lambda: place() == home, 10, f"the half's extents to be home again (last {place()})")

    def test_values_pressed_through_the_tree_describe_and_label_every_strip(self):
        app, frame = self.start_read()
        strips = self.strips(app, frame)
        changed = collections.Counter()
        self.bus.listen("Object:PropertyChange:AccessibleDescription", "PropertyChange",
                        lambda path, what, *_: changed.update([path]) if what == "accessible-description" else None)

        def described(expected):
            self.bus.pump()
            wrong = {node.path: (node.description(), expected(kind)) for node, (kind, _) in strips.items()
                     if node.description() != expected(kind)}
            return not wrong

        self.assertTrue(self.button(frame, "Werte").do("Press"))
        wait_until(lambda: described(LABELS.get), 10, "every strip's description to be its value")
        self.button(frame, "ohne Werte")  # the button says what the next press does
        scene.settled(app, lambda s: [f"strip {n} shows no caption" for n in scene.STRIPS if scene.label_pixels(s, n) < 8],
                      "a caption on every strip", name="a11y_values_shown")
        # Every strip told the screen reader that its description changed.
        wait_until(lambda: self.bus.pump() or all(changed[node.path] >= 1 for node in strips), 10,
                   f"a description change from every strip (from {len(changed)})")

        self.assertTrue(self.button(frame, "ohne Werte").do("Press"))
        wait_until(lambda: described(lambda kind: ""), 10, "every description to be empty again")
        scene.settled(app, lambda s: [f"strip {n} still captioned" for n in scene.STRIPS if scene.label_pixels(s, n)],
                      "the captions to go", name="a11y_values_hidden")
        wait_until(lambda: self.bus.pump() or all(changed[node.path] >= 2 for node in strips), 10,
                   "a second description change from every strip")

    def test_end_pressed_through_the_tree_ends_the_program_with_status_0(self):
        app, frame = self.start_read()
        self.assertTrue(self.button(frame, "Ende").do("Press"))
        self.assertEqual(app.exit_code(timeout=15), 0, app.output())


if __name__ == "__main__":
    if os.environ.get("TEILOMAT_E2E_OWN_SESSION_BUS") != "1":
        os.environ["TEILOMAT_E2E_OWN_SESSION_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    main()
