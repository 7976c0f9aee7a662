#!/usr/bin/env python3
"""What a user waits for: whole runs of the built program against FreeType alone.

Each case runs as a process of its own, started as a shell starts it, and is
timed from before the start to after the exit: wall time, user and system time,
minor page faults and peak resident memory. The cases of a round alternate
(FreeType alone, two FreeType processes side by side, two one-job cellfont
processes side by side on every other font each, then cellfont with one job,
then with two, for each folder),
the first round warms the caches and is not counted, and each figure is the
median over the rounds; each ratio is also given round by round (the median and
range of the ratios of runs of the same round), which the machine's drifting
load moves less. The baseline is bench/freetype_alone, which renders the
same glyphs (codes 32 to 176, sizes 12 to 18) of the same fonts. The empty
folder is also judged against bench/startup_baseline, a C++ program linking
FreeType and the shared C++ runtime that returns at once: an empty run is to
take at most 1.2 times its CPU time.

  bench/process_bench.py build/release/cellfont build/test/bench [--rounds 7] [--only speed]
      [--only twice]
      [--mode 8x8] [--previous OTHER/cellfont]

where --previous names another build of the program (an earlier commit's, built the
same way), timed in the same rounds with one and two jobs and set against this one.
      [--mode 8x8] [--mode mono] [--mode mono-native]

Each --mode adds, for each folder, a run of another geometry or render mode
with one job, beside FreeType alone rendering what it renders (the same sizes,
hinting and rasteriser), in the same rounds: its ratio to that FreeType run
and to the default run with one job.

where build/release/cellfont is the program as run.sh builds it (what users run)
and build/test/bench holds freetype_alone, startup_baseline and run_measured.

Folders:
  empty  no font: the program's start-up
  speed  the fonts of fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation,
         fonts-misaki, fonts-proggy and fonts-terminus (those of bench/batch_bench)
  many   every .ttf under /usr/share/fonts, at least 1,500: add fonts-noto-core,
         fonts-noto-extra and fonts-noto-ui-core to the packages above
  twice  the speed fonts listed twice: what two jobs give once each has the memory
         of its own that its first fonts make it take, which few fonts cannot hide
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SPEED_FOLDERS = ["dejavu", "liberation", "misaki", "proggy", "terminus"]
FONT_ROOT = "/usr/share/fonts"
MINIMUM_SPEED_FONTS = 40
MINIMUM_MANY_FONTS = 1500
# An empty run's CPU time against the start-up baseline's, at most.
STARTUP_TARGET = 1.2
# Other geometries and render modes: cellfont's options, and freetype_alone's
# for the same glyphs rendered as its atlas takes them.
MODES = {
    "8x8": (["--cell", "8x8"], ["--sizes", "6-9"]),
    "mono": (["--render", "mono"], ["--mono"]),
    "mono-native": (["--render", "mono", "--hinting", "native"], ["--mono", "--hinting", "native"]),
}


# The cases run as several processes side by side, timed by wall time alone.
SIDE_BY_SIDE = ("freetype x2", "-j 1 halves")


def font_files(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names if n.lower().endswith(".ttf")]
    return sorted(found)


def fill(folder, fonts):
    """The folder gets every font under a name of its own, linked where it can be."""
    os.makedirs(folder)
    for i, font in enumerate(fonts):
        target = os.path.join(folder, "%04d-%s" % (i, os.path.basename(font)))
        try:
            os.link(font, target)
        except OSError:
            shutil.copyfile(font, target)


class Run:
    def __init__(self, fields):
        self.wall, self.user, self.system = (float(x) for x in fields[:3])
        self.faults = int(fields[3])
        self.peak_mb = int(fields[4]) / 1024


def run_timed(launcher, argv):
    """One whole process, timed by the small launcher (see bench/run_measured.cpp)."""
    fields = subprocess.run([launcher] + argv, check=True, capture_output=True,
                            text=True).stdout.split()
    if fields[5] != "0":
        sys.exit("process_bench: %s exited with %s" % (" ".join(argv), fields[5]))
    return Run(fields)


class PairRun:
    def __init__(self, wall):
        self.wall = wall


def run_side_by_side(argvs):
    """Processes started together, timed until all exit: with independent work
    for each, what this machine's cores give when nothing at all is shared."""
    start = time.monotonic()
    processes = [subprocess.Popen(argv, stdout=subprocess.DEVNULL) for argv in argvs]
    if any(p.wait() != 0 for p in processes):
        sys.exit("process_bench: %s failed side by side" % " ".join(argvs[0]))
    return PairRun(time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("cellfont")
    parser.add_argument("bench_folder",
                        help="the folder of freetype_alone, startup_baseline and run_measured")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--only", choices=["empty", "speed", "many", "twice"], action="append",
                        help="run only these folders (repeatable)")
    parser.add_argument("--mode", choices=sorted(MODES), action="append", default=[],
                        help="also time this geometry or render mode (repeatable)")
    parser.add_argument("--previous", help="another build of cellfont to set this one against")
    args = parser.parse_args()
    cellfont = os.path.realpath(args.cellfont)
    freetype = os.path.realpath(os.path.join(args.bench_folder, "freetype_alone"))
    launcher = os.path.realpath(os.path.join(args.bench_folder, "run_measured"))
    baseline = os.path.realpath(os.path.join(args.bench_folder, "startup_baseline"))

    speed = font_files(FONT_ROOT + "/truetype")
    speed = [f for f in speed if f.split("/")[-2] in SPEED_FOLDERS]
    many = font_files(FONT_ROOT)
    sets = {"empty": [], "speed": speed, "many": many, "twice": speed + speed}
    chosen = args.only or list(sets)
    # Only the folders that run need their fonts.
    if ((("speed" in chosen or "twice" in chosen) and len(speed) < MINIMUM_SPEED_FONTS) or
            ("many" in chosen and len(many) < MINIMUM_MANY_FONTS)):
        sys.exit("process_bench: %d speed fonts and %d in all; run scripts/install-deps.sh and "
                 "install fonts-noto-core fonts-noto-extra fonts-noto-ui-core" %
                 (len(speed), len(many)))

    work = tempfile.mkdtemp(prefix="process-bench-")
    try:
        cases = []  # (folder set, label, argv maker)
        for name in chosen:
            fonts = os.path.join(work, name)
            fill(fonts, sets[name])
            # Every other font, for two one-job processes side by side: the most
            # two jobs could give with nothing shared, not even the process.
            halves = [fonts + "-half%d" % i for i in range(2)]
            for i, half in enumerate(halves):
                fill(half, sets[name][i::2])
            if name == "empty":  # what starting any process costs on this machine
                cases.append((name, "true", lambda out: ["/bin/true"]))
                cases.append((name, "baseline", lambda out: [baseline]))
            cases.append((name, "freetype", lambda out, f=fonts: [freetype, f]))
            if name != "empty":
                cases.append((name, "freetype x2", lambda out, f=fonts: [[freetype, f]] * 2))
                cases.append((name, "-j 1 halves", lambda out, h=halves: [
                    [cellfont, "--fonts", f, "--output", os.path.join(out, str(i)), "--headless",
                     "-j", "1"] for i, f in enumerate(h)]))
            programs = [("", cellfont)]
            if args.previous:
                programs.append(("previous ", os.path.realpath(args.previous)))
            for prefix, program in programs:
                for jobs in (1, 2):
                    cases.append((name, "%s-j %d" % (prefix, jobs),
                                  lambda out, f=fonts, j=jobs, p=program: [
                                      p, "--fonts", f, "--output", out, "--headless", "-j", str(j)]))
            if name == "empty":
                continue
            for mode in args.mode:
                options, freetype_options = MODES[mode]
                cases.append((name, "freetype " + mode,
                              lambda out, f=fonts, o=freetype_options: [freetype, f] + o))
                cases.append((name, "-j 1 " + mode, lambda out, f=fonts, o=options: [
                    cellfont, "--fonts", f, "--output", out, "--headless", "-j", "1"] + o))
        runs = {(name, label): [] for name, label, _ in cases}
        for round_number in range(args.rounds + 1):
            for name, label, argv in cases:
                out = os.path.join(work, "out")
                os.mkdir(out)
                if label in SIDE_BY_SIDE:
                    run = run_side_by_side(argv(out))
                else:
                    run = run_timed(launcher, argv(out))
                shutil.rmtree(out)
                if round_number > 0:  # the first round only warms the caches
                    runs[(name, label)].append(run)
        report(chosen, sets, runs, args.rounds, args.mode)
    finally:
        shutil.rmtree(work)


def median(runs, field):
    return statistics.median(getattr(run, field) for run in runs)


def paired(runs, baseline, field="wall", factor=1):
    """The ratio of each round's run to the baseline's run of the same round:
    its median and its range. Runs of one round follow each other, so each
    ratio sees the machine's load of its moment, which drifts between rounds."""
    ratios = sorted(getattr(r, field) / (factor * max(getattr(b, field), 1e-9))
                    for r, b in zip(runs, baseline))
    return "%.2f x (rounds %.2f-%.2f)" % (statistics.median(ratios), ratios[0], ratios[-1])


def cpu(runs):
    """The median CPU time, user and system, of the runs."""
    return median(runs, "user") + median(runs, "system")


def paired_cpu(runs, baseline):
    """As paired(), for the CPU time (user and system) of each run."""
    ratios = sorted((r.user + r.system) / max(b.user + b.system, 1e-9)
                    for r, b in zip(runs, baseline))
    return "%.2f x (rounds %.2f-%.2f)" % (statistics.median(ratios), ratios[0], ratios[-1])


def report(chosen, sets, runs, rounds, modes):
    print("medians of %d alternating rounds; load average before the last: %s" %
          (rounds, " ".join("%.2f" % x for x in os.getloadavg())))
    print("%-6s %-16s %9s %8s %8s %8s %8s" %
          ("folder", "program", "wall ms", "user ms", "sys ms", "faults", "peak MB"))
    for name in chosen:
        labels = ["true", "baseline", "freetype", "freetype x2", "-j 1", "-j 1 halves", "-j 2",
                  "previous -j 1", "previous -j 2"]
        for mode in modes:
            labels += ["freetype " + mode, "-j 1 " + mode]
        for label in labels:
            if (name, label) not in runs:
                continue
            r = runs[(name, label)]
            if label in SIDE_BY_SIDE:
                print("%-6s %-18s %7.1f   (two processes side by side)" %
                      (name, label, 1e3 * median(r, "wall")))
                continue
            print("%-6s %-16s %9.1f %8.1f %8.1f %8d %8.1f" %
                  (name, label, 1e3 * median(r, "wall"), 1e3 * median(r, "user"),
                   1e3 * median(r, "system"), median(r, "faults"), median(r, "peak_mb")))
    print()
    for name in chosen:
        ft, one, two = (runs[(name, label)] for label in ("freetype", "-j 1", "-j 2"))
        print("%s (%d fonts):" % (name, len(sets[name])))
        user = median(one, "user")
        # Under a millisecond the kernel's accounting says nothing of the split.
        split = "%.2f x" % (median(one, "system") / user) if user >= 1e-3 else "(too short to tell)"
        print("  -j 1 wall %.2f x FreeType alone (CPU %.2f x); system time %s user time; "
              "page faults %.2f x FreeType's" %
              (median(one, "wall") / median(ft, "wall"), cpu(one) / max(cpu(ft), 1e-9), split,
               median(one, "faults") / median(ft, "faults")))
        print("         round by round: %s" % paired(one, ft))
        print("  -j 2 wall %.2f x -j 1, %.2f x FreeType alone; CPU %.2f x -j 1's" %
              (median(two, "wall") / median(one, "wall"), median(two, "wall") / median(ft, "wall"),
               cpu(two) / max(cpu(one), 1e-9)))
        print("         round by round: %s" % paired(two, one))
        if (name, "freetype x2") in runs:
            pair = runs[(name, "freetype x2")]
            print("  two FreeType processes side by side: %.2f x the wall time of two in turn "
                  "(what two cores give here)" % (median(pair, "wall") / (2 * median(ft, "wall"))))
            print("         round by round: %s" % paired(pair, ft, factor=2))
        if (name, "-j 1 halves") in runs:
            halves = runs[(name, "-j 1 halves")]
            print("  two -j 1 processes side by side, each on every other font: %.2f x -j 1 "
                  "(the most two jobs could give here with nothing shared); -j 2 %.2f x that" %
                  (median(halves, "wall") / median(one, "wall"),
                   median(two, "wall") / median(halves, "wall")))
            print("         round by round: %s -j 1; -j 2 %s of it" %
                  (paired(halves, one), paired(two, halves)))
        for jobs in ("-j 1", "-j 2"):
            if (name, "previous " + jobs) not in runs:
                continue
            previous, run = runs[(name, "previous " + jobs)], runs[(name, jobs)]
            print("  %s against the previous program's: wall %.2f x, CPU %.2f x, page faults "
                  "%.2f x" % (jobs, median(run, "wall") / median(previous, "wall"),
                              cpu(run) / max(cpu(previous), 1e-9),
                              median(run, "faults") / max(median(previous, "faults"), 1)))
            print("         round by round: %s, CPU %s" %
                  (paired(run, previous), paired_cpu(run, previous)))
        for mode in modes:
            if (name, "-j 1 " + mode) not in runs:
                continue
            alone, run = runs[(name, "freetype " + mode)], runs[(name, "-j 1 " + mode)]
            print("  %s, -j 1: wall %.2f x FreeType alone rendering the same (CPU %.2f x), "
                  "%.2f x the default's -j 1 (CPU %.2f x)" %
                  (mode, median(run, "wall") / median(alone, "wall"),
                   cpu(run) / max(cpu(alone), 1e-9), median(run, "wall") / median(one, "wall"),
                   cpu(run) / max(cpu(one), 1e-9)))
            print("         round by round: %s FreeType's, CPU %s; %s the default's, CPU %s" %
                  (paired(run, alone), paired_cpu(run, alone), paired(run, one),
                   paired_cpu(run, one)))
    if "empty" in chosen:
        start = 1e3 * median(runs[("empty", "-j 1")], "wall")
        floor = 1e3 * median(runs[("empty", "true")], "wall")
        print("empty folder, -j 1: %.1f ms wall; /bin/true %.1f ms, FreeType alone %.1f ms: "
              "%.1f ms beyond starting a process" %
              (start, floor, 1e3 * median(runs[("empty", "freetype")], "wall"), start - floor))
        one, base = runs[("empty", "-j 1")], runs[("empty", "baseline")]
        cpu_ratio = cpu(one) / max(cpu(base), 1e-9)
        print("empty folder, -j 1: CPU %.2f x the start-up baseline's (%.2f ms against %.2f; "
              "target at most %.1f x: %s), wall %.2f x" %
              (cpu_ratio, 1e3 * cpu(one), 1e3 * cpu(base), STARTUP_TARGET,
               "met" if cpu_ratio <= STARTUP_TARGET else "NOT MET",
               median(one, "wall") / median(base, "wall")))
        print("         round by round: CPU %s" % paired_cpu(one, base))


if __name__ == "__main__":
    main()
