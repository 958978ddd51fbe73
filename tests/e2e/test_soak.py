"""A few hundred seeded random gestures with the real pointer and keyboard on the real program, drawn
from the whole input space: every mouse button (left, middle, right, back, forward) in single, double
and triple clicks and in drags (also far beyond every edge of the window), the wheel in four
directions, keys into the focused control (letters, umlauts, Tab, Space, Enter, Escape, Delete and the
editing shortcuts), on every kind of target: each strip in the shelf and on the table, each button,
each picture, the instructions text shown and hidden, and the bare area of a window enlarged now and
then. In half of the runs (odd seeds) another client owns the PRIMARY and CLIPBOARD selections, with
plain text, rich text only, a picture only or a large text; in the other half nobody owns them.

The test keeps its own account of where everything must be (positions, stacking, values, frame,
instructions, the keyboard focus, how far the pictures are stretched) and after every gesture makes
sure the program answers; every few gestures it compares a screenshot with that account. What it
cannot foresee (the text after a paste, an entry of the text's menu) it does not look at: there it
checks that the panel stays where the account says and that the program answers. At the end "Ende"
ends the program with exit code 0.

Replay a run with TEILOMAT_SOAK_SEED=<the printed seed>; TEILOMAT_SOAK_GESTURES=<n> sets the count and
TEILOMAT_SOAK_CHECK_EVERY=<n> how many gestures pass between screenshots (1 finds the first that went
wrong).
"""

import os
import random
import re
import subprocess
import tempfile

import probes
import scene
from x11harness import Image, _end_pid, is_dark, main, program, wait_until

GESTURES = 300
CHECK_EVERY = 10
BUTTONS = {"Button2": "Ende", "Button1": "Werte", "Button3": "aufräumen", "Button4": "Rahmen",
           "Button5": "Anleitung"}
ENDS_THE_WINDOW = ("Button2", "Button3")  # a click (or Space) on them ends the window
HARMLESS_BUTTONS = ("Button1", "Button4", "Button5")
FOCUS_CHAIN = ("Button2", "Button1", "Button3", "Button4", "Memo1", "Button5")
BUTTON_INSET = 4  # a press this close to a button's edge may miss its face
RELEASE_AWAY = 10  # a release this far outside a button is surely not on it
TEXT_INSET = 6  # a press this close to the instructions' edge may hit their frame, not the text
MOUSE_BUTTONS = {1: "left", 2: "middle", 3: "right", 8: "back", 9: "forward"}
WHEEL = {4: "up", 5: "down", 6: "left", 7: "right"}
BACKGROUND = (255, 255, 255)  # the window's own colour where no picture covers it
# Pictures at the design size: table top, wall (both stretch), shelf.
TABLE_TOP = (0, -4, 937, 569)
INSTRUCTIONS_SIZE = (400, 520)
REACHABLE = 8  # pixels a side of a moved control that stay in the window
TIDY_UP_EVERY = 60  # gestures between restarts ("aufräumen"), on average
WALL = (848, 0, 449, 569)
SHELF = (952, 275, 324, 281)
# xdotool key names and how they are shown in the record.
KEYS = [("a", "a"), ("k", "k"), ("Z", "Z"), ("adiaeresis", "ä"), ("odiaeresis", "ö"), ("udiaeresis", "ü"),
        ("ssharp", "ß"), ("Adiaeresis", "Ä"), ("Tab", "Tab"), ("shift+Tab", "Shift+Tab"), ("space", "Space"),
        ("Return", "Enter"), ("KP_Enter", "KP_Enter"), ("Escape", "Escape"), ("Delete", "Delete"),
        ("BackSpace", "Backspace"), ("ctrl+a", "Ctrl+A"), ("ctrl+c", "Ctrl+C"), ("ctrl+v", "Ctrl+V"),
        ("ctrl+x", "Ctrl+X"), ("ctrl+z", "Ctrl+Z"), ("ctrl+y", "Ctrl+Y")]


def inside(rect, p):
    x, y, w, h = rect
    return x <= p[0] < x + w and y <= p[1] < y + h


def inset(rect, d):
    x, y, w, h = rect
    return (x + d, y + d, w - 2 * d, h - 2 * d)


class Window:
    """What the window must show: every control's place and stacking, the values, the frame, the
    keyboard focus, the window's size and how far its pictures are stretched."""

    def __init__(self, size, frame):
        self.width, self.height = size
        self.frame = frame  # (left, right, top, bottom) of the window manager's decoration
        self.strips = {n: [left, top, scene.STUB_WIDTH, scene.height(n)]
                       for n, (_, left, top) in scene.STRIPS.items()}
        # Bottom to top, in creation order.
        self.order = (["Button2"] + [f"Panel{n}" for n in range(1, 29)]
                      + ["Button1", "Button3", "Button4", "Panel29", "Button5"])
        self.instructions = [128, 20]
        self.instructions_shown = False
        self.values = False
        self.drawn = False  # the frame
        self.focus = "Button2"  # None: not known
        self.table_height = TABLE_TOP[3]
        self.wall_size = WALL[2:]

    # -- geometry

    def held(self, p):
        """Where the program holds the pointer while it moves something: inside the client area."""
        return (min(max(p[0], 0), self.width - 1), min(max(p[1], 0), self.height - 1))

    def reachable(self, x, y, w, h):
        """Where a moved control of w x h at (x, y) comes to rest: at least REACHABLE pixels a side of it
        (all of a shorter side) stay inside the client area, however it was held."""
        def axis(pos, size, room):
            keep = min(REACHABLE, size)
            high = max(0, room - keep)
            return min(max(pos, min(high, keep - size)), high)

        return axis(x, w, self.width), axis(y, h, self.height)

    def outer(self):
        left, right, top, bottom = self.frame
        return (self.width + left + right, self.height + top + bottom)

    def pictures(self):
        return [(*TABLE_TOP[:3], self.table_height), (*WALL[:2], *self.wall_size), SHELF]

    def rect(self, name):
        """(x, y, w, h) of a control, or None while it is hidden."""
        if name in BUTTONS:
            return (scene.BUTTON_LEFT, scene.BUTTON_TOPS[BUTTONS[name]], *scene.BUTTON_SIZE)
        if name == "Panel29":
            return (*self.instructions, 400, 520) if self.instructions_shown else None
        return tuple(self.strips[int(name[5:])])

    def topmost(self, p):
        for name in reversed(self.order):
            rect = self.rect(name)
            if rect and inside(rect, p):
                return name
        return None

    def bare(self, p):
        """Client area that no control and no picture covers."""
        return (inside((0, 0, self.width, self.height), p) and self.topmost(p) is None
                and not any(inside(r, p) for r in self.pictures()))

    def above(self, name):
        """Rectangles of the shown controls above name."""
        index = self.order.index(name)
        return [r for other in self.order[index + 1:] if (r := self.rect(other))]

    def raise_(self, name):
        self.order.remove(name)
        self.order.append(name)

    # -- input

    def stretch(self):
        width, height = self.outer()
        self.table_height = height
        self.wall_size = (width, height)

    def moved(self, p, pressed_on_bare=None):
        """The pointer moved to p, with no button held (None) or with buttons held since a press that
        was (True) or was not (False) on bare area."""
        if (self.bare(p) if pressed_on_bare is None else pressed_on_bare):
            self.stretch()

    def press(self, button, p, path=(), release=None):
        """Applies a press of button at p, the pointer moved through path with the button held and
        released at release (default: the path's end, or p)."""
        release = release or (path[-1] if path else p)
        name = self.topmost(p)
        pressed_on_bare = self.bare(p)
        if name in BUTTONS:
            self.focus = name
            if button == 1 and inside(inset(self.rect(name), BUTTON_INSET), release):
                self.click(name)
        elif name == "Panel29":
            self.focus = "Memo1"
            if button == 1:
                self.raise_(name)
                end = self.held(release)
                self.instructions = list(self.reachable(self.instructions[0] + end[0] - p[0],
                                                        self.instructions[1] + end[1] - p[1], *INSTRUCTIONS_SIZE))
        elif name is not None:
            number = int(name[5:])
            strip = self.strips[number]
            if button == 1:
                strip[2] = scene.expanded_width(number)
                self.raise_(name)
                end = self.held(release)
                strip[:2] = self.reachable(strip[0] + end[0] - p[0], strip[1] + end[1] - p[1], *strip[2:])
            elif button == 3:
                strip[:3] = [scene.STRIPS[number][1], scene.STRIPS[number][2], scene.STUB_WIDTH]
        for q in path:
            self.moved(q, pressed_on_bare)

    def click(self, name):
        if name == "Button1":
            self.values = not self.values
        elif name == "Button4":
            self.drawn = True
        elif name == "Button5":
            self.instructions_shown = not self.instructions_shown
        else:
            raise AssertionError(f"the play clicked {BUTTONS[name]}")

    def chain(self):
        return [n for n in FOCUS_CHAIN if n != "Memo1" or self.instructions_shown]

    def key(self, name):
        """Applies a key typed into the focused control."""
        if self.focus is None:
            return
        chain = self.chain()
        if name in ("Tab", "shift+Tab"):
            step = 1 if name == "Tab" else -1
            self.focus = chain[(chain.index(self.focus) + step) % len(chain)]
        elif name == "space" and self.focus in BUTTONS:
            self.click(self.focus)

    # -- what a screenshot must show

    def visible_spans(self, name, y, x_from, x_to):
        """Runs [a, b) of row y between x_from and x_to where name is not covered and lies in the window."""
        spans = [(max(x_from, 0), min(x_to, self.width))]
        for x, top, w, h in self.above(name):
            if not top <= y < top + h:
                continue
            cut = []
            for a, b in spans:
                if b <= x or a >= x + w:
                    cut.append((a, b))
                    continue
                if a < x:
                    cut.append((a, x))
                if b > x + w:
                    cut.append((x + w, b))
            spans = cut
        return [(a, b) for a, b in spans if a < b]

    def uncovered(self, name):
        """Whether all of name lies in the window with nothing above it."""
        x, y, w, h = self.rect(name)
        if x < 0 or y < 0 or x + w > self.width or y + h > self.height:
            return False
        return not any(ox < x + w and x < ox + ow and oy < y + h and y < oy + oh
                       for ox, oy, ow, oh in self.above(name))

    def problems(self, shot):
        """How the screenshot differs from this account; empty when it agrees."""
        found = []
        for number in scene.STRIPS:
            name = f"Panel{number}"
            x, y, w, h = self.rect(name)
            wanted = scene.colour(number)
            # The face's second and second-to-last rows: the strip's colour wherever it is not covered
            # (a caption never reaches them).
            for row in (y + 2, y + h - 3):
                if not 0 <= row < self.height:
                    continue
                for a, b in self.visible_spans(name, row, x + 1, x + w - 1):
                    wrong = next((px for px in range(a, b) if shot.pixel(px, row) != wanted), None)
                    if wrong is not None:
                        found.append(f"strip {number} at ({x},{y}) {w} wide: {shot.pixel(wrong, row)}"
                                     f" at ({wrong},{row}) instead of its colour")
                        break
            if self.uncovered(name):
                dark = scene.label_pixels(shot, number, (x, y, w, h))
                if bool(dark) != self.values:
                    found.append(f"strip {number}: {dark} caption pixels while values are "
                                 f"{'shown' if self.values else 'hidden'}")
        if self.instructions_shown:
            x, y, _, h = self.rect("Panel29")
            # The text box's white margin runs down the panel's left side, inside its two edges.
            for row in range(y + 3, y + h - 4, 7):
                if not 0 <= row < self.height:
                    continue
                for a, b in self.visible_spans("Panel29", row, x + 3, x + 5):
                    if any(shot.pixel(px, row) != scene.TEXT_BOX_WHITE for px in range(a, b)):
                        found.append(f"no instructions' margin at ({a},{row}); they should be at {(x, y)}")
                        break
        if self.drawn:
            found += self.frame_problems(shot)
        found += self.picture_problems(shot)
        return found

    def frame_problems(self, shot):
        """Every stretch of the frame's lines not covered by a control shows a dark line. The frame is
        drawn into the table top, so it stretches with it: its rows follow the table's height."""
        controls = [r for name in self.order if (r := self.rect(name))]

        def free(x, y):
            return (0 <= y < self.height
                    and not any(inside((cx - 5, cy - 5, cw + 10, ch + 10), (x, y)) for cx, cy, cw, ch in controls))

        def row(design_y):
            # Client row of a row of the table-top picture, from its row at the design height.
            picture_y = (design_y - TABLE_TOP[1]) * 160 / TABLE_TOP[3]
            return round(TABLE_TOP[1] + picture_y * self.table_height / 160)

        top, bottom = row(scene.FRAME_TOP), row(scene.FRAME_BOTTOM)
        points = ([(x, y) for x in (scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT)
                   for y in range(top + 10, bottom - 10, 25)]
                  + [(x, y) for y in (top, bottom)
                     for x in range(scene.FRAME_LEFT + 10, scene.FRAME_RIGHT - 10, 25)])
        vertical = {scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT}
        return [f"no frame line near ({x},{y})" for x, y in points if free(x, y)
                and not shot.find((x - 4, y, 9, 1) if x in vertical else (x, y - 4, 1, 9), is_dark)]

    def picture_problems(self, shot):
        """Beyond the pictures' design size the window shows its own colour where the account has bare
        area, and mostly picture where it has the pictures stretched over it."""
        controls = [r for name in self.order if (r := self.rect(name))]
        pictures = self.pictures()
        design = [TABLE_TOP, WALL, SHELF]

        def near_edge(p, rects):
            return any(inside((x - 3, y - 3, w + 6, h + 6), p) and not inside((x + 3, y + 3, w - 6, h - 6), p)
                       for x, y, w, h in rects)

        bare_wrong, covered, covered_bare = [], 0, 0
        for y in range(2, self.height - 2, 23):
            for x in range(2, self.width - 2, 23):
                p = (x, y)
                if (any(inside(r, p) for r in design) or any(inside((cx - 3, cy - 3, cw + 6, ch + 6), p)
                                                             for cx, cy, cw, ch in controls)
                        or near_edge(p, pictures)):
                    continue
                colour = shot.pixel(x, y)
                if any(inside(r, p) for r in pictures):
                    covered += 1
                    covered_bare += colour == BACKGROUND
                elif colour != BACKGROUND:
                    bare_wrong.append(f"{colour} at {p}")
        found = []
        if bare_wrong:
            found.append(f"pictures where the window should be bare (table {self.table_height} high, wall "
                         f"{self.wall_size}): " + ", ".join(bare_wrong[:4]))
        if covered and covered_bare > covered // 4:
            found.append(f"{covered_bare} of {covered} points show bare area where the pictures should be "
                         f"stretched (table {self.table_height} high, wall {self.wall_size})")
        return found


class Selections:
    """Another client (xclip) that owns PRIMARY and CLIPBOARD with one kind of content at a time."""

    def __init__(self, session, folder):
        self.session = session
        self.folder = folder
        self.owners = []
        self.kind = None
        png = os.path.join(folder, "picture.png")
        Image(2, 2, bytes([0, 255, 0] * 4)).save_png(png)
        self.contents = {
            "text": (None, self._write("text.txt", "½ + ¼ = ¾\nGröße Übung\tß\r\nEnde")),
            "html": ("text/html", self._write("rich.html", "<p><b>Hälfte</b> &frac12;</p>")),
            "png": ("image/png", png),
            "large": (None, self._write("large.txt", "".join(f"Zeile {i} " + "x" * (i % 150) + "\n"
                                                              for i in range(3000)))),
        }

    def _write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path

    def own(self, kind):
        self.release()
        target, path = self.contents[kind]
        for selection in ("primary", "clipboard"):
            args = ["xclip", "-quiet", "-selection", selection] + (["-t", target] if target else []) + ["-i", path]
            self.owners.append(subprocess.Popen(args, env=self.session.env, stdin=subprocess.DEVNULL,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.kind = kind

    def release(self):
        for owner in self.owners:
            _end_pid(owner.pid, owner)
        self.owners = []
        self.kind = None


class SoakTest(scene.ProgramTest):
    def setUp(self):
        self.pinger = probes.Pinger(self.session.display)
        self.addCleanup(self.pinger.close)
        seed = os.environ.get("TEILOMAT_SOAK_SEED")
        self.seed = int(seed, 0) if seed else random.SystemRandom().getrandbits(63)
        self.dice = random.Random(self.seed)
        self.gestures = int(os.environ.get("TEILOMAT_SOAK_GESTURES") or GESTURES)
        self.check_every = int(os.environ.get("TEILOMAT_SOAK_CHECK_EVERY") or CHECK_EVERY)
        self.recent = []
        self.kinds = {}
        self.menu_possible = False  # a right press reached the text, whose menu may be open
        self.selections = None
        if self.seed % 2:
            folder = tempfile.mkdtemp(prefix="teilomat-soak-")
            self.addCleanup(lambda: subprocess.run(["rm", "-rf", folder], check=False))
            self.selections = Selections(self.session, folder)
            self.addCleanup(self.selections.release)
        print(f"\nsoak: seed {self.seed} (replay with TEILOMAT_SOAK_SEED={self.seed}), {self.gestures} gestures, "
              + ("another client owns the selections" if self.selections else "nobody owns the selections"),
              flush=True)

    def count(self, kind):
        self.kinds[kind] = self.kinds.get(kind, 0) + 1

    # -- the real pointer and keyboard

    def run_steps(self, steps):
        """Runs pointer and key steps; a move beyond the window is followed by a pause until the program
        has taken it, so that the pointer the program puts back inside cannot overtake a later step.
        ("settle",) pauses likewise: a busy program takes only the last of several moves in a row."""
        batch = []
        for step in steps:
            if step == ("settle",):
                if batch:
                    probes.gesture(self.session, self.origin, *batch)
                self.pinger.settle(self.wid)
                batch = []
                continue
            batch.append(step)
            if step[0] == "move" and self.window.held(step[1:]) != tuple(step[1:]):
                probes.gesture(self.session, self.origin, *batch)
                self.pinger.settle(self.wid)
                batch = []
        if batch:
            probes.gesture(self.session, self.origin, *batch)

    def on_screen(self, p):
        """Where the X server puts the pointer sent to p (client coordinates): on the screen."""
        return (min(max(p[0] + self.origin[0], 0), 1919) - self.origin[0],
                min(max(p[1] + self.origin[1], 0), 1079) - self.origin[1])

    # -- choosing where to press

    def pressable(self, button, p, release=None):
        """Whether a press of button at p (released at release) has one clear meaning and cannot end
        the window."""
        name = self.window.topmost(p)
        if name in BUTTONS:
            if not inside(inset(self.window.rect(name), BUTTON_INSET), p):
                return False
            if button == 1:
                end = self.on_screen(release or p)
                on = inside(inset(self.window.rect(name), BUTTON_INSET), end)
                away = not inside(inset(self.window.rect(name), -RELEASE_AWAY), end)
                return away or (on and name not in ENDS_THE_WINDOW)
            return True
        if name == "Panel29":
            return inside(inset(self.window.rect(name), TEXT_INSET), p)
        return True

    def point_on(self, name, button=1):
        """A point where name is the topmost control and a press of button is clear, or None."""
        x, y, w, h = self.window.rect(name)
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, self.window.width) - 1, min(y + h, self.window.height) - 1
        if left > right or top > bottom:
            return None
        for _ in range(40):
            p = (self.dice.randint(left, right), self.dice.randint(top, bottom))
            if self.window.topmost(p) == name and self.pressable(button, p):
                return p
        return None

    def spot(self):
        """(kind of target, name, point) drawn from every kind of target, or None."""
        kind = self.dice.choices(["shelf-strip", "table-strip", "button", "picture", "text", "hidden-text",
                                  "bare", "anywhere"], [12, 20, 14, 10, 22, 6, 6, 10])[0]
        w = self.window
        if kind in ("shelf-strip", "table-strip"):
            home = kind == "shelf-strip"
            numbers = [n for n in scene.STRIPS
                       if (tuple(w.strips[n]) == scene.home_rect(n)) == home]
            if not numbers:
                return None
            name = f"Panel{self.dice.choice(numbers)}"
            p = self.point_on(name)
            return (kind, name, p) if p else None
        if kind == "button":
            name = self.dice.choice(list(BUTTONS))
            p = self.point_on(name)
            return (kind, name, p) if p else None
        if kind == "picture":
            picture, rect = self.dice.choice(list(zip(("table top", "wall", "shelf"), w.pictures())))
            x, y, width, height = rect
            for _ in range(40):
                p = (self.dice.randint(max(x, 0), min(x + width, w.width) - 1),
                     self.dice.randint(max(y, 0), min(y + height, w.height) - 1))
                # The first picture listed that holds p is the one on top.
                if w.topmost(p) is None and next(n for n, r in zip(("table top", "wall", "shelf"), w.pictures())
                                                 if inside(r, p)) == picture:
                    return (kind, picture, p)
            return None
        if kind == "text":
            if not w.instructions_shown:
                return None
            p = self.point_on("Panel29")
            return (kind, "Panel29", p) if p else None
        if kind == "hidden-text":
            if w.instructions_shown:
                return None
            x, y, width, height = (*w.instructions, 400, 520)
            left, top = max(x, 0), max(y, 0)
            right, bottom = min(x + width, w.width) - 1, min(y + height, w.height) - 1
            if left > right or top > bottom:
                return None
            p = (self.dice.randint(left, right), self.dice.randint(top, bottom))
            return (kind, w.topmost(p) or "picture", p)
        if kind == "bare":
            for _ in range(300):
                p = (self.dice.randrange(w.width), self.dice.randrange(w.height))
                if w.bare(p):
                    return (kind, "bare", p)
            return None
        p = (self.dice.randrange(w.width), self.dice.randrange(w.height))
        return (kind, w.topmost(p) or "picture", p)

    def anywhere(self):
        """A point the pointer may pass during a drag: mostly inside the window, often far beyond it."""
        if self.dice.random() < 0.6:
            return (self.dice.randrange(self.window.width), self.dice.randrange(self.window.height))
        far = 2500
        return (self.dice.randint(-far, self.window.width + far), self.dice.randint(-far, self.window.height + far))

    def path(self, far=True):
        moves = self.dice.randint(1, 4)
        if far:
            return [self.anywhere() for _ in range(moves)]
        return [(self.dice.randrange(self.window.width), self.dice.randrange(self.window.height)) for _ in range(moves)]

    def mouse_button(self):
        return self.dice.choices([1, 2, 3, 8, 9], [40, 18, 22, 10, 10])[0]

    # -- gestures: each returns (description, steps) and updates the account, or None

    def press(self, button, p, path=()):
        """Steps of the pointer moved to p, a press of button there, the pointer moved through path and
        released at its end; the account follows."""
        self.window.moved(p)
        return [("move", *p)] + self.press_here(button, p, path)

    def press_here(self, button, p, path=()):
        """The same with the pointer already resting at p."""
        menu = button == 3 and self.window.topmost(p) == "Panel29"
        self.menu_possible |= menu
        self.window.press(button, p, [self.on_screen(q) for q in path])
        steps = [("down", button)] + [("move", *q) for q in path] + [("up", button)]
        return steps + (self.close_menu() if menu else [])

    def close_menu(self):
        """The text's menu, opened by a right press, is closed or one of its entries chosen by keys. The
        right press gave the text the focus, so keys that find no menu go into the text."""
        self.count("menu")
        if self.dice.random() < 0.5:
            return [("key", "Escape")]
        return [("key", "Down")] * self.dice.randint(0, 7) + [("key", "Return")]

    def clicks(self, spot):
        kind, name, p = spot
        button = self.mouse_button()
        count = self.dice.choices([1, 2, 3], [60, 25, 15])[0]
        steps = []
        for i in range(count):
            if not self.pressable(button, p):
                return None if i == 0 else self.finish(steps, f"{i}-click", button, kind, name, p)
            steps += self.press(button, p)
        return self.finish(steps, ("click", "double-click", "triple-click")[count - 1], button, kind, name, p)

    def finish(self, steps, what, button, kind, name, p, to=None):
        self.count(f"button:{MOUSE_BUTTONS[button]}")
        self.count(f"on:{kind}")
        return f"{what} {MOUSE_BUTTONS[button]} on {name} ({kind}) at {p}" + (f" to {to}" if to else ""), steps

    def drag(self, spot, far=True):
        kind, name, p = spot
        button = self.mouse_button()
        path = self.path(far)
        if self.window.topmost(p) in ENDS_THE_WINDOW and button == 1:
            # Pressed, then released well away: no click.
            rect = self.window.rect(self.window.topmost(p))
            path.append((rect[0] - 3 * RELEASE_AWAY, p[1]))
        if not self.pressable(button, p, path[-1]):
            return None
        steps = self.press(button, p, path)
        return self.finish(steps, "drag", button, kind, name, p, path[-1])

    def wheel(self, spot):
        kind, name, p = spot
        direction = self.dice.choice(list(WHEEL))
        notches = self.dice.randint(1, 3)
        if not self.pressable(direction, p):
            return None
        self.window.moved(p)
        if self.window.topmost(p) == "Panel29" and self.window.focus != "Memo1":
            self.window.focus = None  # the text may take the focus from the wheel
        self.count(f"wheel:{WHEEL[direction]}")
        self.count(f"on:{kind}")
        return (f"wheel {WHEEL[direction]} x{notches} on {name} ({kind}) at {p}",
                [("move", *p)] + [("click", direction)] * notches)

    def on_target(self):
        spot = self.spot()
        if spot is None:
            return None
        roll = self.dice.random()
        if roll < 0.35:
            return self.clicks(spot)
        if roll < 0.8:
            gesture = self.drag(spot)
            if gesture and spot[0] in ("shelf-strip", "table-strip") and self.dice.random() < 0.2:
                return self.at_once(*gesture)
            return gesture
        return self.wheel(spot)

    def at_once(self, what, steps):
        """Adds a gesture that the child makes right after the one described, without a pause: the
        program takes it only once it has done with the first, where things are then."""
        follow = self.dice.choice([self.drag_strip_near, self.glide_only, self.click_harmless])()
        if follow:
            return f"{what}, then at once {follow[0]}", steps + follow[1]
        return what, steps

    def drag_strip_near(self):
        number = self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 1)
        if p is None:
            return None
        path = self.path(far=False)
        return f"drag strip {number} from {p} to {path[-1]}", self.press(1, p, path)

    def glide(self):
        gesture = self.glide_only()
        if gesture and self.dice.random() < 0.3:
            # The child goes on while the strip still hops home.
            return self.at_once(*gesture)
        return gesture

    def glide_only(self, number=None):
        number = number or self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 3)
        if p is None:
            return None
        return f"glide strip {number} from {p}", self.press(3, p)

    def click_harmless(self, name=None):
        name = name or self.dice.choice(HARMLESS_BUTTONS + ("Button1",))
        p = self.point_on(name, 1)
        if p is None:
            return None
        return f"click {BUTTONS[name]} at {p}", self.press(1, p)

    def keys(self):
        """Keys into whatever has the focus. Where the account has lost the focus, a click on a
        harmless button or the text gives it a known one first. Space on "Ende" or "aufräumen" would
        end the window: Tab moves the focus on first."""
        steps, names = [], []
        if self.window.focus is None:
            for name in self.dice.sample(HARMLESS_BUTTONS + ("Panel29",), 4):
                if name == "Panel29" and not self.window.instructions_shown:
                    continue
                p = self.point_on(name, 1)
                if p:
                    steps += self.press(1, p)
                    names.append(f"click {name}")
                    break
            else:
                return None
        into = self.window.focus
        for _ in range(self.dice.randint(1, 8)):
            key, shown = self.dice.choice(KEYS)
            while key == "space" and self.window.focus in ENDS_THE_WINDOW:
                steps.append(("key", "Tab"))
                names.append("Tab")
                self.window.key("Tab")
            steps.append(("key", key))
            names.append(shown)
            self.count(f"key:{shown}")
            self.window.key(key)
        return f"keys [{','.join(names)}] into {into}", steps

    def wander(self):
        """The pointer moves without a button held, also beyond the window; over bare area the pictures
        stretch."""
        points = [self.anywhere() for _ in range(self.dice.randint(1, 4))]
        for q in points:
            self.window.moved(self.on_screen(q))
        return f"wander to {points[-1]}", [step for q in points for step in (("move", *q), ("settle",))]

    def enlarge(self):
        """The window is made larger (never smaller, so that nothing dropped near an edge goes out of
        reach), within the screen, through the window manager as a user resizes it."""
        x, y, width, height = self.geometry
        left, right, top, bottom = self.window.frame
        most = (1920 - x - right, 1080 - y - bottom)
        if width >= most[0] and height >= most[1]:
            return None
        size = (self.dice.randint(width, most[0]), self.dice.randint(height, most[1]))
        self.session.run("xdotool", "windowsize", str(self.wid), str(size[0]), str(size[1]))
        try:
            geometry = wait_until(lambda: (g := self.app.client_geometry())[2:] == size and g,
                                  5, f"the window to grow to {size}")
        except AssertionError:
            geometry = self.app.client_geometry()
            if geometry[2:] == (width, height):
                self.fail_with(f"the window did not grow from {(width, height)} to {size}")
        self.alive()
        if geometry[2] < width or geometry[3] < height:
            self.fail_with(f"the window shrank to {geometry[2:]} when asked for {size}")
        self.geometry = geometry
        self.origin = geometry[:2]
        self.window.width, self.window.height = geometry[2:]
        what = f"enlarge to {geometry[2]}x{geometry[3]}"
        # The window grew under the resting pointer: a press there, before any move, is a press on
        # bare area, and the moves while it is held are the window's own.
        screen = self.session.pointer()
        here = (screen[0] - self.origin[0], screen[1] - self.origin[1])
        if self.window.bare(here) and self.dice.random() < 0.7:
            button = self.mouse_button()
            path = self.path() if self.dice.random() < 0.6 else []
            self.count(f"button:{MOUSE_BUTTONS[button]}")
            self.count("on:bare")
            return (f"{what}, then {'drag' if path else 'click'} {MOUSE_BUTTONS[button]} on bare area at {here}"
                    + (f" to {path[-1]}" if path else ""), self.press_here(button, here, path))
        return what, []

    def one_gesture(self):
        roll = self.dice.randrange(100)
        for limit, make in ((2, self.enlarge), (6, self.wander), (16, self.glide), (30, self.keys),
                            (100, self.on_target)):
            if roll < limit:
                return make()
        return None

    # -- selections

    def offer(self):
        if self.selections:
            kind = self.dice.choice(sorted(self.selections.contents))
            self.selections.own(kind)
            self.count(f"selection:{kind}")
            self.recent.append(f"another client owns the selections with {kind}")

    # -- checks

    def fail_with(self, message, shot=None):
        path = None
        if shot:
            # The whole client area, which may be larger than the design size.
            path = os.path.join(scene.shots_dir(), "soak_failure.png")
            shot.save_png(path, (0, 0, shot.width, shot.height))
        recent = "\n  ".join(self.recent[-int(os.environ.get("TEILOMAT_SOAK_HISTORY", "12")):])
        raise AssertionError(f"seed {self.seed}: {message}\nlast gestures:\n  {recent}"
                             + (f"\nscreenshot: {path}" if path else ""))

    def alive(self):
        """The program runs and its window answers, having handled everything sent to it so far."""
        if not self.app.running():
            self.fail_with(f"the program ended:\n{self.app.output()}")
        try:
            self.pinger.settle(self.wid, 10)
        except AssertionError:
            self.fail_with("the window stopped answering")

    def menus_open(self):
        """Visible menus of the program (its tool tips left out)."""
        out = self.session.run("xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), check=False)
        menus = []
        for wid in (int(w) for w in out.split()):
            if wid != self.wid and re.search(r"_NET_WM_WINDOW_TYPE_(POPUP_MENU|DROPDOWN_MENU)",
                                            self.session.run("xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE",
                                                             check=False)):
                menus.append(wid)
        return menus

    def no_menu_left(self):
        """A menu left open would take the next press: Escape closes it, as a child would."""
        for _ in range(3):
            if not self.menus_open():
                return
            self.count("menu-left-open")
            probes.gesture(self.session, self.origin, ("key", "Escape"))
            self.alive()
        if self.menus_open():
            self.fail_with("a menu stays open")

    def compare(self, name=None):
        """Takes screenshots until one agrees with the account (painting may lag behind the input)."""
        # The pointer rests on the table top, so that no hover or tooltip is on the picture.
        probes.gesture(self.session, self.origin, ("move", 2, 2))
        self.pinger.settle(self.wid)
        if self.app.client_geometry() != self.geometry:
            self.fail_with(f"the window moved or changed size: {self.app.client_geometry()} != {self.geometry}")
        last = {}

        def agrees():
            last["shot"] = probes.client_shot(self.session, self.geometry)
            last["problems"] = self.window.problems(last["shot"])
            return not last["problems"]

        try:
            wait_until(agrees, 5, "the screen to agree with the account")
        except AssertionError:
            self.fail_with("the screen disagrees:\n  " + "\n  ".join(last["problems"][:10]), last["shot"])
        if name:
            scene.save(last["shot"], name)

    # -- the test

    def test_random_play(self):
        self.app, _ = self.start()
        self.app_exe = program()
        self.wid = self.app.window()
        self.app.activate()
        self.geometry = self.app.client_geometry()
        self.origin = self.geometry[:2]
        self.window = Window(self.geometry[2:], self.app.frame_extents())
        self.assertEqual(self.session.visible_windows("^Teilomat$"), [self.wid])

        made = tries = 0
        self.offer()
        while made < self.gestures:
            tries += 1
            self.assertLess(tries, self.gestures * 10, "too many gestures were left out")
            if self.selections and made % 40 == 39:
                self.offer()
            if self.dice.randrange(TIDY_UP_EVERY) == 0 and self.tidy_up(made + 1):
                made += 1
                continue
            gesture = self.one_gesture()
            if gesture is None:
                continue
            what, steps = gesture
            made += 1
            self.count(what.split()[0])
            self.recent.append(f"{made}: {what}")
            self.run_steps(steps)
            self.alive()
            if self.menu_possible:
                self.no_menu_left()
            self.menu_possible = False
            if made % self.check_every == 0:
                self.compare()
        self.compare(name="soak_end")
        print(f"soak: {made} gestures: " + ", ".join(f"{k}={n}" for k, n in sorted(self.kinds.items())), flush=True)

        # Uncover "Ende" where play has buried it, then end with it.
        for _ in range(60):
            ende = self.window.rect("Button2")
            spot = (ende[0] + ende[2] // 2, ende[1] + ende[3] // 2)
            cover = self.window.topmost(spot)
            if cover == "Button2":
                break
            if cover == "Panel29":
                gesture = self.click_harmless("Button5") or self.drag_away_instructions()
            else:
                gesture = self.glide_only(int(cover[5:]))
            self.assertIsNotNone(gesture, f"cannot uncover Ende from under {cover}")
            self.recent.append(f"uncover: {gesture[0]}")
            self.run_steps(gesture[1])
            self.alive()
        else:
            self.fail_with("Ende stayed covered")
        self.compare()
        probes.gesture(self.session, self.origin, ("move", *spot), ("click", 1))
        self.assertEqual(self.app.exit_code(timeout=15), 0, self.app.output())

    def program_pids(self):
        exe = os.path.realpath(self.app_exe)
        return sorted(pid for pid, (_, path, _) in probes.processes_on(self.session.display).items()
                      if path and path.removesuffix(" (deleted)") == exe)

    def tidy_up(self, number):
        """Clicks "aufräumen" once or twice where it is uncovered: exactly one program must follow, a
        window in its first state, which play goes on with. False where the button is covered."""
        rect = self.window.rect("Button3")
        p = (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)
        if self.window.topmost(p) != "Button3":
            return False
        clicks = self.dice.choice([1, 1, 2])
        self.recent.append(f"{number}: {clicks} click(s) on aufräumen at {p}")
        self.count("tidy-up")
        probes.gesture(self.session, self.origin, ("move", *p), *[("click", 1)] * clicks)
        old = self.app
        self.app = scene.await_new_instance(self, old)
        try:
            wait_until(lambda: self.program_pids() == [self.app.pid], 20, "exactly one program after the restart")
        except AssertionError:
            self.fail_with(f"programs running after the restart: {self.program_pids()}, "
                           f"the new window's is {self.app.pid}", self.app.screenshot())
        self.wid = self.app.window()
        self.app.activate()
        self.geometry = self.app.client_geometry()
        self.origin = self.geometry[:2]
        self.window = Window(self.geometry[2:], self.app.frame_extents())
        self.menu_possible = False
        self.alive()
        self.compare()
        return True

    def drag_away_instructions(self):
        p = self.point_on("Panel29", 1)
        if p is None:
            return None
        return f"drag instructions from {p} to the bottom left", self.press(1, p, [(0, self.window.height - 1)])


if __name__ == "__main__":
    main()
