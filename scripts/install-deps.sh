#!/usr/bin/env bash
# Installs the Debian packages Teilomat needs to build, run, test and benchmark.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    # (the private headers: Qt's scale factor is set once the screen's size is known)
    qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libjpeg62-turbo-dev libxcb1-dev
    # the painter's PNG icons
    libpng-dev
    # the Debian package: its dependencies computed from the binary (dpkg-shlibdeps), its checks
    dpkg-dev file lintian appstream man-db groff-base
    # Qt's own texts (context menus) in German
    qt6-translations-l10n
    # the face that stands in for "MS Sans Serif"
    fonts-liberation2 fonts-dejavu-core
    # tests: board, window (offscreen) and end to end (X server, window manager, input, screenshots)
    libgtest-dev googletest python3 desktop-file-utils
    # (qt6-base-private-dev above also lets the tests feed a pen's events to the window through
    # Qt's window-system interface, and switch accessibility on offscreen through Qt's platform
    # layer; touch end to end comes through Qt's TUIO plugin, in qt6-qpa-plugins)
    xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick
    # a second X client that owns the selections the tests paste from
    xclip
    # the accessibility tree read over AT-SPI: a session bus of the test's own, at-spi2-core's
    # accessibility bus and registry, and Debian's Python modules that speak D-Bus and receive its
    # signals
    dbus-bin dbus-daemon at-spi2-core python3-dbus python3-gi
    # a Wayland desktop for the session tests: the compositor, its X server, and Qt's Wayland
    # platform, which a Wayland desktop may bring with any program (the program prefers X11)
    weston xwayland qt6-wayland
    # fuzzing and sanitizers, and the formatter and linter whose verdict the tests check: one
    # version on every release we support (Debian 12 and 13 both ship LLVM 19), so that the code
    # is formatted and tidy the same way wherever it is built
    clang-19 libclang-rt-19-dev clang-format-19 clang-tidy-19
    # benchmarks (the raw Xlib floor, the screen probe's XTest input and damage events, and
    # Google Benchmark)
    libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev hyperfine
)

# `make test-releases` makes Debian roots of its own to run the tests in.
if [ "${1:-}" = --releases ]; then
    packages=(debootstrap iproute2)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
    sudo=(sudo)
else
    echo "error: these packages are missing and I can neither run as root nor use sudo:" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them with: apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
