"""Tidying up restarts the program. Thirty times in a row it ends with one fresh, centred window in its
first state and nothing left behind: no second instance, no orphan, no descriptor more than the first
instance had. A new instance that cannot be started (missing, not executable, dying) leaves the running
window working, with no process of the failed start left, and once the program file is back a later
tidy-up succeeds. A new instance that is slow (held 8 s on purpose) is waited for with the old window
working and is started only once; one that never becomes ready ends when the old window is closed."""

import os
import re
import shutil
import signal
import stat
import tempfile
import time

import probes
import scene
from x11harness import WaitTimeout, main, program, wait_until

ROUNDS = 30
TIDY_UP = scene.button_centre("aufräumen")
FAILED_START = "cannot tidy up by restarting"

# Table spots where the rounds leave a strip, so that each new window has something to forget.
SPOTS = [(40 + 120 * (n % 6), 60 + 80 * (n // 6)) for n in range(30)]


def first_look_problems(shot):
    """Everything that differs from the window's first state: strips away from home, captions, frame,
    instructions."""
    problems = scene.strips_not_home(shot)
    problems += [f"strip {s} is captioned" for s in scene.STRIPS if scene.label_pixels(shot, s)]
    problems += [f"frame line {line} is drawn" for line in sorted(scene.frame_lines(shot))]
    if scene.text_box_at(shot, scene.INSTRUCTIONS):
        problems.append("the instructions are shown")
    return problems


class RestartTest(scene.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pinger = probes.Pinger(cls.session.display)
        cls.addClassCleanup(cls.pinger.close)

    # -- helpers

    def start_file(self, exe):
        app, _ = scene.start_program(self.session, exe)
        self.addCleanup(app.end)
        return app

    def origin(self, app):
        return app.client_geometry()[:2]

    def settle(self, app, timeout=15.0):
        self.pinger.settle(app.window(), timeout)

    def drop(self, app, strip, spot):
        """Drags strip from its home to spot (its new top-left corner) with the real pointer; returns the
        rectangle it then covers."""
        home = scene.home_rect(strip)
        grip = scene.centre(home)
        end = (spot[0] + grip[0] - home[0], spot[1] + grip[1] - home[1])
        middle = ((grip[0] + end[0]) // 2, (grip[1] + end[1]) // 2)
        probes.gesture(self.session, self.origin(app), ("move", *grip), ("down", 1), ("move", *middle),
                       ("move", *end), ("up", 1))
        self.settle(app)
        return (*spot, scene.expanded_width(strip), scene.height(strip))

    def program_pids(self, exe):
        """Running processes (zombies left out) of the program file exe on our display."""
        real = os.path.realpath(exe)
        return sorted(pid for pid, (_, path, _) in probes.processes_on(self.session.display).items()
                      if path and path.removesuffix(" (deleted)") == real)

    def strangers(self, *allowed):
        """Processes on our display other than openbox and the allowed pids."""
        return {pid: info for pid, info in probes.processes_on(self.session.display).items()
                if pid not in allowed and info[0] != "openbox"}

    def tidy_up(self, old, clicks=1):
        """Clicks "aufräumen" and returns the new instance, its window found, after the old one exited
        with 0."""
        steps = [("move", *TIDY_UP)] + [("click", 1)] * clicks
        probes.gesture(self.session, self.origin(old), *steps)
        return scene.await_new_instance(self, old)

    def check_failed_start(self, app, wid, number):
        """Clicks "aufräumen" while the program file cannot start and checks that nothing changes but
        a report: the same window goes on working and no process of the failed start is left."""
        reports = app.output().count(FAILED_START)
        probes.gesture(self.session, self.origin(app), ("move", *TIDY_UP), ("click", 1))
        # A start that fails is seen at once: no time-out to wait for.
        self.settle(app, timeout=5)
        wait_until(lambda: app.output().count(FAILED_START) > reports, 10, "the failed start to be reported")
        self.assertTrue(app.running(), app.output())
        self.assertEqual(self.session.visible_windows("^Teilomat$"), [wid])
        try:
            wait_until(lambda: not self.strangers(app.pid), 10, "the processes of the failed start to end")
        except AssertionError:
            left = self.strangers(app.pid)
            for pid in left:  # so that the next case starts clean
                os.kill(pid, signal.SIGKILL)
            self.fail(f"left running: {left}")

        # The window plays on.
        strip = 5 + number
        on_table = self.drop(app, strip, SPOTS[number])
        scene.settled(app, lambda s: [p] if (p := scene.strip_face_at(s, strip, on_table)) else [],
                      f"strip {strip} to lie on the table after the failed start",
                      name=f"restart_failed_{number}")

    # -- tests

    def test_thirty_restarts_leave_one_fresh_window_and_nothing_else(self):
        exe = program()
        app = self.start_file(exe)
        self.settle(app)
        first_descriptors = probes.descriptors(app.pid)
        for round_ in range(ROUNDS):
            with self.subTest(round=round_ + 1):
                # Leave a mark the new window must not show: a strip on the table, and on some rounds
                # the values, the frame or the instructions.
                strip = round_ % 28 + 1
                on_table = self.drop(app, strip, SPOTS[round_])
                for every, caption in ((3, "Werte"), (5, "Rahmen"), (7, "Anleitung")):
                    if round_ % every == 1:
                        probes.gesture(self.session, self.origin(app),
                                       ("move", *scene.button_centre(caption)), ("click", 1))
                self.settle(app)
                scene.settled(app, lambda s, strip=strip, rect=on_table: (
                    [p] if (p := scene.strip_face_at(s, strip, rect)) else []),
                    f"strip {strip} to lie on the table")

                # A child double-clicks now and then: still one new instance.
                new = self.tidy_up(app, clicks=2 if round_ % 10 == 9 else 1)
                self.assertEqual(new.client_geometry()[2:], scene.CLIENT_SIZE)
                scene.assert_centred(self, new)
                scene.settled(new, first_look_problems, "the new window's first state", timeout=20,
                              name=f"restart_{round_ + 1:02d}")
                self.assertEqual(self.program_pids(exe), [new.pid])
                self.assertEqual(self.strangers(new.pid), {})
                app = new

        self.settle(app)
        last_descriptors = probes.descriptors(app.pid)
        print(f"\nrestart: {ROUNDS} restarts; descriptors of the first instance {len(first_descriptors)},"
              f" of the last {len(last_descriptors)}", flush=True)
        self.assertEqual(last_descriptors, first_descriptors,
                         "the last instance holds other descriptors than the first")
        probes.gesture(self.session, self.origin(app), ("move", *scene.button_centre("Ende")), ("click", 1))
        self.assertEqual(app.exit_code(timeout=15), 0)
        self.assertEqual(self.strangers(), {})

    def test_failed_start_keeps_the_window_working(self):
        folder = tempfile.mkdtemp(prefix="teilomat restart ")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        copy = os.path.join(folder, "a folder with spaces", "Teilomat 'copy'")
        os.mkdir(os.path.dirname(copy))

        def put(content=None, mode=0o755):
            """Replaces the program file at once (never rewriting the file a process runs from): with
            the real program, or with a script."""
            staged = copy + ".staged"
            if content is None:
                shutil.copy2(program(), staged)
            else:
                with open(staged, "w", encoding="ascii") as out:
                    out.write(content)
            os.chmod(staged, mode)
            os.replace(staged, copy)

        put()
        app = self.start_file(copy)
        wid = app.window()
        breakers = [
            ("missing", lambda: os.remove(copy)),
            ("not executable", lambda: os.chmod(copy, stat.S_IRUSR | stat.S_IWUSR)),
            ("dies before ready", lambda: put("#!/bin/sh\nexit 3\n")),
            # Its helper holds the readiness channel open: the end of the instance itself tells.
            ("dies before ready, leaving a helper", lambda: put("#!/bin/sh\nsleep 300 &\nexit 0\n")),
        ]
        for number, (name, breaker) in enumerate(breakers):
            with self.subTest(name):
                breaker()
                try:
                    self.check_failed_start(app, wid, number)
                finally:
                    put()

        # With the program file back, tidying up works again, from the same path.
        new = self.tidy_up(app)
        self.assertEqual(os.path.realpath(f"/proc/{new.pid}/exe"), os.path.realpath(copy))
        scene.settled(new, first_look_problems, "the new window's first state", timeout=20)
        self.assertEqual(self.strangers(new.pid), {})

    # -- storms

    def one_program_left(self, exe, timeout, or_none=False):
        """Waits until exactly one process of exe runs, with its window shown and answering, and stays the
        only one once it has handled all its input; returns (pid, wid), or (None, count) on timeout. With
        or_none, no process left at all is an answer too: (0, None)."""
        def single():
            pids = self.program_pids(exe)
            if or_none and not pids:
                return 0, None
            if len(pids) != 1:
                return None
            windows = [w for w in self.session.visible_windows("^Teilomat$") if self.session.window_pid(w) == pids[0]]
            if len(windows) != 1:
                return None
            try:
                self.pinger.settle(windows[0], timeout=2)
            except AssertionError:
                return None
            # Whatever it made of the storm has happened by now: nothing new may have started.
            return (pids[0], windows[0]) if self.program_pids(exe) == pids else None

        try:
            return wait_until(single, timeout, "one program left")
        except AssertionError:
            return None, len(self.program_pids(exe))

    def test_click_storms_on_tidy_up_leave_exactly_one_program(self):
        """Rows of clicks on "aufräumen" at every pace, each on whatever instance the row before left:
        however the clicks fall on old, pending and new instances, each row ends with one program and one
        window. TEILOMAT_STORM_ROUNDS repeats the table (default 3)."""
        exe = program()
        rounds = int(os.environ.get("TEILOMAT_STORM_ROUNDS", "3"))
        app = self.start_file(exe)
        self.settle(app)
        wid, pid = app.window(), app.pid
        counts = {}
        started = time.monotonic()
        for round_ in range(rounds):
            for clicks in (1, 2, 3, 5, 10, 50):
                for delay in (0, 10, 20, 30, 50, 100, 150):
                    x, y = self.origin_of(wid)
                    row_started = time.monotonic()
                    self.session.run("xdotool", "mousemove", str(x + TIDY_UP[0]), str(y + TIDY_UP[1]),
                                     "click", "--repeat", str(clicks), "--delay", str(delay), "1", timeout=60)
                    left, found = self.one_program_left(exe, timeout=20)
                    if os.environ.get("TEILOMAT_STORM_VERBOSE"):
                        print(f"storm {clicks} x {delay} ms: {1 if left else found} programs, "
                              f"{time.monotonic() - row_started:.1f} s", flush=True)
                    if left is None:
                        counts[(clicks, delay, round_)] = found
                        # Start the next row from one program again.
                        for stray in self.program_pids(exe):
                            os.kill(stray, signal.SIGKILL)
                        wait_until(lambda: not self.program_pids(exe), 10, "the leftovers to end")
                        app = self.start_file(exe)
                        self.settle(app)
                        wid, pid = app.window(), app.pid
                    else:
                        # Every row restarts the program at least once. (A window's id says nothing
                        # here: an instance may get the X client slot, and so the ids, of one gone.)
                        counts[(clicks, delay, round_)] = 1 if left != pid else "no restart"
                        wid, pid = found, left
                        self.addCleanup(lambda pid=pid: os.kill(pid, signal.SIGKILL)
                                        if pid in self.program_pids(exe) else None)
        took = time.monotonic() - started
        wrong = {row: n for row, n in counts.items() if n != 1}
        print(f"\nrestart: click storm table x{rounds} took {took:.0f} s; rows not ending with one program "
              f"(clicks, delay ms, round): programs left {wrong}", flush=True)
        self.assertEqual(wrong, {})
        self.assertEqual(self.strangers(*self.program_pids(exe)), {})

    def test_space_bar_on_focused_tidy_up_leaves_one_program_at_most(self):
        """The space bar held on a focused "aufräumen", the key repeating, until the new window is there
        (and has the focus, with the key still down): at most one program follows the first. Then
        hammered."""
        exe = program()
        app = self.start_file(exe)
        self.settle(app)
        app.activate()
        app.key("Tab", "Tab")  # from "Ende" over "Werte" to "aufräumen"
        self.settle(app)
        self.session.run("xdotool", "keydown", "space")
        try:
            # Whether the key's repeat clicks while it is held depends on how quickly the X server's
            # repeats come (on a loaded machine Qt may take none for a repeat); its release clicks in
            # any case.
            try:
                wait_until(lambda: any(pid != app.pid and self.session.window_pid(w) == pid
                                       for pid in self.program_pids(exe)
                                       for w in self.session.visible_windows("^Teilomat$")),
                           5, "a new window while the space bar is held")
            except WaitTimeout:
                pass
        finally:
            self.session.run("xdotool", "keyup", "space")
        self.assertEqual(app.exit_code(timeout=20), 0, app.output())
        # Repeats that come once the new window has the focus reach its "Ende", which has the focus
        # there by design: Qt 6.8 clicks a button on them, Qt 6.4 takes them for repeats and does not.
        # So the hold may end with no program, but never with more than one.
        left, found = self.one_program_left(exe, timeout=20, or_none=True)
        self.assertIsNotNone(left, f"{found} programs left")
        if left == 0:
            app = self.start_file(exe)
            self.settle(app)
        else:
            self.addCleanup(lambda: os.kill(left, signal.SIGKILL) if left in self.program_pids(exe) else None)
            app = self.session.adopt(left)
            app.use_window(found)

        # Space hammered on it: a row of presses is a row of clicks. Presses that come once the new window
        # has the focus reach its "Ende" and end it; so a row too may end with no program, but never with
        # more than one.
        for presses, delay in ((2, 30), (3, 30), (2, 50), (3, 50), (5, 20)):
            with self.subTest(presses=presses, delay=delay):
                app.activate()
                app.key("Tab", "Tab")
                self.settle(app)
                self.session.run("xdotool", "key", "--repeat", str(presses), "--delay", str(delay), "space")
                left, found = self.one_program_left(exe, timeout=20, or_none=True)
                self.assertIsNotNone(left, f"{found} programs left")
                if left == 0:
                    app = self.start_file(exe)
                    self.settle(app)
                    continue
                self.assertNotEqual(left, app.pid, "the space bar did not restart the program")
                self.addCleanup(lambda pid=left: os.kill(pid, signal.SIGKILL) if pid in self.program_pids(exe) else None)
                app = self.session.adopt(left)
                app.use_window(found)

    def origin_of(self, wid):
        out = self.session.run("xwininfo", "-id", str(wid))
        return (int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1)),
                int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1)))

    # -- slow starts

    def start_held(self, hold):
        """Starts the program with the slow-start shim preloaded, then arms it: the next instance started
        (by "aufräumen") is held `hold` ("8" seconds, or "never") before it may come up."""
        folder = tempfile.mkdtemp(prefix="teilomat-slow-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        marker = os.path.join(folder, "hold")
        lib = os.environ.get("TEILOMAT_SLOW_START_LIB")
        if not lib or not os.path.exists(lib):
            self.fail("TEILOMAT_SLOW_START_LIB names no slow-start library (run through ctest)")
        app, _ = scene.start_program(self.session, program(),
                                     env={"LD_PRELOAD": lib, "TEILOMAT_SLOW_START_MARKER": marker})
        self.addCleanup(app.end)
        self.settle(app)
        with open(marker, "w", encoding="ascii") as out:
            out.write(hold)
        return app, marker

    def click_tidy_up_and_check_the_window_works(self, app, number):
        """Clicks "aufräumen" while the new instance is held: the old window answers within about a
        second, plays on, and a second click starts nothing more."""
        wid = app.window()
        probes.gesture(self.session, self.origin(app), ("move", *TIDY_UP), ("click", 1))
        clicked = time.monotonic()
        self.settle(app, timeout=3)
        frozen = time.monotonic() - clicked
        # The click holds the window for a second at most, which ordinary starts need; then it waits in
        # the background. The rest is this loaded machine's slack.
        self.assertLess(frozen, 2.0, "the old window stayed frozen while the new instance was held")
        on_table = self.drop(app, 5 + number, SPOTS[number])
        scene.settled(app, lambda s: [p] if (p := scene.strip_face_at(s, 5 + number, on_table)) else [],
                      "a strip dropped while the new instance is held")
        probes.gesture(self.session, self.origin(app), ("move", *TIDY_UP), ("click", 1))
        self.settle(app, timeout=3)
        self.assertEqual(len(self.program_pids(program())), 2, "a second click started another instance")
        self.assertEqual(self.session.visible_windows("^Teilomat$"), [wid])
        return frozen

    def test_slow_new_instance_is_waited_for_with_the_old_window_working(self):
        app, marker = self.start_held("8")
        frozen = self.click_tidy_up_and_check_the_window_works(app, 0)
        self.assertFalse(os.path.exists(marker), "the new instance did not start")
        new = scene.await_new_instance(self, app, timeout=30)
        scene.settled(new, first_look_problems, "the new window's first state", timeout=20)
        self.assertEqual(self.program_pids(program()), [new.pid])
        print(f"\nrestart: the old window answered {frozen * 1000:.0f} ms after the click while the new "
              "instance was held", flush=True)

    def test_signal_to_the_old_program_during_a_slow_start_leaves_nothing(self):
        """Ended by a signal (or killed outright) while the new instance is held 8 s, the old program leaves
        no instance behind: no window comes up later, no process is left."""
        exe = program()
        for name in ("SIGTERM", "SIGINT", "SIGHUP", "SIGKILL"):
            with self.subTest(name):
                if signal.getsignal(getattr(signal, name)) is signal.SIG_IGN:
                    # Started with it ignored (a shell's background job), the program ignores it too.
                    self.skipTest(f"{name} is ignored where the test runs")
                app, _ = self.start_held("8")
                probes.gesture(self.session, self.origin(app), ("move", *TIDY_UP), ("click", 1))
                wait_until(lambda: len(self.program_pids(exe)) == 2, 10, "the held new instance to start")
                os.kill(app.pid, getattr(signal, name))
                self.assertNotEqual(app.exit_code(timeout=15), 0)
                seen = []

                def gone():
                    seen.extend(w for w in self.session.visible_windows("^Teilomat$") if w not in seen)
                    return not self.program_pids(exe)

                wait_until(gone, 30, "the held instance to end with its starter")
                self.assertEqual(seen, [], "a window came up after its starter had gone")

    def test_restart_from_a_folder_named_in_latin1(self):
        """The program file in a folder whose name is no UTF-8 (an old school server's Latin-1 names), with
        spaces and quotes too: "aufräumen" starts it by its bytes."""
        root = tempfile.mkdtemp(prefix="teilomat-latin1-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        folder = os.path.join(os.fsencode(root), "Br\xfcche und 'Gr\xf6\xdfen'".encode("latin-1"))
        os.mkdir(folder)
        copy = os.path.join(folder, b"teilomat")
        shutil.copy2(program(), copy)
        app = self.start_file(os.fsdecode(copy))
        self.settle(app)
        new = self.tidy_up(app)
        self.assertEqual(os.readlink(f"/proc/{new.pid}/exe".encode()), copy)
        scene.settled(new, first_look_problems, "the new window's first state", timeout=20)
        self.assertEqual(self.program_pids(os.fsdecode(copy)), [new.pid])

    def test_new_instance_that_never_comes_up_ends_with_the_old_window(self):
        app, _ = self.start_held("never")
        self.click_tidy_up_and_check_the_window_works(app, 1)
        probes.gesture(self.session, self.origin(app), ("move", *scene.button_centre("Ende")), ("click", 1))
        self.assertEqual(app.exit_code(timeout=15), 0, app.output())
        wait_until(lambda: not self.program_pids(program()), 10, "the held instance to end with the old window")
        self.assertEqual(self.strangers(), {})


if __name__ == "__main__":
    main()
