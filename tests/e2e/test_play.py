"""What a child does with the real program: strips picked up, dragged and sent home, the values, the
frame, the instructions and tidying up, all with the real pointer, checked on screenshots."""

import probes
import scene
from x11harness import is_dark, main, wait_until

HALF = 5  # the red stub at the bottom left of the halves' stack
WHOLE = 1


def strip_at(strip, left, top, width):
    return (left, top, width, scene.height(strip))


class PlayTest(scene.ProgramTest):
    def pick_up_and_drop(self, app, strip, target):
        """Left-presses the middle of strip's stub, drags it so that its top-left corner goes to target
        and releases; returns the rectangle the strip should then cover."""
        grip = scene.centre(scene.home_rect(strip))
        left, top = scene.STRIPS[strip][1:]
        end = (target[0] + grip[0] - left, target[1] + grip[1] - top)
        app.drag(grip, end)
        return strip_at(strip, *target, scene.expanded_width(strip))

    def test_half_is_picked_up_at_full_length_and_glides_home(self):
        app, _ = self.start()
        home = scene.home_rect(HALF)
        grip = scene.centre(home)

        # The press alone lengthens the stub to the right, past the window's edge (1141 + 180 > 1295).
        app.press(*grip)
        expanded = strip_at(HALF, *home[:2], scene.expanded_width(HALF))
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, expanded), "the pressed half to lengthen",
                      name="play_half_pressed")

        # Dragged onto the table it lies there at its full 180 pixels, and its home place is empty.
        target = (300, 200)
        end = (target[0] + grip[0] - home[0], target[1] + grip[1] - home[1])
        for step in range(1, 9):
            pointer = (grip[0] + (end[0] - grip[0]) * step // 8, grip[1] + (end[1] - grip[1]) * step // 8)
            app.move(*pointer)
            if step == 4:
                # Half way, with the button still down, the strip has followed the pointer.
                halfway = strip_at(HALF, pointer[0] - grip[0] + home[0], pointer[1] - grip[1] + home[1], 180)
                scene.settled(app, lambda s: scene.strip_face_at(s, HALF, halfway),
                              "the half to follow the pointer", name="play_half_dragged")
        app.release()
        on_table = strip_at(HALF, *target, 180)
        shot = scene.settled(app, lambda s: scene.strip_face_at(s, HALF, on_table),
                             "the half to lie 180 wide on the table", name="play_half_on_table")
        red = scene.colour(HALF)
        first, length = shot.extent(*scene.centre(on_table), red)
        self.assertEqual(length + 2 * scene.BEVEL, 180, f"red run from x {first}")
        self.assertEqual(shot.count(home, red), 0, "the half still shows at its home place")
        self.assertEqual(scene.strips_not_home(shot, [s for s in scene.STRIPS if s != HALF]), [])

        # A right press sends it home as a stub; no red is left where it lay.
        app.click(*scene.centre(on_table), button=3)
        scene.settled(app, lambda s: scene.strips_not_home(s) + (
            [f"{s.count(on_table, red)} red pixels left on the table"] if s.count(on_table, red) else []),
            "the half to be home as a stub", name="play_half_home")

    def test_strip_held_by_a_corner_pixel_stays_reachable_past_every_corner(self):
        """A whole picked up by its outermost pixel and dragged far past a corner of the window: at least
        8 x 8 pixels of it stay in that corner, where a child can take it again."""
        app, _ = self.start()
        width, height = scene.CLIENT_SIZE
        green = scene.colour(WHOLE)
        rect = self.pick_up_and_drop(app, WHOLE, (300, 200))
        pinger = probes.Pinger(self.session.display)
        self.addCleanup(pinger.close)
        for (cx, cy) in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            with self.subTest(corner=(cx, cy)):
                # The pixel of the strip farthest from the corner it goes to.
                grip = (rect[0] + (rect[2] - 1 if cx < 0 else 0), rect[1] + (rect[3] - 1 if cy < 0 else 0))
                far = (width // 2 + cx * 3000, height // 2 + cy * 3000)
                probes.gesture(self.session, app.client_origin(), ("move", *grip), ("down", 1),
                               ("move", grip[0] + cx * 20, grip[1] + cy * 20), ("move", *far))
                pinger.settle(app.window())
                probes.gesture(self.session, app.client_origin(), ("up", 1))
                corner = (0 if cx < 0 else width - 8, 0 if cy < 0 else height - 8, 8, 8)
                # Its face fills the corner's 8 x 8 pixels but the row and column of its bevel.
                scene.settled(app, lambda s, corner=corner: [] if s.count(corner, green) >= 49 else
                              [f"{s.count(corner, green)} green pixels in the corner {corner}"],
                              f"the whole to rest in the corner {(cx, cy)}", name=f"play_corner_{cx}_{cy}")
                # Taken again there and brought back to the table, its top-left corner to (300, 200).
                spot = (corner[0] + 4, corner[1] + 4)
                resting = (8 - rect[2] if cx < 0 else width - 8, 8 - rect[3] if cy < 0 else height - 8)
                app.drag(spot, (spot[0] + 300 - resting[0], spot[1] + 200 - resting[1]))
                rect = strip_at(WHOLE, 300, 200, 360)
                scene.settled(app, lambda s, r=rect: scene.strip_face_at(s, WHOLE, r), "the whole taken back",
                              name=f"play_corner_back_{cx}_{cy}")

    def test_minimising_the_window_mid_drag_ends_the_drag(self):
        """Minimised by the window manager while a strip is dragged, the window lets it go where it is:
        shown again, it no longer follows the pointer."""
        app, _ = self.start()
        home = scene.home_rect(HALF)
        grip = scene.centre(home)
        app.press(*grip)
        app.move(400, 300)
        pinger = probes.Pinger(self.session.display)
        self.addCleanup(pinger.close)
        pinger.settle(app.window())
        wid = app.window()
        self.session.run("xdotool", "windowminimize", "--sync", str(wid))
        app_origin = app.client_origin()
        probes.gesture(self.session, app_origin, ("move", 700, 450), ("up", 1))
        self.session.run("xdotool", "windowactivate", "--sync", str(wid), check=False)
        wait_until(lambda: wid in self.session.visible_windows("^Teilomat$"), 10, "the window to show again")
        # The pointer crosses the window with no button held: the strip stays.
        probes.gesture(self.session, app.client_origin(), ("move", 800, 100), ("move", 820, 120))
        pinger.settle(wid)
        where = strip_at(HALF, 400 - grip[0] + home[0], 300 - grip[1] + home[1], 180)
        scene.settled(app, lambda s: scene.strip_face_at(s, HALF, where), "the half to stay where it was minimised",
                      name="play_minimised_mid_drag")

    def test_values_button_labels_every_strip_and_takes_them_off_again(self):
        app, shot = self.start()
        self.assertEqual({s: n for s in scene.STRIPS if (n := scene.label_pixels(shot, s))}, {})

        def unlabelled(shot):
            return [f"strip {s} shows no caption" for s in scene.STRIPS if scene.label_pixels(shot, s) < 8]

        def labelled(shot):
            return [f"strip {s} still shows {n} dark pixels" for s in scene.STRIPS
                    if (n := scene.label_pixels(shot, s))]

        app.click(*scene.button_centre("Werte"))
        shot = scene.settled(app, unlabelled, "a caption on every strip", name="play_values_shown")
        # Captions do not move strips: every face still reaches from bevel to bevel at home.
        self.assertEqual(scene.strips_not_home(shot), [])

        app.click(*scene.button_centre("ohne Werte"))
        scene.settled(app, lambda s: labelled(s) + scene.strips_not_home(s), "the captions to go",
                      name="play_values_hidden")

    def test_frame_is_drawn_on_the_table_top(self):
        app, first = self.start()
        self.assertEqual(scene.frame_lines(first), set())
        every_line = {"left", "divider", "right", "top", "bottom"}

        app.click(*scene.button_centre("Rahmen"))
        shot = scene.settled(app, lambda s: every_line - scene.frame_lines(s), "the frame's five lines",
                             name="play_frame")
        corner = shot.find((scene.FRAME_LEFT - 3, scene.FRAME_TOP - 3, 7, 7), lambda c: max(c) < 60)
        self.assertIsNotNone(corner, "no black near the frame's top-left corner")
        # Only lines are drawn: inside them the table top is as it was.
        inside = (scene.FRAME_LEFT + 8, scene.FRAME_TOP + 8, scene.FRAME_DIVIDER - scene.FRAME_LEFT - 16,
                  scene.FRAME_BOTTOM - scene.FRAME_TOP - 16)
        self.assertGreaterEqual(shot.same_pixels(first, inside), 0.99)

    def test_instructions_show_move_and_hide(self):
        app, first = self.start()
        panel = scene.INSTRUCTIONS
        self.assertFalse(scene.text_box_at(first, panel))

        app.click(*scene.button_centre("Anleitung"))
        scene.settled(app, lambda s: [] if scene.text_box_at(s, panel) else ["no instructions at (128, 20)"],
                      "the instructions to show", name="play_instructions_shown")

        # Pressing on the text drags the whole panel; it stays where it is released.
        shift = 350
        grip = (panel[0] + 100, panel[1] + 200)
        app.drag(grip, (grip[0] + shift, grip[1]))
        moved = (panel[0] + shift, panel[1], panel[2], panel[3])
        uncovered = (panel[0], panel[1], shift, panel[3])

        def panel_moved(shot):
            problems = []
            if not scene.text_box_at(shot, moved):
                problems.append(f"no instructions at {moved[:2]}")
            same = shot.same_pixels(first, uncovered)
            if same < 0.99:
                problems.append(f"only {same:.1%} of the uncovered table looks as before")
            return problems

        scene.settled(app, panel_moved, "the instructions to move", name="play_instructions_moved")

        app.click(*scene.button_centre("Anleitung"))
        shot = scene.settled(app, lambda s: [] if s.same_pixels(first, moved) >= 0.99 else ["panel still there"],
                             "the instructions to hide", name="play_instructions_hidden")
        self.assertFalse(scene.text_box_at(shot, moved))

    def instructions_text(self, app, grip):
        """The whole text of the instructions as the keyboard copies it: a left press on the text (which
        gives it the focus and moves the panel by nothing), Ctrl+A, Ctrl+C, and the clipboard read by
        another X client."""
        app.click(*grip)
        app.activate()
        app.key("ctrl+a", "ctrl+c")
        return wait_until(lambda: self.session.run("xclip", "-o", "-selection", "clipboard", check=False),
                          5, "the copied instructions on the clipboard")

    def test_tidy_up_starts_a_fresh_instance_and_ends_this_one(self):
        old, _ = self.start()
        placed = old.client_geometry()
        # Show the instructions, note their text, then move the panel and overwrite the text.
        old.click(*scene.button_centre("Anleitung"))
        grip = (scene.INSTRUCTIONS[0] + 100, scene.INSTRUCTIONS[1] + 200)
        original = self.instructions_text(old, grip)
        self.assertIn("Wie geht das?", original)
        old.key("x", "y", "z")
        self.assertEqual(self.instructions_text(old, grip), "xyz")
        old.drag(grip, (grip[0] + 300, grip[1]))
        on_table = self.pick_up_and_drop(old, WHOLE, (200, 150))
        old.click(*scene.button_centre("Werte"))
        old.click(*scene.button_centre("Rahmen"))
        scene.settled(old, lambda s: (
            ([] if not scene.strip_face_at(s, WHOLE, on_table) else ["whole not on the table"])
            + ([] if scene.label_pixels(s, 2) else ["no captions"])
            + ([] if scene.frame_lines(s) else ["no frame"])), "the old window to be played with",
            name="play_before_tidy_up")

        old.click(*scene.button_centre("aufräumen"))
        new = scene.await_new_instance(self, old)

        scene.settled(new, lambda s: scene.strips_not_home(s) + sorted(scene.frame_lines(s)) + [
            f"strip {n} captioned" for n in scene.STRIPS if scene.label_pixels(s, n)],
            "the new window to show its first state", timeout=20, name="play_after_tidy_up")
        self.assertEqual(new.wm_name(), "Teilomat")
        self.assertIn("_NET_WM_STATE_ABOVE", new.net_wm_state())
        self.assertEqual(new.client_geometry(), placed, "the new window is not where the first one was placed")
        # The instructions come back at their first place with their first text.
        new.click(*scene.button_centre("Anleitung"))
        scene.settled(new, lambda s: [] if scene.text_box_at(s, scene.INSTRUCTIONS) else ["no instructions at (128, 20)"],
                      "the new window's instructions at their first place")
        self.assertEqual(self.instructions_text(new, grip), original)
        self.assertTrue(new.running())
        new.end()

    def test_enlarged_window_stretches_the_pictures_and_the_frame_to_its_outer_size(self):
        app, _ = self.start()
        app.click(*scene.button_centre("Rahmen"))
        scene.settled(app, lambda s: {"bottom"} - scene.frame_lines(s), "the frame")
        width, height = 1600, 800
        self.session.run("xdotool", "windowsize", "--sync", str(app.window()), str(width), str(height))
        wait_until(lambda: app.client_geometry()[2:] == (width, height), 10, "the window to be enlarged")
        left, right, top, bottom = app.frame_extents()
        self.assertGreater(top + bottom, 0, "no title bar to tell the outer size from the client size")
        outer_height = height + top + bottom
        app.move(width - 50, height - 50)  # bare area: beyond the wall and below the pictures
        app.move(width - 40, height - 40)

        # The table top (160 pixels high, from y -4) now spans the outer height: the frame's bottom line
        # (picture row 150) lies where that stretch puts it, not where the client height would.
        column = 200

        def bottom_line(shot):
            dark = [y for y in range(560, height) if is_dark(shot.pixel(column, y))]
            return (min(dark) + max(dark)) / 2 if dark else None

        want = -4 + 150.5 * outer_height / 160
        by_client = -4 + 150.5 * height / 160

        def problems(shot):
            found = bottom_line(shot)
            if found is None or abs(found - want) > 3:
                return [f"frame bottom at {found}, want {want:.1f} (by the client height it would be {by_client:.1f})"]
            # The wall reaches the right edge and the table top the bottom edge: where the window's white
            # background showed, wood shows now.
            return [f"bare area left at {p}" for p in ((width - 5, 100), (width - 5, height - 5), (400, height - 5),
                                                       (1100, height - 5)) if shot.pixel(*p) == (255, 255, 255)]

        scene.settled(app, problems, "the pictures to stretch to the outer size", name="play_enlarged")


if __name__ == "__main__":
    main()
