"""The Debian package as an administrator uses it: `apt-get install ./teilomat_….deb`, the menu
entry's Exec line started under Xvfb and openbox, its window checked for the class the menu entry
names and for an icon, its board view action's Exec line started and checked to fill the screen,
then `apt-get purge` and no file of the package left behind.

This really installs into the running system, so it runs only as root (CI's throwaway machine, a
container) and skips otherwise. Whatever fails midway, the package is purged before the test ends.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import scene  # noqa: E402
import test_boardview  # noqa: E402
from x11harness import XSession, wait_until  # noqa: E402

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"]
ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
PACKAGE = "teilomat"

_deb = None


def run(*args, check=True):
    done = subprocess.run(args, env=ENV, capture_output=True, text=True, timeout=240, check=False)
    if check and done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout


def dpkg_state():
    """dpkg's state of the package ("installed", "unpacked", "half-configured", "config-files", ...),
    "not-installed" when dpkg knows nothing of it."""
    status = run("dpkg-query", "-W", "-f=${Status}", PACKAGE, check=False).split()
    return status[-1] if len(status) == 3 else "not-installed"


def installed():
    return dpkg_state() == "installed"


def desktop_entry(path):
    """The [Desktop Entry] group's keys (untranslated ones only)."""
    keys = {}
    group = None
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


class InstalledPackage(unittest.TestCase):
    def setUp(self):
        if installed():
            print(f"note: {PACKAGE} was installed before this test; it is reinstalled from the build "
                  "and purged at the end", file=sys.stderr)
        self.addCleanup(self.purge_if_installed)
        run(*APT, "install", "--no-install-recommends", os.path.abspath(_deb))
        self.files = [path for path in run("dpkg-query", "-L", PACKAGE).splitlines()
                      if path and os.path.isfile(path)]

    def purge_if_installed(self):
        # Also a half-done install (unpacked, half-configured) is purged: nothing of it may stay.
        if dpkg_state() != "not-installed":
            run(*APT, "purge", PACKAGE, check=False)

    def test_menu_entry_starts_the_installed_program_and_purge_leaves_nothing(self):
        entry = desktop_entry("/usr/share/applications/teilomat.desktop")
        # Field codes (%f, %U, ...) are the launcher's to fill; this entry takes none, but a launcher
        # would drop them.
        argv = [word for word in shlex.split(entry["Exec"]) if not re.fullmatch(r"%[a-zA-Z]", word)]
        self.assertEqual(shutil.which(argv[0]), "/usr/bin/teilomat", f"Exec={entry['Exec']}")
        icon = entry["Icon"]
        self.assertTrue(os.path.isfile(f"/usr/share/icons/hicolor/48x48/apps/{icon}.png"),
                        f"no theme icon named {icon}")

        with XSession() as session:
            app = session.start(argv[0], *argv[1:])
            app.window()
            scene.settled(app, scene.strips_not_home, "the installed program's first window",
                          timeout=20, name="installed_start")
            wm_class = re.findall(r'"([^"]*)"', app.xprop("WM_CLASS"))
            self.assertEqual(len(wm_class), 2, app.xprop("WM_CLASS"))
            # Docks group the window with its menu entry by the class (the second string).
            self.assertEqual(wm_class[1], entry["StartupWMClass"])
            self.assertRegex(app.xprop("_NET_WM_ICON"), r"Icon \(32 x 32\)")
            app.end()

            # The entry's board view action ("Teilomat (Tafel)") fills the screen with the same game.
            board = test_boardview.board_action_argv("/usr/share/applications/teilomat.desktop")
            app = session.start(*board)
            app.window()
            self.assertEqual(os.path.realpath(f"/proc/{app.pid}/exe"), "/usr/bin/teilomat", board)
            geometry, problem = test_boardview.fills_work_area(app)
            self.assertIsNone(problem)
            view = scene.Scaled(geometry[2:])
            test_boardview.settled(app, view.strips_not_home, "the installed board view's first window",
                                   "installed_board_start", timeout=20)
            app.end()

        self.assertTrue(self.files)
        run(*APT, "purge", PACKAGE)
        self.assertEqual(dpkg_state(), "not-installed")
        left = [path for path in self.files if os.path.lexists(path)]
        self.assertEqual(left, [], "files of the purged package are still there")


def main():
    global _deb
    args = sys.argv[1:]
    if "--deb" not in args:
        print("usage: test_installed_package.py --deb PATH [unittest options]", file=sys.stderr)
        return 2
    at = args.index("--deb")
    _deb = args[at + 1]
    del args[at:at + 2]
    if os.geteuid() != 0:
        print("SKIPPED: installing the package needs root (as on CI's throwaway machine or in a "
              "container); run ctest as root there to install, start and purge it", file=sys.stderr)
        return SKIP
    if not os.path.isfile(_deb):
        print(f"no package at {_deb}: build it with `make package`", file=sys.stderr)
        return 1
    program = unittest.main(argv=[sys.argv[0], *args], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
