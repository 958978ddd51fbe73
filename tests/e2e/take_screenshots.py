"""The software centre's pictures of Teilomat, taken from the real program under Xvfb and openbox:
start.png (every strip at home), values.png (every strip captioned) and frame.png (the frame on the
table with a whole, two halves, three thirds and four quarters laid out in it, captioned). Each is saved, client
area only, into $TEILOMAT_E2E_SHOTS once a screenshot shows what its caption says, so a picture of
a broken program is never published. `make package` runs this through the `screenshots` target."""

import scene
from x11harness import main

# The strips laid out in the frame's left half, one row a kind, each row as long as a whole.
ROWS = ((1,), (5, 6), (13, 14, 15), (19, 22, 23, 26))
ROW_LEFT = scene.FRAME_LEFT + 1
ROW_TOPS = (60, 130, 200, 270)


class Screenshots(scene.ProgramTest):
    def test_start_values_and_strips_in_the_frame(self):
        app, _ = self.start()
        scene.settled(app, scene.strips_not_home, "every strip at home", name="start")

        app.click(*scene.button_centre("Werte"))
        scene.settled(app, lambda s: [f"strip {n} shows no caption" for n in scene.STRIPS
                                      if scene.label_pixels(s, n) < 8], "a caption on every strip",
                      name="values")

        # The values stay on: in the frame they tell which strips make up a whole.

        app.click(*scene.button_centre("Rahmen"))
        placed = {}
        for row, top in zip(ROWS, ROW_TOPS):
            left = ROW_LEFT
            for strip in row:
                home = scene.home_rect(strip)
                grip = scene.centre(home)
                app.drag(grip, (left + grip[0] - home[0], top + grip[1] - home[1]))
                placed[strip] = (left, top, scene.expanded_width(strip), scene.height(strip))
                left += scene.expanded_width(strip)

        every_line = {"left", "divider", "right", "top", "bottom"}
        scene.settled(app, lambda s: sorted(every_line - scene.frame_lines(s)) + [
            problem for strip, rect in placed.items() if (problem := scene.strip_face_at(s, strip, rect))],
            "the frame with the strips laid out in it", name="frame")


if __name__ == "__main__":
    main()
