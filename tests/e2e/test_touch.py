"""A finger on the real program, as a whiteboard's touch tracker reports it: Xvfb has no touch device, so the
program listens with Qt's TUIO plugin and a TUIO touch surface (tuio.py) sends the finger over UDP. A finger
drags a strip as the left button does and, held still, sends it home; checked on screenshots."""

import socket

import scene
from tuio import TouchSurface, free_udp_port
from x11harness import main, program, wait_until

HALF = 5  # the red stub at the bottom left of the halves' stack
WHOLE = 1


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
        return app, surface

    def slide(self, surface, finger, start, end, steps=8):
        for i in range(1, steps + 1):
            surface.move(finger, start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)

    def test_finger_drags_a_half_onto_the_table_and_holding_it_sends_it_home(self):
        app, surface = self.start_touch()
        pointer = self.session.pointer()
        home = scene.home_rect(HALF)
        grip = scene.centre(home)

        # The finger's touch alone lengthens the stub, as a left press does.
        finger = surface.down(*grip)
        expanded = strip_at(HALF, *home[:2], scene.expanded_width(HALF))
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, expanded), "the touched half to lengthen",
                      name="touch_half_pressed")

        # It follows the finger and stays where the finger is lifted, at its full 180 pixels.
        target = (300, 200)
        end = (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1])
        halfway = ((grip[0] + end[0]) // 2, (grip[1] + end[1]) // 2)
        self.slide(surface, finger, grip, halfway, steps=4)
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
