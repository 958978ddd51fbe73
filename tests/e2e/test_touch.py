"""Fingers on the real program, as a whiteboard's touch tracker reports them: Xvfb has no touch device, so the
program listens with Qt's TUIO plugin and a TUIO touch surface (tuio.py) sends the fingers over UDP. A finger
drags a strip as the left button does and, held still, sends it home; several fingers drag several strips at
once, each its own, and one finger's hold sends its strip home while another drags; checked on screenshots."""

import socket
import time

import scene
from tuio import TouchSurface, free_udp_port
from x11harness import XSession, main, program, wait_until

HALF = 5  # the red stub at the bottom left of the halves' stack
WHOLE = 1
QUARTER = 22


def strip_at(strip, left, top, width):
    return (left, top, width, scene.height(strip))


class TouchTest(scene.ProgramTest):
    def start_touch(self):
        """The program listening for TUIO on a port of its own (tests may run side by side), its window
        active (the plugin hands touches to the window with the focus), and a touch surface the size of
        its client area. The mouse pointer rests on bare wall, where no drag would take it."""
        port = free_udp_port()
        app, _ = scene.start_program(self.session, program(), env={"QT_QPA_GENERIC_PLUGINS": f"tuiotouch:udp={port}"})
        self.addCleanup(app.end)
        app.activate()
        app.move(1280, 10)
        surface = TouchSurface(port, app.client_geometry()[2:])
        self.addCleanup(surface.close)
        self.await_touch(app, surface)
        return app, surface

    def await_touch(self, app, surface, timeout=20.0):
        """Qt's TUIO plugin hands a touch only to the window Qt knows to have the focus, which Qt learns
        from the X server on its own time after the window manager has made the window active; a touch
        before that would be lost. So "Werte" is tapped until the values show (a tap too early is simply
        lost), and tapped again to hide them."""
        values = scene.button_centre("Werte")
        deadline = time.monotonic() + timeout
        while True:
            surface.up(surface.down(*values))
            try:
                scene.settled(app, lambda s: None if scene.label_pixels(s, WHOLE) else ["no values shown"],
                              "a tap on Werte to show the values", timeout=2.0)
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
        surface.up(surface.down(*values))
        scene.settled(app, lambda s: ["the values still show"] if scene.label_pixels(s, WHOLE) else None,
                      "a second tap on Werte to hide the values")

    def slide(self, surface, finger, start, end, steps=8):
        for i in range(1, steps + 1):
            surface.move(finger, start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)

    def test_on_a_projector_below_100_percent_a_finger_drags_and_holds(self):
        """On a 1024 x 768 projector the window shows below a factor of 1: a finger still picks a half
        up by its stub, lays it on the table at its full length in window pixels, and held still sends
        it home."""
        port = free_udp_port()
        with XSession(size=(1024, 768)) as session:
            session.set_desktop_dpi(96)
            app = session.start(program(), env={"QT_QPA_GENERIC_PLUGINS": f"tuiotouch:udp={port}"})
            self.addCleanup(app.end)
            app.window()
            view = scene.Scaled(app.client_geometry()[2:])
            self.assertLess(view.factor, 1)
            scene.settled(app, view.strips_not_home, "every strip home", timeout=20)
            app.activate()
            app.move(view.width - 5, 5)
            pointer = session.pointer()
            # Qt 6.4's TUIO plugin puts a finger at the window's place plus its share of the window's
            # size, both in window pixels, and hands that on as device pixels: at any factor but 1 the
            # finger lands off by the factor. The surface is told where to touch so that it lands on
            # the device pixel meant.
            x0, y0 = app.client_geometry()[:2]
            off = (x0 * (1 / view.factor - 1), y0 * (1 / view.factor - 1))
            surface = TouchSurface(port, scene.CLIENT_SIZE)
            self.addCleanup(surface.close)

            def on(point):
                return point[0] - off[0], point[1] - off[1]

            home = scene.home_rect(HALF)
            grip = view.point(scene.centre(home))
            target = (300, 200)
            end = (grip[0] + view.px(target[0] - home[0]), grip[1] + view.px(target[1] - home[1]))
            finger = surface.down(*on(grip))
            self.slide(surface, finger, on(grip), on(end))
            surface.up(finger)
            laid = (home[0] + (end[0] - grip[0]) / view.factor, home[1] + (end[1] - grip[1]) / view.factor,
                    scene.expanded_width(HALF), home[3])
            scene.settled(app, lambda s: view.strip_at(s, HALF, laid), "the half on the table at full length",
                          name="touch_below_one_on_table")

            finger = surface.down(*on(view.point(scene.centre(laid))))
            red_left = view.inner(laid, 0)
            scene.settled(app, lambda s: view.strips_not_home(s) + (
                ["red left on the table"] if s.count(red_left, scene.colour(HALF)) else []),
                "the held half to glide home", name="touch_below_one_held_home")
            surface.up(finger)
            self.assertEqual(session.pointer(), pointer, "the mouse pointer moved with the finger")

    def test_finger_drags_a_half_onto_the_table_and_holding_it_sends_it_home(self):
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        home = scene.home_rect(HALF)
        grip = scene.centre(home)

        # The finger's touch lengthens the stub, as a left press does. The finger then moves a little at
        # once: held still while a loaded machine takes its first screenshot, it would be held, and the
        # half would glide home before it was seen lengthened.
        finger = surface.down(*grip)
        nudge = 15
        surface.move(finger, grip[0] + nudge, grip[1])
        expanded = strip_at(HALF, home[0] + nudge, home[1], scene.expanded_width(HALF))
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, expanded), "the touched half to lengthen",
                      name="touch_half_pressed")

        # It follows the finger and stays where the finger is lifted, at its full 180 pixels.
        target = (300, 200)
        end = (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1])
        halfway = ((grip[0] + end[0]) // 2, (grip[1] + end[1]) // 2)
        self.slide(surface, finger, (grip[0] + nudge, grip[1]), halfway, steps=4)
        on_the_way = strip_at(HALF, halfway[0] - grip[0] + home[0], halfway[1] - grip[1] + home[1], 180)
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, on_the_way), "the half to follow the finger",
                      name="touch_half_dragged")
        self.slide(surface, finger, halfway, end, steps=4)
        surface.up(finger)
        on_table = strip_at(HALF, *target, 180)
        shot = scene.settled(app, lambda s: scene.strip_face_at(s, HALF, on_table),
                             "the half to lie 180 wide on the table", name="touch_half_on_table")
        self.assertEqual(shot.count(home, scene.colour(HALF)), 0, "the half still shows at its home place")
        self.assertEqual(scene.strips_not_home(shot, [s for s in scene.STRIPS if s != HALF]), [])

        # A finger held still on it sends it home as a stub, while the finger is still down.
        finger = surface.down(*scene.centre(on_table))
        red = scene.colour(HALF)
        scene.settled(app, lambda s: scene.strips_not_home(s) + (
            [f"{s.count(on_table, red)} red pixels left on the table"] if s.count(on_table, red) else []),
            "the held half to glide home", name="touch_half_held_home")
        surface.up(finger)
        scene.settled(app, scene.strips_not_home, "every strip to stay home once the finger is lifted")
        self.assertEqual(self.session.pointer(), pointer, "the mouse pointer moved with the finger")

    def test_finger_drags_a_whole_past_the_edge_and_back(self):
        """Beyond the window's left edge the strip stops at the edge, as with the mouse, but the mouse pointer
        is left alone: moving it would tell the program the button was up. Back inside, the strip follows
        the finger again and lies where it is lifted."""
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        home = scene.home_rect(WHOLE)
        grip = scene.centre(home)
        finger = surface.down(*grip)
        outside = (-150, 300)
        self.slide(surface, finger, grip, outside)
        left, top = 0 - (grip[0] - home[0]), 300 - (grip[1] - home[1])
        green = scene.colour(WHOLE)

        def held_at_edge(shot):
            # The face runs from the client's left edge to the strip's right bevel, 360 pixels from its left.
            run = shot.extent(5, top + 2, green)
            return None if run == (0, left + 359) else f"green on row {top + 2} spans {run}, want (0, {left + 359})"

        scene.settled(app, held_at_edge, "the whole held at the left edge", name="touch_whole_at_edge")
        target = (250, 150)
        end = (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1])
        self.slide(surface, finger, outside, end)
        surface.up(finger)
        on_table = strip_at(WHOLE, *target, 360)
        scene.settled(app, lambda s: scene.strip_face_at(s, WHOLE, on_table), "the whole to lie where lifted",
                      name="touch_whole_on_table")
        self.assertEqual(self.session.pointer(), pointer, "the mouse pointer moved with the finger")

    def slide_many(self, surface, paths, steps=8):
        """Moves every finger of paths ({finger: (start, end)}) together, one frame per step."""
        for i in range(1, steps + 1):
            surface.move_many({finger: (start[0] + (end[0] - start[0]) * i / steps,
                                        start[1] + (end[1] - start[1]) * i / steps)
                               for finger, (start, end) in paths.items()})

    def drag_together(self, app, surface, via, targets, name):
        """Puts a finger on the centre of each strip of targets ({strip: (left, top)}) in one frame, slides
        them all together to via (the same for a first stop, where each strip must follow its own finger),
        then to targets, and lifts them in one frame; each strip must lie at its target at its full length,
        every other strip at home."""
        homes = {strip: scene.home_rect(strip) for strip in targets}
        grips = {strip: scene.centre(homes[strip]) for strip in targets}
        fingers = dict(zip(targets, surface.down_many(*grips.values())))

        def finger_at(strip, left_top):
            return (left_top[0] + grips[strip][0] - homes[strip][0], left_top[1] + grips[strip][1] - homes[strip][1])

        def placed(shot, where):
            return [problem for strip, (x, y) in where.items()
                    if (problem := scene.strip_face_at(shot, strip, strip_at(strip, x, y, scene.expanded_width(strip))))]

        self.slide_many(surface, {fingers[s]: (grips[s], finger_at(s, via[s])) for s in targets}, steps=4)
        scene.settled(app, lambda shot: placed(shot, via), "every strip to follow its own finger",
                      name=f"{name}_on_the_way")
        self.slide_many(surface, {fingers[s]: (finger_at(s, via[s]), finger_at(s, targets[s])) for s in targets},
                        steps=4)
        surface.up_many(*fingers.values())
        shot = scene.settled(app, lambda shot: placed(shot, targets), "every strip to lie where its finger lifted",
                             name=f"{name}_on_table")
        self.assertEqual(scene.strips_not_home(shot, [s for s in scene.STRIPS if s not in targets]), [])

    def test_two_fingers_drag_a_half_and_a_quarter_at_once(self):
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        self.drag_together(app, surface, {HALF: (600, 150), QUARTER: (600, 250)},
                           {HALF: (300, 150), QUARTER: (300, 250)}, "touch_two")
        self.assertEqual(self.session.pointer(), pointer, "the mouse pointer moved with the fingers")

    def test_four_fingers_drag_four_strips_at_once(self):
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        self.drag_together(app, surface, {2: (500, 20), 9: (500, 100), 14: (500, 180), 27: (500, 260)},
                           {2: (50, 50), 9: (50, 130), 14: (50, 200), 27: (50, 270)}, "touch_four")
        self.assertEqual(self.session.pointer(), pointer, "the mouse pointer moved with the fingers")

    def test_one_fingers_hold_sends_its_strip_home_while_another_drags(self):
        """A whole laid on the table is held still by one finger until it glides home, while another finger,
        down all the while, drags a half on; the half then lies where that finger lifts."""
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        home = scene.home_rect(WHOLE)
        grip = scene.centre(home)
        finger = surface.down(*grip)
        laid = (400, 100)
        self.slide(surface, finger, grip, (laid[0] + grip[0] - home[0], laid[1] + grip[1] - home[1]))
        surface.up(finger)
        on_table = strip_at(WHOLE, *laid, 360)
        scene.settled(app, lambda s: scene.strip_face_at(s, WHOLE, on_table), "the whole to lie on the table")

        half_home = scene.home_rect(HALF)
        half_grip = scene.centre(half_home)
        dragging = surface.down(*half_grip)
        on_the_way = (700, 300)
        self.slide(surface, dragging, half_grip, on_the_way, steps=4)
        holding = surface.down(*scene.centre(on_table))
        green = scene.colour(WHOLE)
        scene.settled(app, lambda s: (scene.strips_not_home(s, [WHOLE]) +
                                      ([f"{s.count(on_table, green)} green pixels left on the table"]
                                       if s.count(on_table, green) else [])),
                      "the held whole to glide home", name="touch_held_while_dragging")
        end = (200 + half_grip[0] - half_home[0], 350 + half_grip[1] - half_home[1])
        self.slide(surface, dragging, on_the_way, end, steps=4)
        surface.up_many(dragging, holding)
        shot = scene.settled(app, lambda s: scene.strip_face_at(s, HALF, strip_at(HALF, 200, 350, 180)),
                             "the half to lie where its finger lifted", name="touch_dragged_past_a_hold")
        self.assertEqual(scene.strips_not_home(shot, [s for s in scene.STRIPS if s != HALF]), [])
        self.assertEqual(self.session.pointer(), pointer, "the mouse pointer moved with the fingers")

    def test_a_finger_the_tracker_stops_reporting_leaves_its_strip_where_last_seen(self):
        """The tracker stops sending while a finger drags a half: the half stays where it was last seen, and
        the next finger, once the tracker reports again, drags it on."""
        app, surface = self.start_touch()
        home = scene.home_rect(HALF)
        grip = scene.centre(home)
        finger = surface.down(*grip)
        seen = (500, 200)
        self.slide(surface, finger, grip, (seen[0] + grip[0] - home[0], seen[1] + grip[1] - home[1]))
        surface.vanish(finger)
        last_seen = strip_at(HALF, *seen, 180)
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, last_seen), "the half to stay where last seen",
                      name="touch_tracker_silent")
        again = surface.down(*scene.centre(last_seen))
        target = (200, 300)
        self.slide(surface, again, scene.centre(last_seen),
                   (target[0] + scene.centre(last_seen)[0] - seen[0], target[1] + scene.centre(last_seen)[1] - seen[1]))
        surface.up(again)
        shot = scene.settled(app, lambda s: scene.strip_face_at(s, HALF, strip_at(HALF, *target, 180)),
                             "the next finger to drag the half on", name="touch_tracker_back")
        self.assertEqual(scene.strips_not_home(shot, [s for s in scene.STRIPS if s != HALF]), [])

    def test_touch_survives_restarts(self):
        """Each new instance takes the TUIO port over from the one that started it: after two restarts in a
        row a finger still drags a strip."""
        app, surface = self.start_touch()
        port = surface._target[1]
        for round_ in range(2):
            app.click(*scene.button_centre("aufräumen"))
            app = scene.await_new_instance(self, app)
            wait_until(lambda: udp_port_taken(port), 15, "the new instance to listen for touch")
            app.activate()
            app.move(1280, 10)
            home = scene.home_rect(HALF + round_)
            grip = scene.centre(home)
            target = (200 + 200 * round_, 150)
            end = (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1])
            finger = surface.down(*grip)
            self.slide(surface, finger, grip, end)
            surface.up(finger)
            on_table = strip_at(HALF + round_, *target, 180)
            scene.settled(app, lambda s, strip=HALF + round_, rect=on_table: scene.strip_face_at(s, strip, rect),
                          f"a finger to drag a half after restart {round_ + 1}", name=f"touch_after_restart_{round_ + 1}")


def udp_port_taken(port):
    """Whether some process listens on UDP port (as Qt's TUIO plugin does, on every address)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("0.0.0.0", port))
        except OSError:
            return True
    return False


if __name__ == "__main__":
    main()
