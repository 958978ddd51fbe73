#!/usr/bin/env python3
"""`make bench`: how fast Teilomat is, always next to a baseline measured in the same run.

Under one Xvfb + openbox (tests/e2e/x11harness.py) the screen probe (bench_probe) times, from outside
and as a person would see it:
  * start-up: exec to the window mapped and visibly painted, and peak memory, for Teilomat, a bare
    Qt 6 Widgets program with the same window (bench_bare_qt) and a raw Xlib window (the floor);
  * restart: the "aufräumen" click (real pointer input through XTest) to the new window painted,
    and whether the old window left first, against a cold start;
  * the glide: a right press on a strip to the strip home again, and which hops were painted.
  * a cold start: the same start of Teilomat and of the bare Qt window, each right after the page
    cache was emptied (as root), as the first start of the day reads everything from disk.
Runs are interleaved (A B C D, B C D A, ...) after warm-ups, and every figure is a median.
Then Google Benchmark (bench_micro, offscreen) compares decoding, repainting, moving a strip, the
frame and the values with their baselines, repetitions in random interleaved order.

    python3 bench/run_bench.py --build build-bench [--rounds N] [--readme]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from x11harness import ROOT_COLOUR, XSession  # noqa: E402  (the e2e harness, shared on purpose)

SIZE = "1295x559"

# Client-area pixels that tell a painted Teilomat window (and the bare Qt window, which has the same
# layout) from an empty one: table top, the frame's later places on it, wall, shelf, two strips and a
# button face (away from its caption).
WINDOW_POINTS = [(100, 300), (78, 250), (440, 250), (1000, 150), (1280, 500), (1100, 300),
                 (1016, 374), (1157, 376), (1150, 45)]
# The floor: the shelf's boards and the white ground around them.
FLOOR_POINTS = [(1000, 282), (1200, 282), (1050, 400), (100, 100), (1285, 500)]

FRAME_BUTTON = (1204, 101)   # "Rahmen": gives the old window a frame before the restart
FRAME_POINT = (78, 250)      # on the frame's left side, which a fresh window does not have; the
                             # divider (440, 250) is on the same row, read with it in one request
TIDY_UP_BUTTON = (1204, 147)  # "aufräumen"

# (label, stub row y, home Left, colour, nominal ms, hop Lefts): the wholes 1 and 3, 40 high.
GLIDES = [("strip 1", 354 + 20, 1000, "00ff00", 100, [400, 500, 600, 700, 800]),
          ("strip 3", 313 + 20, 1000, "00ff00", 140, [500, 700])]


def points_arg(points):
    return ";".join(f"{x},{y}" for x, y in points)


def hex_colour(rgb):
    return "%02x%02x%02x" % tuple(rgb)


class Probe:
    def __init__(self, build, session, log, scale=1):
        self.exe = os.path.join(build, "bench", "bench_probe")
        self.session = session
        self.log = log
        self.scale = scale

    def run(self, mode, program, points, expect=None, extra=(), timeout=120):
        width, height = (int(v) * self.scale for v in SIZE.split("x"))
        points = [(x * self.scale, y * self.scale) for x, y in points]
        args = [self.exe, mode, "--size", f"{width}x{height}", "--points", points_arg(points),
                "--root", hex_colour(ROOT_COLOUR), "--log", self.log, *extra]
        if expect:
            args += ["--expect", ";".join(expect)]
        done = subprocess.run([*args, "--", program], env=self.session.env, capture_output=True,
                              text=True, timeout=timeout, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"bench_probe {mode} {os.path.basename(program)} failed: "
                               f"{done.stderr.strip()}")
        return [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def spread(values):
    """The middle half of the values, as 'p25–p75'."""
    values = sorted(v for v in values if v is not None)
    if len(values) < 4:
        return ""
    q = statistics.quantiles(values, n=4)
    return f"{q[0]:.1f}–{q[2]:.1f}"


# --------------------------------------------------------------------------------------------------
# Whole processes under X


def screen_benchmarks(args, programs):
    results = {"start": {name: [] for name in programs}, "restart": [], "glide": [], "failures": []}
    with tempfile.TemporaryDirectory(prefix="teilomat-bench-") as tmp, XSession() as session:
        probe = Probe(args.build, session, os.path.join(tmp, "programs.log"))
        points = {"teilomat": WINDOW_POINTS, "bare": WINDOW_POINTS, "floor": FLOOR_POINTS}

        # What each window looks like once painted, learnt from one settled start.
        expect = {}
        for name, exe in programs.items():
            found = probe.run("start", exe, points[name], extra=["--settle", "500"])[0]
            expect[name] = found["colours"]
        if expect["teilomat"] != expect["bare"]:
            print(f"note: the bare Qt window differs from Teilomat's at the probe points:\n"
                  f"  teilomat {expect['teilomat']}\n  bare     {expect['bare']}", file=sys.stderr)

        def start(name):
            return probe.run("start", programs[name], points[name], expect[name])[0]

        def restart():
            return probe.run("restart", programs["teilomat"], WINDOW_POINTS, expect["teilomat"],
                             ["--mark", "%d,%d" % FRAME_BUTTON, "--mark-point", "%d,%d" % FRAME_POINT,
                              "--mark-colour", "000000", "--click", "%d,%d" % TIDY_UP_BUTTON])[0]

        jobs = [("teilomat", lambda: start("teilomat")), ("bare", lambda: start("bare")),
                ("floor", lambda: start("floor")), ("restart", restart)]
        total = args.warmups + args.rounds
        for round_no in range(total):
            warm = round_no < args.warmups
            shift = round_no % len(jobs)
            for name, job in jobs[shift:] + jobs[:shift]:
                try:
                    result = job()
                except (RuntimeError, subprocess.TimeoutExpired) as error:
                    results["failures"].append(str(error))
                    print(f"  {name}: {error}", file=sys.stderr)
                    continue
                if warm:
                    continue
                if name == "restart":
                    results["restart"].append(result)
                else:
                    results["start"][name].append(result)
            print(f"  round {round_no + 1}/{total}{' (warm-up)' if warm else ''}", file=sys.stderr)

        strips = []
        for _, y, home, colour, nominal, hops in GLIDES:
            strips += ["--strip", ",".join(str(v) for v in (y, home, colour, nominal, *hops))]
        try:
            results["glide"] = probe.run("glide", programs["teilomat"], WINDOW_POINTS,
                                         expect["teilomat"],
                                         [*strips, "--reps", str(args.glides), "--interval-us",
                                          "200"], timeout=300)
        except (RuntimeError, subprocess.TimeoutExpired) as error:
            results["failures"].append(str(error))
            print(f"  glide: {error}", file=sys.stderr)
    return results


def interleaved_starts(probe, programs, rounds, warmups, label, before_each=None):
    """Starts of Teilomat and the bare Qt window, interleaved (A B, B A, ...), after learning what each
    looks like once painted; the first `warmups` rounds are left out. `before_each` runs before every
    start. Returns ({name: [results]}, [failures])."""
    names = ["teilomat", "bare"]
    expect = {name: probe.run("start", programs[name], WINDOW_POINTS,
                              extra=["--settle", "500"])[0]["colours"] for name in names}
    starts = {name: [] for name in names}
    failures = []
    total = warmups + rounds
    for round_no in range(total):
        for name in (names if round_no % 2 == 0 else names[::-1]):
            if before_each:
                before_each()
            try:
                result = probe.run("start", programs[name], WINDOW_POINTS, expect[name])[0]
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                failures.append(str(error))
                print(f"  {name} {label}: {error}", file=sys.stderr)
                continue
            if round_no >= warmups:
                starts[name].append(result)
        print(f"  round {round_no + 1}/{total} {label}", file=sys.stderr)
    return starts, failures


def start_benchmarks_at_two(args, programs):
    """Start-up and peak memory of Teilomat and the bare Qt window on a 3840 x 2160 screen whose desktop
    says 200 % (Xft.dpi 192), where both windows show at factor 2."""
    with tempfile.TemporaryDirectory(prefix="teilomat-bench-") as tmp, \
            XSession(size=(3840, 2160)) as session:
        session.set_desktop_dpi(192)
        probe = Probe(args.build, session, os.path.join(tmp, "programs.log"), scale=2)
        starts, failures = interleaved_starts(probe, programs, args.rounds, args.warmups, "at 2x")
    return {"start": starts, "failures": failures}


def drop_page_cache():
    """Empties the kernel's page cache (after writing back what is dirty), so that the next start
    reads the program, Qt, its plugins and the fonts from disk, as the first start of the day does.
    Returns None when done, else why it cannot be done here."""
    path = "/proc/sys/vm/drop_caches"
    if os.geteuid() != 0:
        return "needs root (writes /proc/sys/vm/drop_caches)"
    try:
        os.sync()
        with open(path, "w", encoding="ascii") as control:
            control.write("3\n")
    except OSError as error:
        return f"cannot write {path}: {error.strerror}"
    return None


def cold_start_benchmarks(args, programs):
    """Start-up of Teilomat and the bare Qt window each right after the page cache was emptied,
    interleaved (A B, B A, ...). The X server and window manager are running already, as on a
    desktop after log-in; their pages go with the cache too and come back alike for both."""
    missing = drop_page_cache()
    if missing:
        return {"start": {"teilomat": [], "bare": []}, "failures": [], "missing": missing}
    with tempfile.TemporaryDirectory(prefix="teilomat-bench-") as tmp, XSession() as session:
        probe = Probe(args.build, session, os.path.join(tmp, "programs.log"))
        starts, failures = interleaved_starts(probe, programs, args.cold_rounds, 0, "cold",
                                              before_each=drop_page_cache)
    return {"start": starts, "failures": failures, "missing": None}


def halves_ratio(ours, base):
    """The ratio of medians in the first and in the second half of the rounds: how much it moves
    within one run."""
    half = min(len(ours), len(base)) // 2
    if half < 2:
        return ""
    first = median(ours[:half]) / median(base[:half])
    second = median(ours[half:]) / median(base[half:])
    return f"halves {first:.2f} × and {second:.2f} ×"


# --------------------------------------------------------------------------------------------------
# Microbenchmarks


def micro_benchmarks(args, scale=1):
    """Medians by benchmark name; at scale 2 only the repaints, at device pixel ratio 2, named with
    "@2x" appended."""
    env = dict(os.environ,
               QT_QPA_PLATFORM="offscreen:configfile=" + os.path.join(HERE, "offscreen.json"),
               QT_LOGGING_RULES="qt.qpa.*=false", LC_ALL="C.UTF-8")
    only = []
    if scale != 1:
        env["QT_SCALE_FACTOR"] = str(scale)
        only = ["--benchmark_filter=BM_FullRepaint|BM_StripMove"]
    exe = os.path.join(args.build, "bench", "bench_micro")
    done = subprocess.run([exe, *only, f"--benchmark_repetitions={args.micro_reps}",
                           "--benchmark_enable_random_interleaving=true",
                           f"--benchmark_min_time={args.micro_time}",
                           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                          env=env, capture_output=True, text=True, timeout=600, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"bench_micro failed ({done.returncode}): {done.stderr[-2000:]}")
    report = json.loads(done.stdout)
    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
            name = entry["run_name"] + ("" if scale == 1 else f"@{scale}x")
            medians[name] = dict(entry, ms=entry["real_time"] * unit)
    return medians


# --------------------------------------------------------------------------------------------------
# The table


def fmt_ms(ms):
    if ms != ms:  # NaN
        return "—"
    if ms >= 10:
        return f"{ms:.1f} ms"
    if ms >= 1:
        return f"{ms:.2f} ms"
    if ms >= 0.01:
        return f"{ms * 1000:.1f} µs"
    return f"{ms * 1000:.2f} µs"


def verdict(ok):
    return "ok" if ok else "**MISS**"


def build_rows(screen, micro, screen2=None, cold=None):
    rows = []

    def ratio_row(what, ours, base_name, base, target_text, limit, unit=fmt_ms, low=None, digits=2):
        ratio = ours / base if base else float("nan")
        ok = None if limit is None else (ratio <= limit and (low is None or ratio >= low))
        rows.append((what, unit(ours), f"{base_name} {unit(base)}", f"{ratio:.{digits}f} ×",
                     target_text, "info" if ok is None else verdict(ok)))

    if screen:
        start = screen["start"]
        vis = {n: [r["visible_ms"] for r in start[n]] for n in start}
        mapped = {n: [r["mapped_ms"] for r in start[n]] for n in start}
        cpu = {n: [r.get("cpu_ms") for r in start[n]] for n in start}
        hwm = {n: [r["hwm_kb"] / 1024 for r in start[n]] for n in start}
        mib = lambda v: f"{v:.2f} MiB"  # noqa: E731
        ratio_row("Start: exec → window visibly painted", median(vis["teilomat"]), "bare Qt",
                  median(vis["bare"]), "≤ 1.0 × (aim 0.8 ×)", 1.0)
        ratio_row("Start: same, against the raw Xlib floor", median(vis["teilomat"]), "Xlib",
                  median(vis["floor"]), "—", None)
        ratio_row("Start: exec → window mapped", median(mapped["teilomat"]), "bare Qt",
                  median(mapped["bare"]), "—", None)
        ratio_row("Start: CPU time until painted", median(cpu["teilomat"]), "bare Qt",
                  median(cpu["bare"]), "—", None)
        ratio_row("Peak memory (VmHWM) when painted", median(hwm["teilomat"]), "bare Qt",
                  median(hwm["bare"]), "≤ 1.0 ×", 1.0, unit=mib, digits=3)
        own = {n: [(r["anon_kb"] + r["shmem_kb"]) / 1024 for r in start[n]] for n in start}
        ratio_row("Own memory (anonymous + shared) when painted", median(own["teilomat"]),
                  "bare Qt", median(own["bare"]), "—", None, unit=mib, digits=3)
        ratio_row("Peak memory, against the floor", median(hwm["teilomat"]), "Xlib",
                  median(hwm["floor"]), "—", None, unit=mib)

        if screen2:
            start2 = screen2["start"]
            vis2 = {n: [r["visible_ms"] for r in start2[n]] for n in start2}
            hwm2 = {n: [r["hwm_kb"] / 1024 for r in start2[n]] for n in start2}
            ratio_row("At 200 %: start, exec → window visibly painted", median(vis2["teilomat"]),
                      "bare Qt at 200 %", median(vis2["bare"]), "≤ 1.0 ×", 1.0)
            ratio_row("At 200 %: peak memory (VmHWM) when painted", median(hwm2["teilomat"]),
                      "bare Qt at 200 %", median(hwm2["bare"]), "≤ 1.3 ×", 1.3, unit=mib, digits=3)

        if cold and cold["missing"]:
            rows.append(("Cold start (page cache emptied): exec → window visibly painted",
                         "—", "—", "—", "≤ 1.0 ×", f"not measured: {cold['missing']}"))
        elif cold:
            cold_vis = {n: [r["visible_ms"] for r in cold["start"][n]] for n in cold["start"]}
            ratio_row("Cold start (page cache emptied): exec → window visibly painted",
                      median(cold_vis["teilomat"]), "bare Qt cold", median(cold_vis["bare"]),
                      "≤ 1.0 ×", 1.0)
            rows.append(("Cold start: how much the ratio moved within the run", "—", "—",
                         halves_ratio(cold_vis["teilomat"], cold_vis["bare"]), "—", "info"))

        restarts = screen["restart"]
        if restarts:
            ratio_row("Restart: click → new window painted",
                      median([r["visible_ms"] for r in restarts]), "fresh start",
                      median(vis["teilomat"]), "≤ 1.2 ×", 1.2)
            rows.append(("Restart: click → new process started",
                         fmt_ms(median([r["spawned_ms"] for r in restarts])), "—", "—", "—", "info"))
            early = sum(1 for r in restarts if r["old_left_first"] or r["gap_ms"] >= 0)
            rows.append(("Restart: old window left before the new one was drawn (X server's order)",
                         f"{early} of {len(restarts)}", "—", "—", "never", verdict(early == 0)))
            margins = [r["old_gone_ms"] - r["visible_ms"] for r in restarts]
            rows.append(("Restart: old window seen gone after the new one showed, by",
                         fmt_ms(median(margins)), "—", "—", "—", "info"))

        for index, (label, _, _, _, nominal, hops) in enumerate(GLIDES):
            runs = [g for g in screen["glide"] if g["strip"] == index]
            if not runs:
                continue
            ratio_row(f"Glide {label}: right press → home", median([g["duration_ms"] for g in runs]),
                      "nominal", float(nominal), "within 10 %", 1.1, low=0.9)
            complete = sum(1 for g in runs if g["painted"] == len(hops) and g["in_order"])
            fewest = min(g["painted"] for g in runs)
            shown = f"all {len(hops)}" if fewest == len(hops) else f"{fewest} to {len(hops)}"
            rows.append((f"Glide {label}: positions painted", shown,
                         f"nominal {len(hops)}", f"{complete} of {len(runs)} runs complete",
                         "every one", verdict(complete == len(runs))))

    if micro:
        def pair(what, ours, base, base_name, target_text, limit, px=False):
            a, b = micro.get(ours), micro.get(base)
            if not a or not b:
                return
            ours_text, base_text = fmt_ms(a["ms"]), fmt_ms(b["ms"])
            if px:
                ours_text += f", {a.get('painted_px', 0):.0f} px"
                base_text += f", {b.get('painted_px', 0):.0f} px"
            ratio = a["ms"] / b["ms"]
            ok = None if limit is None else ratio <= limit
            rows.append((what, ours_text, f"{base_name} {base_text}", f"{ratio:.2f} ×", target_text,
                         "info" if ok is None else verdict(ok)))

        for picture in ("wall", "shelf"):
            pair(f"JPEG decode {picture}.jpg (vcl::DecodeJpeg)", f"BM_JpegDecode_Teilomat/{picture}",
                 f"BM_JpegDecode_PlainLibjpeg/{picture}", "plain libjpeg", "≤ 1.05 ×", 1.05)
        pair("Full repaint at 1295 × 559 (offscreen)", "BM_FullRepaint_Teilomat",
             "BM_FullRepaint_BareQt", "bare Qt", "≤ 1.1 ×", 1.1, px=True)
        pair("One strip moved 1 px + repaint", "BM_StripMove_Teilomat", "BM_StripMove_BareQt",
             "bare Qt", "≤ 1.2 ×", 1.2, px=True)
        pair("At 200 %: full repaint (offscreen, device pixel ratio 2)",
             "BM_FullRepaint_Teilomat@2x", "BM_FullRepaint_BareQt@2x", "bare Qt at 200 %",
             "≤ 0.5 ×", 0.5, px=True)
        pair("At 200 %: one strip moved 1 px + repaint", "BM_StripMove_Teilomat@2x",
             "BM_StripMove_BareQt@2x", "bare Qt at 200 %", "≤ 1.0 ×", 1.0, px=True)
        pair("Frame (\"Rahmen\", Button4Click) + repaint", "BM_Frame_Teilomat", "BM_Frame_BareQt",
             "bare Qt QPainter lines", "—", None, px=True)
        pair("Values (\"Werte\", Button1Click) + repaint", "BM_Values_Teilomat", "BM_Values_BareQt",
             "bare Qt QLabel::setText", "—", None)
    return rows


def render(rows, args, screen):
    header = ("What", "Teilomat", "Baseline (same run)", "Ratio", "Target", "")
    lines = ["| " + " | ".join(header) + " |", "|---|---:|---:|---:|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    notes = [f"Medians of {args.rounds} interleaved runs after {args.warmups} warm-up rounds "
             f"(start-up, restart), {args.cold_rounds} interleaved cold rounds, {args.glides} "
             f"glides per strip, and {args.micro_reps} randomly interleaved repetitions per "
             f"microbenchmark."]
    if screen and screen["failures"]:
        notes.append(f"{len(screen['failures'])} probe run(s) failed and are left out.")
    return "\n".join(lines), " ".join(notes)


README_INTRO = """Repeat with `make bench` (or, with `build-bench` built, `python3 bench/run_bench.py --build
build-bench --readme`, which also rewrites this section). Every figure is a median measured in the
same run as its baseline, runs interleaved after warm-ups, on a noisy 2-core machine shared with
other work: compare the ratios, not the times; they move by a few hundredths from run to run.

- Start-up and restart are timed from outside, under one Xvfb + openbox with a magenta root, by
  `bench/probe`: from exec (or from the XTest click on "aufräumen") until the window is mapped and
  a few of its pixels, read back from the screen, show their painted colours. Whether the old
  window left before the new one was drawn is decided by the X server's own order of events (an
  unmap of the old window against the first DAMAGE event of the new one). Peak memory is VmHWM
  when the window is painted; "own memory" leaves out the pages of files (libraries, fonts).
- The bare Qt baseline (`bench/bare`) is the same window written the plain Qt way: pictures
  loaded through Qt's image plugins and stretched while painting, 28 coloured QLabel frames, five
  QPushButtons, nothing else. The floor is a raw Xlib window showing the shelf picture.
- The glide is read from the screen too: one screen row through every hop, read as fast as the X
  server answers (hundreds of times per hop).
- A cold start is the same start right after the kernel's page cache was emptied (as root;
  without root the row says why it is missing), Teilomat and the bare window interleaved: the
  first start of the day, which reads the program, Qt, its plugins and the fonts from disk. The
  ratio of the run's two halves shows how far it moves within a run.
- Microbenchmarks use Google Benchmark on Qt's offscreen platform, repetitions in random
  interleaved order; "px" is the area repainted per iteration, counted over the window and every
  control in it (a moved strip paints itself as well as what it uncovered).
- Teilomat keeps each stretched picture once it is scaled (about 3.1 MiB at the design size), so
  that no repaint ever rescales; the bare program rescales inside every repaint instead. The
  pictures are decoded and scaled on a worker thread while the window is created, framed by the
  window manager and waits for its first expose, so the first paint only takes them. That copy
  is the peak-memory difference against the baseline, and the reason its full repaint is several
  times faster. Start-up ratios move by about ±0.07 between runs on this shared machine.
- Targets missed, and why. The start at 100 % and at 200 % waits for the pictures: Teilomat
  decodes them (at 200 % the ones painted for twice the pixels) and makes their copies at the
  device's pixels before its first frame, where the bare program shows the 1× pictures stretched,
  blurred, while it paints. That work runs on a worker beside the window's way to the screen (its
  creation, the window manager's frame, the first expose), which made the start at 200 % 0.85 ×
  the old build's in an interleaved A/B, but not level with the bare window. Peak memory is those
  kept copies; without them a full repaint at 200 % took 0.90 × the bare one's time instead of
  0.33 ×. The cold start is level within its spread from run to run (1.01 × to 1.03 ×).
- The rows "At 200 %" show both programs at factor 2: start-up and peak memory on a 3840 × 2160
  Xvfb whose desktop says 200 % (Xft.dpi 192), the repaints offscreen with `QT_SCALE_FACTOR=2`.
  There Teilomat decodes the pictures painted for twice the pixels and keeps them stretched at the
  device's resolution: the table top 1874 × 1138 (8.1 MiB) and the wall 898 × 1138 (3.9 MiB) as
  scaled copies, the shelf (1.4 MiB) as decoded, besides the decoded table top (1.8 MiB) and wall
  (0.6 MiB), about 16 MiB in all; the bare program holds the 1× pictures (1 MiB) and stretches
  them, blurred, in every repaint.
"""


def write_readme(table, note, when):
    path = os.path.join(REPO, "README.md")
    text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    section = f"## Benchmarks\n\n{README_INTRO}\n{table}\n\n{note} Measured {when}.\n"
    lines = text.splitlines(keepends=True)
    start = next((i for i, l in enumerate(lines) if l.strip() == "## Benchmarks"), None)
    if start is None:
        text = (text.rstrip("\n") + "\n\n" if text.strip() else "") + section
    else:
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith(("## ", "# "))),
                   len(lines))
        text = "".join(lines[:start]) + section + ("\n" if end < len(lines) else "") + \
            "".join(lines[end:])
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench", help="the benchmark build directory")
    parser.add_argument("--rounds", type=int, default=25, help="measured start-up rounds")
    parser.add_argument("--warmups", type=int, default=3, help="start-up rounds left out")
    parser.add_argument("--cold-rounds", type=int, default=16,
                        help="start-up rounds each after the page cache was emptied")
    parser.add_argument("--glides", type=int, default=10, help="glides of each strip")
    parser.add_argument("--micro-reps", type=int, default=20, help="microbenchmark repetitions")
    parser.add_argument("--micro-time", type=float, default=0.1,
                        help="least seconds per microbenchmark repetition")
    parser.add_argument("--skip-screen", action="store_true", help="only the microbenchmarks")
    parser.add_argument("--skip-micro", action="store_true", help="only the X measurements")
    parser.add_argument("--readme", action="store_true",
                        help="also write the table into README.md under 'Benchmarks'")
    parser.add_argument("--json", help="also save every raw result to this file")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)

    programs = {"teilomat": os.path.join(args.build, "teilomat"),
                "bare": os.path.join(args.build, "bench", "bench_bare_qt"),
                "floor": os.path.join(args.build, "bench", "bench_xlib_floor")}
    for exe in [*programs.values(), os.path.join(args.build, "bench", "bench_probe"),
                os.path.join(args.build, "bench", "bench_micro")]:
        if not os.access(exe, os.X_OK):
            sys.exit(f"run_bench: {exe} is missing; configure with -DTEILOMAT_BUILD_BENCH=ON and build")

    began = time.monotonic()
    screen = None
    screen2 = None
    cold = None
    micro = None
    if not args.skip_screen:
        print("Start-up, restart and glide under Xvfb + openbox ...", file=sys.stderr)
        screen = screen_benchmarks(args, programs)
        print("Start-up at 200 % (3840 x 2160, Xft.dpi 192) ...", file=sys.stderr)
        screen2 = start_benchmarks_at_two(args, programs)
        screen["failures"] += screen2["failures"]
        print("Cold start-up (page cache emptied before each start) ...", file=sys.stderr)
        cold = cold_start_benchmarks(args, programs)
        screen["failures"] += cold["failures"]
    if not args.skip_micro:
        print("Microbenchmarks (offscreen) ...", file=sys.stderr)
        micro = micro_benchmarks(args)
        micro.update(micro_benchmarks(args, scale=2))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump({"screen": screen, "screen2": screen2, "cold": cold, "micro": micro}, out,
                      indent=1)

    table, note = render(build_rows(screen, micro, screen2, cold), args, screen)
    print()
    print(table)
    print()
    print(note, f"({time.monotonic() - began:.0f} s)")
    if args.readme:
        write_readme(table, note, time.strftime("%Y-%m-%d"))
        print("README.md: Benchmarks section written.")


if __name__ == "__main__":
    main()
