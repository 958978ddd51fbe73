"""The program starts into its window as a person sees it, and every way of ending it ends it cleanly."""

import probes
import scene
from x11harness import ROOT_COLOUR, main, program, wait_until


class StartupTest(scene.ProgramTest):
    def test_window_is_titled_centred_and_stays_on_top(self):
        app, _ = self.start()
        self.assertEqual(app.wm_name(), "Teilomat")
        self.assertIn("_NET_WM_STATE_ABOVE", app.net_wm_state())
        self.assertEqual(app.client_geometry()[2:], scene.CLIENT_SIZE)
        scene.assert_centred(self, app)

    def test_first_look(self):
        # start() already waited for every strip to stand at home in its colour, bevel to bevel.
        _, shot = self.start()
        scene.save(shot, "startup_first_look")
        client = (0, 0, *scene.CLIENT_SIZE)
        self.assertEqual(shot.count(client, ROOT_COLOUR), 0, "parts of the client area are left unpainted")
        # The three pictures are photographs or drawings, not a flat fill: each region has many colours.
        for picture, rect in (("table top", (0, 0, 937, 559)), ("wall", (1277, 0, 18, 559)),
                              ("shelf", (952, 275, 324, 281))):
            with self.subTest(picture=picture):
                self.assertGreater(len(shot.colours(rect)), 30, f"the {picture} looks flat")
        # No caption on any strip, no instructions, no frame.
        self.assertEqual({s: scene.label_pixels(shot, s) for s in scene.STRIPS if scene.label_pixels(shot, s)}, {})
        self.assertFalse(scene.text_box_at(shot, scene.INSTRUCTIONS))
        self.assertEqual(scene.frame_lines(shot), set())

    def test_every_way_to_end_exits_with_zero(self):
        def click_ende(app):
            app.click(*scene.button_centre("Ende"))

        def space_on_first_focus(app):
            # Openbox gives the new window the focus, and the window gives it to "Ende".
            wait_until(app.is_active, 10, "the new window to get the focus")
            app.key("space")

        def close_box(app):
            # Alt+F4 makes openbox close the window as its close box does: by WM_DELETE_WINDOW.
            self.assertIn("WM_DELETE_WINDOW", app.xprop("WM_PROTOCOLS"))
            app.activate()
            app.key("alt+F4")

        for how in (click_ende, space_on_first_focus, close_box):
            with self.subTest(how.__name__):
                app, _ = self.start()
                how(app)
                self.assertEqual(app.exit_code(timeout=15), 0, app.output())

    def test_start_up_errors_end_with_one_line(self):
        """Where Qt would abort or crash (a screen the display lacks, a platform nobody installed) the
        program says why in one line and exits with 1; a scale factor that is no positive number is set
        aside with a line, and the window comes up all the same."""
        display = self.session.display
        refused = (
            ("a screen the display lacks", {"DISPLAY": f"{display}.1"}, "no such screen"),
            ("the screen named through xcb", {"DISPLAY": f"{display}.3", "QT_QPA_PLATFORM": "xcb"}, "no such screen"),
            ("an unknown platform", {"QT_QPA_PLATFORM": "nosuchplatform"}, "does not know the platform"),
            ("unknown platforms in a list", {"QT_QPA_PLATFORM": "nosuch;alsonot"}, "does not know the platform"),
        )
        for name, env, says in refused:
            with self.subTest(name):
                app = self.session.start(program(), env=env)
                self.addCleanup(app.end)
                self.assertEqual(app.exit_code(timeout=15), 1, app.output())
                lines = app.output().strip().splitlines()
                self.assertEqual(len(lines), 1, app.output())
                self.assertIn(says, lines[0])
        for factor in ("-1", "0", "zwei", "nan"):
            with self.subTest(scale_factor=factor):
                app, _ = scene.start_program(self.session, program(), env={"QT_SCALE_FACTOR": factor})
                self.addCleanup(app.end)
                self.assertEqual(app.client_geometry()[2:], scene.CLIENT_SIZE)
                self.assertIn("ignores QT_SCALE_FACTOR", app.output())
                app.click(*scene.button_centre("Ende"))
                self.assertEqual(app.exit_code(timeout=15), 0, app.output())

    def test_window_destroyed_by_another_client_ends_the_program(self):
        app, _ = self.start()
        self.session.run("xdotool", "windowclose", str(app.window()))
        self.assertEqual(app.exit_code(timeout=15), 1, app.output())
        self.assertIn("destroyed by another program", app.output())
        wait_until(lambda: not probes.processes_on(self.session.display).keys() - {
            pid for pid, info in probes.processes_on(self.session.display).items() if info[0] == "openbox"},
            10, "nothing of the program to be left")


if __name__ == "__main__":
    main()
