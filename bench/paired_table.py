#!/usr/bin/env python3
"""The whole speed table in one run: every growth benchmark at its three sizes,
printed as one Markdown table per area with the anchor beside each figure.

    bench/paired_table.py BUILD [BEFORE] [--rounds N] [--window-rounds N]
                          [--open-runs N] [--areas a,b,...] [--quick]

BUILD is a Release build folder configured with -DQM_BENCH=ON (nothing is
built here). With a second folder BEFORE, every benchmark runs for both
builds one after the other, the order swapped each round, so that both meet
the same machine; each table then shows the two side by side and the change.

Areas, in the order they run, with their anchors:
  reverse     bench_reverse_growth cpp, java and nested at 1k, 5k, 20k
              classes against ctags over the same files (ratio; growth
              exponent between sizes, wall and processor time)
  open        bench_open_process: a headless open of 2k, 5k, 20k classes
              in 100 diagrams and in one, against dd of the same file
  window      bench_window at 2k, 20k, 50k classes on Xvfb: each action's
              key-to-screen time and processor time, and the open to a shown
              window, beside the headless open and dd of the same project
  generators  bench_cpp_headers, bench_java_classes, bench_html_pages at
              5k, 20k, 50k classes against a plain writer of the same bytes
  images      bench_html_images (the HTML pages with a PNG per diagram) at
              2k, 5k, 10k against the same plain writer, under the
              settings' default image limits and with the limits lifted

Rounds: --rounds N runs each benchmark N times per build (default 1) and
shows medians; the window's actions repeat --window-rounds times inside one
run (QM_BENCH_ROUNDS, default 3) and the headless open --open-runs times
(default 10). Every figure is the benchmark's own; the growth exponent
(log of the time ratio over log of the size ratio: 1 is linear) is computed
here from the medians. The load average is printed before and after each
benchmark.

Cost on an 8-core machine shared with other work, both builds, one round:
about 20 minutes, most of it the window (its quiet time of 2 s after every
action) and the images of the build before a parallel image writer. --quick
runs every area at small sizes (a minute or two), to try the script;
--areas picks some of the areas. Each run's raw output is kept in a folder
printed at the end.
"""

import argparse
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = {
    "reverse": [1000, 5000, 20000],
    "window": [2000, 20000, 50000],
    "generators": [5000, 20000, 50000],
    "images": [2000, 5000, 10000],
}
QUICK_SIZES = {
    "reverse": [100, 200, 400],
    "window": [100, 200, 400],
    "generators": [100, 200, 400],
    "images": [50, 100, 200],
}
AREAS = ["reverse", "open", "window", "generators", "images"]
GENERATORS = [("C++ headers", "bench/scripting/bench_cpp_headers"),
              ("Java classes", "bench/scripting/bench_java_classes"),
              ("HTML pages", "bench/scripting/bench_html_pages")]
REVERSE_SOURCES = [("cpp", "C++"), ("java", "Java"), ("nested", "Java, nested bases")]


def load():
    return "%.2f %.2f %.2f" % os.getloadavg()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def growth(sizes, times):
    """The growth exponent from each size to the next; None where unknown."""
    out = [None]
    for i in range(1, len(sizes)):
        a, b = times[i - 1], times[i]
        if a and b and a > 0 and b > 0 and sizes[i] != sizes[i - 1]:
            out.append(math.log(b / a) / math.log(sizes[i] / sizes[i - 1]))
        else:
            out.append(None)
    return out


def fmt(value, digits=2, suffix=""):
    if value is None:
        return "-"
    return ("%." + str(digits) + "f%s") % (value, suffix)


def change(before, after):
    if before is None or after is None or before <= 0:
        return "-"
    return "%+.0f%%" % ((after / before - 1) * 100)


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    for row in rows:
        lines.append("| " + " | ".join(str(c) for c in row) + " |")
    return "\n".join(lines)


class Runner:
    """Runs the benchmarks of one or two builds, alternately, keeping each
    output in the log folder."""

    def __init__(self, builds, rounds, logs, env):
        self.builds = builds  # [("after", path)] or [("before", p), ("after", p)]
        self.rounds = rounds
        self.logs = logs
        self.env = env
        self.count = 0

    def run(self, tag, args_of, env=None, rounds=None):
        """Runs args_of(build folder) for every build and round; returns
        {label: [stdout of each round]}."""
        outputs = {label: [] for label, _ in self.builds}
        for r in range(rounds or self.rounds):
            order = self.builds if r % 2 == 0 else list(reversed(self.builds))
            for label, folder in order:
                args = args_of(folder)
                self.count += 1
                name = os.path.join(self.logs, "%02d-%s-%s-%d.txt" % (self.count, tag, label, r))
                started = time.monotonic()
                print("  running %s (%s, round %d), load %s" % (tag, label, r + 1, load()),
                      file=sys.stderr, flush=True)
                proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True, env=dict(self.env, **(env or {})))
                seconds = time.monotonic() - started
                with open(name, "w") as log:
                    log.write("$ %s\n%s\nexit %d after %.1f s, load %s\n" %
                              (" ".join(args), proc.stdout, proc.returncode, seconds, load()))
                print("    %.1f s, exit %d" % (seconds, proc.returncode), file=sys.stderr,
                      flush=True)
                if proc.returncode != 0:
                    print("    failed, see %s" % name, file=sys.stderr, flush=True)
                outputs[label].append(proc.stdout)
        return outputs

    def labels(self):
        return [label for label, _ in self.builds]


def matches(pattern, text):
    """The matches of pattern, one for each line of text it matches."""
    return (m for m in map(pattern.match, text.splitlines()) if m)


# --- reverse engineering ---------------------------------------------------

REVERSE_ROW = re.compile(r"^\s*(\d+)\s+(\d+)\s+([\d.]+)\s+(\S+)\s+(-?[\d.]+)\s+(\S+)\s+([\d.]+)"
                         r"\s+(\S+)\s+([\d.]+)\s+(\S+)\s*$")


def parse_reverse(text):
    """{classes: (seconds, ctags seconds, cpu, ctags cpu)}"""
    rows = {}
    for m in matches(REVERSE_ROW, text):
        ctags = float(m.group(5))
        rows[int(m.group(1))] = (float(m.group(3)), ctags if ctags > 0 else None,
                                 float(m.group(7)), float(m.group(9)) if ctags > 0 else None)
    return rows


def reverse_area(runner, sizes):
    out = ["## Reverse engineering against ctags", ""]
    labels = runner.labels()
    for mode, title in REVERSE_SOURCES:
        outputs = runner.run("reverse-" + mode, lambda b: [
            os.path.join(b, "bench/reverse/bench_reverse_growth"), mode] + [str(s) for s in sizes])
        header = ["classes", "ctags s"]
        for label in labels:
            header += [label + " s", "x ctags", "growth", label + " cpu s", "cpu x ctags",
                       "cpu growth"]
        if len(labels) == 2:
            header += ["change", "cpu change"]
        rows = [[s] for s in sizes]
        anchors = []
        results = {}
        for label in labels:
            parsed = [parse_reverse(t) for t in outputs[label]]
            secs = [median(p.get(s, (None,) * 4)[0] for p in parsed) for s in sizes]
            cpus = [median(p.get(s, (None,) * 4)[2] for p in parsed) for s in sizes]
            ratios = [median(p[s][0] / p[s][1] for p in parsed if s in p and p[s][1])
                      for s in sizes]
            cpu_ratios = [median(p[s][2] / p[s][3] for p in parsed if s in p and p[s][3])
                          for s in sizes]
            anchors.append([[p[s][1] for p in parsed if s in p] for s in sizes])
            results[label] = (secs, ratios, growth(sizes, secs), cpus, cpu_ratios,
                              growth(sizes, cpus))
        for i, s in enumerate(sizes):
            rows[i].append(fmt(median(sum((a[i] for a in anchors), [])), 3))
            for label in labels:
                secs, ratios, grow, cpus, cpu_ratios, cpu_grow = results[label]
                rows[i] += [fmt(secs[i], 3), fmt(ratios[i], 2, "x"), fmt(grow[i]),
                            fmt(cpus[i], 3), fmt(cpu_ratios[i], 2, "x"), fmt(cpu_grow[i])]
            if len(labels) == 2:
                rows[i] += [change(results[labels[0]][0][i], results[labels[1]][0][i]),
                            change(results[labels[0]][3][i], results[labels[1]][3][i])]
        out += ["### " + title, "", table(header, rows), ""]
    out.append("Goal: within 3x ctags at every size, growth at most 1.1.")
    return "\n".join(out)


# --- the headless open -----------------------------------------------------

OPEN_ROW = re.compile(r"^\s*(\d+)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+\|\s+(-?[\d.]+)\s+(-?[\d.]+)"
                      r"\s+(-?[\d.]+)\s+\|")
STARTUP = re.compile(r"start-up and exit only: (-?[\d.]+) ms")


def parse_open(text):
    """{(classes, diagrams): (MB, dd ms, best, median, max)}, start-up ms"""
    rows = {(int(m.group(1)), int(m.group(2))): tuple(float(m.group(i)) for i in range(3, 8))
            for m in matches(OPEN_ROW, text)}
    m = STARTUP.search(text)
    return rows, float(m.group(1)) if m else None


def open_area(runner, runs):
    outputs = runner.run("open", lambda b: [
        os.path.join(b, "bench/document/bench_open_process"), os.path.join(b, "shell/quillmark"),
        str(runs)])
    labels = runner.labels()
    parsed = {label: [parse_open(t) for t in outputs[label]] for label in labels}
    keys = sorted({k for label in labels for rows, _ in parsed[label] for k in rows},
                  key=lambda k: (-k[1], k[0]))
    header = ["classes", "diagrams", "MB", "dd ms"]
    for label in labels:
        header += [label + " median ms", "best ms", "slowest ms", "x dd"]
    if len(labels) == 2:
        header.append("change")
    rows = []
    medians = {}
    for key in keys:
        row = [key[0], key[1]]
        all_rows = [rows_[key] for label in labels for rows_, _ in parsed[label] if key in rows_]
        dd = median(r[1] for r in all_rows)
        row += [fmt(median(r[0] for r in all_rows), 1), fmt(dd, 1)]
        for label in labels:
            mine = [rows_[key] for rows_, _ in parsed[label] if key in rows_]
            med = median(r[3] for r in mine)
            medians[(label, key)] = med
            row += [fmt(med, 1), fmt(median(r[2] for r in mine), 1),
                    fmt(median(r[4] for r in mine), 1),
                    fmt(med / dd if med and dd else None, 0, "x")]
        if len(labels) == 2:
            row.append(change(medians[(labels[0], key)], medians[(labels[1], key)]))
        rows.append(row)
    startup = ", ".join("%s %s ms" % (label, fmt(median(s for _, s in parsed[label]), 1))
                        for label in labels)
    text = "\n".join(["## Open, headless (`quillmark <project> -batch -exit`) against dd", "",
                      table(header, rows), "",
                      "The program's start-up and exit alone: " + startup + ".",
                      "Goal: 20,000 classes under 0.5 s in every run."])
    headless = {label: {k: v for (l, k), v in medians.items() if l == label} for label in labels}
    dd = {key: median(rows_[key][1] for label in labels for rows_, _ in parsed[label]
                      if key in rows_) for key in keys}
    return text, headless, dd


# --- the window ------------------------------------------------------------

WINDOW_ROW = re.compile(r"^\s*(\d+)  (\S.{15}) +(-?[\d.]+) +(\S+) +(\S+) +(\S+)")


def parse_window(text):
    """{(classes, action): (best, median, cpu best, cpu median)}"""
    rows = {}
    for m in matches(WINDOW_ROW, text):
        if m.group(2).startswith("load average"):
            continue
        def num(s):
            try:
                return float(s)
            except ValueError:
                return None
        rows[(int(m.group(1)), m.group(2).strip())] = (num(m.group(3)), num(m.group(4)),
                                                       num(m.group(5)), num(m.group(6)))
    return rows


def window_area(runner, sizes, rounds, headless, dd):
    outputs = runner.run("window", lambda b: [
        os.path.join(b, "bench/editor/bench_window"), os.path.join(b, "shell/quillmark")] +
        [str(s) for s in sizes], env={"QM_BENCH_ROUNDS": str(rounds)})
    labels = runner.labels()
    parsed = {label: [parse_window(t) for t in outputs[label]] for label in labels}
    actions = []
    for label in labels:
        for rows in parsed[label]:
            for (_, action) in rows:
                if action not in actions and not action.startswith("Open"):
                    actions.append(action)
    header = ["classes", "action"]
    for label in labels:
        header += [label + " ms (median)", "best ms", "cpu ms (median)"]
    if len(labels) == 2:
        header.append("change")
    rows = []
    for s in sizes:
        for action in actions:
            row = [s, action]
            meds = []
            for label in labels:
                mine = [r[(s, action)] for r in parsed[label] if (s, action) in r]
                med = median(m[1] for m in mine)
                meds.append(med)
                row += [fmt(med, 1), fmt(median(m[0] for m in mine), 1),
                        fmt(median(m[3] for m in mine), 0)]
            if len(labels) == 2:
                row.append(change(meds[0], meds[1]))
            rows.append(row)
    out = ["## Window actions, key press to the last change of the screen (Xvfb)", "",
           "Each figure is the median of %d rounds in one run of the program." % rounds, "",
           table(header, rows), "", "Goal: every action within 100 ms at 20,000 classes.", "",
           "## Open to a shown window (one diagram of every class)", ""]
    header = ["classes", "dd ms"]
    for label in labels:
        header += [label + " window ms", "cpu ms", "no splash ms", "headless ms", "x headless",
                   "x dd"]
    rows = []
    for s in sizes:
        d = dd.get((s, 1))
        row = [s, fmt(d, 1)]
        for label in labels:
            shown = median(r[(s, "Open to window")][0] for r in parsed[label]
                           if (s, "Open to window") in r)
            cpu = median(r[(s, "Open to window")][2] for r in parsed[label]
                         if (s, "Open to window") in r)
            nosplash = median(r[(s, "Open, no splash")][0] for r in parsed[label]
                              if (s, "Open, no splash") in r)
            plain = headless.get(label, {}).get((s, 1))
            row += [fmt(shown, 1), fmt(cpu, 0), fmt(nosplash, 1), fmt(plain, 1),
                    fmt(shown / plain if shown and plain else None, 2, "x"),
                    fmt(shown / d if shown and d else None, 0, "x")]
        rows.append(row)
    out += [table(header, rows), "",
            "The headless open and dd are bench_open_process's (same project shape); the "
            "open to window leaves out the splash screen's own rectangle, \"no splash\" is "
            "the time to the screen's last change once the splash has gone. Goal: the shown "
            "window within twice a plain read of the file."]
    return "\n".join(out)


# --- generators ------------------------------------------------------------

GEN_ROW = re.compile(r"^\s*(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)x\s+"
                     r"([\d.]+)x\s+(\S+)\s+(\S+)\s+([\d.]+)\s*$")


def parse_gen(text):
    """{classes: (gen ms, gen cpu, plain ms, plain cpu, peak MB)}"""
    return {int(m.group(1)): tuple(float(m.group(i)) for i in (2, 3, 4, 5, 10))
            for m in matches(GEN_ROW, text)}


def generator_table(runner, title, binary, sizes, env=None):
    outputs = runner.run(os.path.basename(binary), lambda b: [os.path.join(b, binary)] +
                         [str(s) for s in sizes], env=env)
    labels = runner.labels()
    header = ["classes", "plain ms"]
    for label in labels:
        header += [label + " ms", "x plain", "growth", "cpu ms", "cpu x plain", "cpu growth",
                   "peak MB"]
    if len(labels) == 2:
        header += ["change", "cpu change"]
    results = {}
    plains = []
    for label in labels:
        parsed = [parse_gen(t) for t in outputs[label]]
        wall = [median(p[s][0] for p in parsed if s in p) for s in sizes]
        cpu = [median(p[s][1] for p in parsed if s in p) for s in sizes]
        ratio = [median(p[s][0] / p[s][2] for p in parsed if s in p and p[s][2] > 0)
                 for s in sizes]
        cpu_ratio = [median(p[s][1] / p[s][3] for p in parsed if s in p and p[s][3] > 0)
                     for s in sizes]
        peak = [median(p[s][4] for p in parsed if s in p) for s in sizes]
        plains.append([[p[s][2] for p in parsed if s in p] for s in sizes])
        results[label] = (wall, ratio, growth(sizes, wall), cpu, cpu_ratio, growth(sizes, cpu),
                          peak)
    rows = []
    for i, s in enumerate(sizes):
        row = [s, fmt(median(sum((p[i] for p in plains), [])), 1)]
        for label in labels:
            wall, ratio, grow, cpu, cpu_ratio, cpu_grow, peak = results[label]
            row += [fmt(wall[i], 0), fmt(ratio[i], 1, "x"), fmt(grow[i]), fmt(cpu[i], 0),
                    fmt(cpu_ratio[i], 1, "x"), fmt(cpu_grow[i]), fmt(peak[i], 0)]
        if len(labels) == 2:
            row += [change(results[labels[0]][0][i], results[labels[1]][0][i]),
                    change(results[labels[0]][3][i], results[labels[1]][3][i])]
        rows.append(row)
    return "\n".join(["### " + title, "", table(header, rows), ""])


def generators_area(runner, sizes):
    out = ["## Generators against a plain writer of the same files", ""]
    for title, binary in GENERATORS:
        out.append(generator_table(runner, title, binary, sizes))
    out.append("The generator's first run into an empty folder; the plain writer writes the "
               "same bytes to the same number of files right after it.")
    return "\n".join(out)


def images_area(runner, sizes):
    binary = "bench/shell/bench_html_images"
    return "\n".join([
        "## HTML documentation with a PNG image of each diagram, against a plain writer", "",
        generator_table(runner, "Images under the settings' default limits (1000 x 1000 pixels)",
                        binary, sizes),
        generator_table(runner, "Images at full size (the limits lifted)", binary, sizes,
                        env={"QM_BENCH_IMAGE_LIMIT": "0"}),
        "The plain writer writes the same pages and images."])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="a Release build folder with the benchmarks")
    parser.add_argument("before", nargs="?", help="a second build folder to pair with")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--window-rounds", type=int, default=3)
    parser.add_argument("--open-runs", type=int, default=10)
    parser.add_argument("--areas", default=",".join(AREAS))
    parser.add_argument("--quick", action="store_true", help="small sizes, to try the script")
    args = parser.parse_args()

    areas = [a.strip() for a in args.areas.split(",") if a.strip()]
    for a in areas:
        if a not in AREAS:
            parser.error("unknown area %s (%s)" % (a, ", ".join(AREAS)))
    sizes = QUICK_SIZES if args.quick else SIZES
    builds = [("build", os.path.abspath(args.build))]
    if args.before:
        builds = [("before", os.path.abspath(args.before)), ("after", os.path.abspath(args.build))]
    for _, folder in builds:
        if not os.path.isfile(os.path.join(folder, "bench/reverse/bench_reverse_growth")):
            parser.error("%s: no benchmarks (configure with -DQM_BENCH=ON and build)" % folder)
    if args.quick:
        args.window_rounds = min(args.window_rounds, 1)
        args.open_runs = min(args.open_runs, 2)

    # Every benchmark works under a scratch folder of this run only, so that
    # another run on the machine cannot share its files.
    scratch = tempfile.mkdtemp(prefix="qm-table-")
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs)
    work = os.path.join(scratch, "tmp")
    os.makedirs(work)
    env = dict(os.environ, TMPDIR=work)
    runner = Runner(builds, max(1, args.rounds), logs, env)

    started = time.monotonic()
    start_load = load()
    sections = []
    headless, dd = {}, {}
    for area in areas:
        before = load()
        t0 = time.monotonic()
        if area == "reverse":
            text = reverse_area(runner, sizes["reverse"])
        elif area == "open":
            text, headless, dd = open_area(runner, args.open_runs)
        elif area == "window":
            text = window_area(runner, sizes["window"], args.window_rounds, headless, dd)
        elif area == "generators":
            text = generators_area(runner, sizes["generators"])
        else:
            text = images_area(runner, sizes["images"])
        text += "\n\nLoad average before: %s, after: %s; %.0f s.\n" % (before, load(),
                                                                       time.monotonic() - t0)
        sections.append(text)
        print(text, flush=True)

    print("---\n%s; %d benchmark runs in %.1f min; load average at the start %s, at the end "
          "%s; %d processors. Raw output: %s" %
          (", ".join("%s %s" % b for b in builds), runner.count,
           (time.monotonic() - started) / 60, start_load, load(), os.cpu_count(), logs))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
