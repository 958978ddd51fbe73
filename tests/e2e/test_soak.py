"""A few hundred seeded random gestures with the real pointer on the real program: strips dragged
(also far beyond every edge of the window), sent home, pressed with the middle button, presses queued
while a strip glides, the values, the frame, the instructions shown, hidden and dragged. The test keeps
its own account of where everything must be (positions, stacking, values, frame, instructions) and
after every gesture makes sure the program answers; every few gestures it compares a screenshot with
that account. At the end "Ende" ends the program with exit code 0.

Replay a run with TEILOMAT_SOAK_SEED=<the printed seed>; TEILOMAT_SOAK_GESTURES=<n> sets the count and
TEILOMAT_SOAK_CHECK_EVERY=<n> how many gestures pass between screenshots (1 finds the first that went
wrong).
"""

import os
import random
import unittest

import probes
import scene
from x11harness import XSession, is_dark, main, program, wait_until

GESTURES = 300
CHECK_EVERY = 10
WIDTH, HEIGHT = scene.CLIENT_SIZE
BUTTONS = {"Button2": "Ende", "Button1": "Werte", "Button3": "aufräumen", "Button4": "Rahmen",
           "Button5": "Anleitung"}
NEVER_PRESSED = ("Button2", "Button3")  # they would end the window
BUTTON_INSET = 4  # a press this close to a button's edge may miss its face
TEXT_INSET = 6  # a press this close to the instructions' edge may hit their frame, not the text
DOUBLE_CLICK_DISTANCE = 12  # closer than this to the last press of the same button could be a double click


def inside(rect, p):
    x, y, w, h = rect
    return x <= p[0] < x + w and y <= p[1] < y + h


def inset(rect, d):
    x, y, w, h = rect
    return (x + d, y + d, w - 2 * d, h - 2 * d)


def held(p):
    """Where the program holds the pointer while it moves something: inside the client area."""
    return (min(max(p[0], 0), WIDTH - 1), min(max(p[1], 0), HEIGHT - 1))


class Window:
    """What the window must show: every control's place and stacking, the values, the frame."""

    def __init__(self):
        self.strips = {n: [left, top, scene.STUB_WIDTH, scene.height(n)]
                       for n, (_, left, top) in scene.STRIPS.items()}
        # Bottom to top, in creation order.
        self.order = (["Button2"] + [f"Panel{n}" for n in range(1, 29)]
                      + ["Button1", "Button3", "Button4", "Panel29", "Button5"])
        self.instructions = [128, 20]
        self.instructions_shown = False
        self.values = False
        self.frame = False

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

    def above(self, name):
        """Rectangles of the shown controls above name."""
        index = self.order.index(name)
        return [r for other in self.order[index + 1:] if (r := self.rect(other))]

    def raise_(self, name):
        self.order.remove(name)
        self.order.append(name)

    def press(self, button, p, release):
        """Applies a press of button at p with the pointer released at `release`."""
        name = self.topmost(p)
        if name is None:
            return
        if name.startswith("Panel") and name != "Panel29":
            strip = self.strips[int(name[5:])]
            number = int(name[5:])
            if button == 1:
                strip[2] = scene.expanded_width(number)
                self.raise_(name)
                end = held(release)
                strip[0] += end[0] - p[0]
                strip[1] += end[1] - p[1]
            elif button == 3:
                strip[:3] = [scene.STRIPS[number][1], scene.STRIPS[number][2], scene.STUB_WIDTH]
        elif name == "Panel29" and button == 1:
            self.raise_(name)
            end = held(release)
            self.instructions = [self.instructions[0] + end[0] - p[0], self.instructions[1] + end[1] - p[1]]
        elif name == "Button1" and button == 1:
            self.values = not self.values
        elif name == "Button4" and button == 1:
            self.frame = True
        elif name == "Button5" and button == 1:
            self.instructions_shown = not self.instructions_shown

    # -- what a screenshot must show

    def visible_spans(self, name, y, x_from, x_to):
        """Runs [a, b) of row y between x_from and x_to where name is not covered and lies in the window."""
        spans = [(max(x_from, 0), min(x_to, WIDTH))]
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
        if x < 0 or y < 0 or x + w > WIDTH or y + h > HEIGHT:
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
                if not 0 <= row < HEIGHT:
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
                if not 0 <= row < HEIGHT:
                    continue
                for a, b in self.visible_spans("Panel29", row, x + 3, x + 5):
                    if any(shot.pixel(px, row) != scene.TEXT_BOX_WHITE for px in range(a, b)):
                        found.append(f"no instructions' margin at ({a},{row}); they should be at {(x, y)}")
                        break
            if self.uncovered("Panel29") and not scene.text_box_at(shot, self.rect("Panel29")):
                found.append(f"no instructions at {(x, y)}")
        if self.frame:
            found += self.frame_problems(shot)
        return found

    def frame_problems(self, shot):
        """Every stretch of the frame's lines not covered by a control shows a dark line."""
        controls = [r for name in self.order if (r := self.rect(name))]

        def free(x, y):
            return not any(inside((cx - 5, cy - 5, cw + 10, ch + 10), (x, y)) for cx, cy, cw, ch in controls)

        points = ([(x, y) for x in (scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT)
                   for y in range(scene.FRAME_TOP + 10, scene.FRAME_BOTTOM - 10, 25)]
                  + [(x, y) for y in (scene.FRAME_TOP, scene.FRAME_BOTTOM)
                     for x in range(scene.FRAME_LEFT + 10, scene.FRAME_RIGHT - 10, 25)])
        vertical = {scene.FRAME_LEFT, scene.FRAME_DIVIDER, scene.FRAME_RIGHT}
        return [f"no frame line near ({x},{y})" for x, y in points if free(x, y)
                and not shot.find((x - 4, y, 9, 1) if x in vertical else (x, y - 4, 1, 9), is_dark)]


class SoakTest(unittest.TestCase):
    def setUp(self):
        self.session = XSession().__enter__()
        self.addCleanup(self.session.close)
        self.pinger = probes.Pinger(self.session.display)
        self.addCleanup(self.pinger.close)
        seed = os.environ.get("TEILOMAT_SOAK_SEED")
        self.seed = int(seed, 0) if seed else random.SystemRandom().getrandbits(63)
        self.dice = random.Random(self.seed)
        self.gestures = int(os.environ.get("TEILOMAT_SOAK_GESTURES") or GESTURES)
        self.check_every = int(os.environ.get("TEILOMAT_SOAK_CHECK_EVERY") or CHECK_EVERY)
        self.last_press = {}
        self.recent = []
        print(f"\nsoak: seed {self.seed} (replay with TEILOMAT_SOAK_SEED={self.seed}), {self.gestures} gestures",
              flush=True)

    # -- the real pointer

    def run_steps(self, steps):
        """Runs pointer steps; a move beyond the window is followed by a pause until the program has
        taken it, so that the pointer the program puts back inside cannot overtake a later step."""
        batch = []
        for step in steps:
            batch.append(step)
            if step[0] == "move" and held(step[1:]) != tuple(step[1:]):
                probes.gesture(self.session, self.origin, *batch)
                self.pinger.settle(self.wid)
                batch = []
        if batch:
            probes.gesture(self.session, self.origin, *batch)


    # -- choosing where to press

    def pressable(self, button, p):
        """Whether a press of button at p has one clear meaning and cannot end the window."""
        name = self.window.topmost(p)
        last = self.last_press.get(button)
        if last and abs(last[0] - p[0]) < DOUBLE_CLICK_DISTANCE and abs(last[1] - p[1]) < DOUBLE_CLICK_DISTANCE:
            return False
        if name in NEVER_PRESSED:
            return False
        if name in BUTTONS:
            return inside(inset(self.window.rect(name), BUTTON_INSET), p)
        if name == "Panel29":
            # Only the left button: the right one opens the text's menu, the middle one pastes.
            return button == 1 and inside(inset(self.window.rect(name), TEXT_INSET), p)
        return True

    def point_on(self, name, button):
        """A point where name is the topmost control and a press of button is clear, or None."""
        x, y, w, h = self.window.rect(name)
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, WIDTH) - 1, min(y + h, HEIGHT) - 1
        if left > right or top > bottom:
            return None
        for _ in range(40):
            p = (self.dice.randint(left, right), self.dice.randint(top, bottom))
            if self.window.topmost(p) == name and self.pressable(button, p):
                return p
        return None

    def anywhere(self):
        """A point the pointer may pass during a drag: mostly inside the window, often far beyond it."""
        if self.dice.random() < 0.6:
            return (self.dice.randrange(WIDTH), self.dice.randrange(HEIGHT))
        far = 2500
        return (self.dice.randint(-far, WIDTH + far), self.dice.randint(-far, HEIGHT + far))

    def path(self, far=True):
        moves = self.dice.randint(1, 4)
        if far:
            return [self.anywhere() for _ in range(moves)]
        return [(self.dice.randrange(WIDTH), self.dice.randrange(HEIGHT)) for _ in range(moves)]

    # -- gestures: each returns (description, steps) and updates the account, or None

    def press(self, button, p, path=()):
        """Steps of a press of button at p, the pointer moved through path and released at its end; the
        account follows. Returns the steps and the name of the control pressed (None: bare area)."""
        self.last_press[button] = p
        target = self.window.topmost(p)
        self.window.press(button, p, path[-1] if path else p)
        steps = [("move", *p), ("down", button)] + [("move", *q) for q in path] + [("up", button)]
        return steps, target

    def drag_strip(self, far=True):
        number = self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 1)
        if p is None:
            return None
        path = self.path(far)
        steps, _ = self.press(1, p, path)
        what = f"drag strip {number} from {p} to {path[-1]}"
        if far and self.dice.random() < 0.2:
            return self.at_once(what, steps)
        return what, steps

    def at_once(self, what, steps):
        """Adds a gesture that the child makes right after the one described, without a pause: the
        program takes it only once it has done with the first, where things are then."""
        follow = self.dice.choice([self.drag_strip_near, self.glide_only, self.click_button])()
        if follow:
            return f"{what}, then at once {follow[0]}", steps + follow[1]
        return what, steps

    def glide(self):
        number = self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 3)
        if p is None:
            return None
        steps, _ = self.press(3, p)
        what = f"glide strip {number} from {p}"
        if self.dice.random() < 0.3:
            # The child goes on while the strip still hops home.
            return self.at_once(what, steps)
        return what, steps

    def drag_strip_near(self):
        return self.drag_strip(far=False)

    def glide_only(self):
        number = self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 3)
        if p is None:
            return None
        steps, _ = self.press(3, p)
        return f"glide strip {number} from {p}", steps

    def middle(self):
        number = self.dice.randint(1, 28)
        p = self.point_on(f"Panel{number}", 2)
        if p is None:
            return None
        steps, _ = self.press(2, p)
        return f"middle on strip {number} at {p}", steps

    def click_button(self, name=None):
        name = name or self.dice.choice(["Button1", "Button1", "Button4", "Button5"])
        p = self.point_on(name, 1)
        if p is None:
            return None
        steps, _ = self.press(1, p)
        return f"click {BUTTONS[name]} at {p}", steps

    def drag_instructions(self):
        if not self.window.instructions_shown:
            return None
        p = self.point_on("Panel29", 1)
        if p is None:
            return None
        path = self.path()
        steps, _ = self.press(1, p, path)
        return f"drag instructions from {p} to {path[-1]}", steps

    def poke(self):
        """Any button anywhere, as a child pokes about."""
        button = self.dice.choice([1, 1, 2, 3])
        p = (self.dice.randrange(WIDTH), self.dice.randrange(HEIGHT))
        if not self.pressable(button, p):
            return None
        # A button clicks only when the release is on it too: it is poked without moving away.
        path = self.path() if button == 1 and self.window.topmost(p) not in BUTTONS else []
        steps, target = self.press(button, p, path)
        return f"poke button {button} at {p} on {target}", steps

    def one_gesture(self):
        roll = self.dice.randrange(100)
        for limit, make in ((40, self.drag_strip), (55, self.glide), (60, self.middle), (75, self.click_button),
                            (85, self.drag_instructions), (100, self.poke)):
            if roll < limit:
                return make()
        return None

    # -- checks

    def fail_with(self, message, shot=None):
        path = scene.save(shot, "soak_failure") if shot else None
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

    def compare(self, name=None):
        """Takes screenshots until one agrees with the account (painting may lag behind the input)."""
        # The pointer leaves the window, so that no hover or tooltip is on the picture.
        probes.gesture(self.session, (0, 0), ("move", 2, 2))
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
        self.app, _ = scene.start_program(self.session, program())
        self.addCleanup(self.app.end)
        self.wid = self.app.window()
        self.geometry = self.app.client_geometry()
        self.origin = self.geometry[:2]
        self.window = Window()
        self.assertEqual(self.session.visible_windows("^Teilomat$"), [self.wid])

        made = tries = 0
        kinds = {}
        while made < self.gestures:
            tries += 1
            self.assertLess(tries, self.gestures * 10, "too many gestures were left out")
            gesture = self.one_gesture()
            if gesture is None:
                continue
            what, steps = gesture
            made += 1
            kinds[what.split()[0]] = kinds.get(what.split()[0], 0) + 1
            self.recent.append(f"{made}: {what}")
            self.run_steps(steps)
            self.alive()
            if made % self.check_every == 0:
                self.compare()
        self.compare(name="soak_end")
        print(f"soak: {made} gestures: " + ", ".join(f"{k}={n}" for k, n in sorted(kinds.items())), flush=True)

        # Uncover "Ende" where play has buried it, then end with it.
        for _ in range(60):
            ende = self.window.rect("Button2")
            spot = (ende[0] + ende[2] // 2, ende[1] + ende[3] // 2)
            cover = self.window.topmost(spot)
            if cover == "Button2":
                break
            if cover == "Panel29":
                gesture = self.click_button("Button5") or self.drag_away_instructions()
            else:
                gesture = self.glide_only_strip(int(cover[5:]))
            self.assertIsNotNone(gesture, f"cannot uncover Ende from under {cover}")
            self.recent.append(f"uncover: {gesture[0]}")
            self.run_steps(gesture[1])
            self.alive()
        else:
            self.fail_with("Ende stayed covered")
        self.compare()
        self.last_press.clear()
        probes.gesture(self.session, self.origin, ("move", *spot), ("click", 1))
        self.assertEqual(self.app.exit_code(timeout=15), 0, self.app.output())

    def glide_only_strip(self, number):
        p = self.point_on(f"Panel{number}", 3)
        if p is None:
            self.last_press.clear()
            p = self.point_on(f"Panel{number}", 3)
        if p is None:
            return None
        steps, _ = self.press(3, p)
        return f"glide strip {number} from {p}", steps

    def drag_away_instructions(self):
        p = self.point_on("Panel29", 1)
        if p is None:
            return None
        steps, _ = self.press(1, p, [(0, HEIGHT - 1)])
        return f"drag instructions from {p} to the bottom left", steps


if __name__ == "__main__":
    main()
