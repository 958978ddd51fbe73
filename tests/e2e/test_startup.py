"""The program starts into its window as a person sees it, and every way of ending it ends it cleanly."""

import scene
from x11harness import ROOT_COLOUR, main, wait_until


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


if __name__ == "__main__":
    main()
