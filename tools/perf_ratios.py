#!/usr/bin/python3
"""Runs every side-by-side benchmark of the tree beside its anchor and prints
one table of ratios (ours / anchor, below 1 is faster than the anchor).

Each round runs every pair once, ours and the anchor interleaved, each in a
process of its own (FFTW keeps its planner state per process); a ratio is the
median of our times over the median of the anchor's times across the rounds.
The machine may be shared: read ratios, not absolute times.

Usage: tools/perf_ratios.py [--rounds N] [--only WORD] [build folder]
(after a full build; the Fourier layer's wisdom goes to a fresh temporary
folder, kept across the rounds of one run, like a user's cache folder)."""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def bench_rows(binary, pattern, env=None):
    """{benchmark name: its row of Google Benchmark's JSON report} of one run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([binary, "--benchmark_filter=" + pattern, "--benchmark_out=" + report.name,
                        "--benchmark_out_format=json"], check=True, capture_output=True, text=True, env=env)
        with open(report.name) as f:
            return {row["name"]: row for row in json.load(f)["benchmarks"]}


def seconds_of(row, field="real_time"):
    return row[field] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]


def bench_times(binary, pattern, env=None, field="real_time"):
    """{benchmark name: seconds per iteration} of one run."""
    return {name: seconds_of(row, field) for name, row in bench_rows(binary, pattern, env).items()}


class Table:
    """Times per row, ours and anchor, over the rounds."""

    def __init__(self):
        self.rows = {}  # label -> {"ours": [...], "anchor": [...], "target": str, "note": [...]}

    def add(self, label, ours, anchor, target, note=None, unit=None):
        row = self.rows.setdefault(label, {"ours": [], "anchor": [], "target": target, "note": [],
                                           "unit": unit or seconds})
        row["ours"].append(ours)
        row["anchor"].append(anchor)
        if note is not None:
            row["note"].append(note)

    def print(self):
        print("%-44s %12s %12s %8s  %-8s %s" % ("case", "ours", "anchor", "ratio", "target", "note"))
        for label, row in self.rows.items():
            ours = statistics.median(row["ours"])
            anchor = statistics.median(row["anchor"])
            note = ""
            if row["note"]:
                note = "%.0f redraws/s" % statistics.median(row["note"])
            unit = row["unit"]
            print("%-44s %12s %12s %8.2f  %-8s %s" % (label, unit(ours), unit(anchor), ours / anchor,
                                                      row["target"], note))


def seconds(s):
    if s >= 1:
        return "%.2f s" % s
    if s >= 1e-3:
        return "%.2f ms" % (s * 1e3)
    return "%.1f us" % (s * 1e6)


def fourier(build, table, wisdom):
    binary = os.path.join(build, "platform", "ipp", "bench", "ipp_fourier_bench")
    layer = bench_times(binary, "^layer/", env=dict(os.environ, TAVIK_FFTW_WISDOM_DIR=wisdom))
    anchor = bench_times(binary, "^fftw/",
                         env=dict(os.environ, TAVIK_BENCH_FFTW_WISDOM=os.path.join(wisdom, "anchor-")))
    for name, t in layer.items():
        _, precision, n = name.split("/")
        table.add("Fourier layer %s %s / FFTW measured" % (precision, n), t, anchor["fftw/%s/%s" % (precision, n)],
                  "<= 1.05")


def radix2(build, table, wisdom):
    binary = os.path.join(build, "conditioning", "radix2", "bench", "radix2_bench")
    ours = bench_times(binary, "^radix2")
    anchor = bench_times(binary, "^fftw/",
                         env=dict(os.environ, TAVIK_BENCH_FFTW_WISDOM=os.path.join(wisdom, "radix2-")))
    for name, t in ours.items():
        kind, n = name.split("/")
        target = "<= 2" if int(n) <= 4096 else "<= 4"
        table.add("%s %s / FFTW measured" % (kind, n), t, anchor["fftw/" + n], target)


def welch_seconds():
    import numpy
    import scipy.signal
    i = numpy.arange(4096 * 256)
    x = (numpy.sin(0.003 * i) + 1j * numpy.cos(0.0003 * (i + 3))).astype(numpy.complex64)
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        scipy.signal.welch(x, window="blackmanharris", nperseg=4096, noverlap=0, return_onesided=False)
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def spectra(build, table, wisdom):
    binary = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_spectrum_bench")
    ours = bench_times(binary, "SpectrumOfRecord")["BM_SpectrumOfRecord"]
    anchor = float(subprocess.run(["/usr/bin/python3", __file__, "--welch"], check=True, capture_output=True,
                                  text=True).stdout)
    table.add("256 x 4096 spectra in dB / scipy welch", ours, anchor, "<= 0.5")


def spectrogram(build, table, wisdom):
    binary = os.path.join(build, "app", "graphs", "bench", "graph_draw_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    rows = bench_rows(binary, "spectrogram redraw", env=env)
    ours, plain = rows["spectrogram redraw 2048x512/ours"], rows["spectrogram redraw 2048x512/plain"]
    table.add("spectrogram redraw 2048x512 / plain pass", seconds_of(ours), seconds_of(plain), "<= 1.2",
              ours["redraws/s"])


def demodulation(build, table, wisdom):
    binary = os.path.join(build, "fsp", "framework", "demod_engine", "bench", "demod_bench")
    times = bench_times(binary, "Qpsk4096$", field="cpu_time")
    table.add("demodulation 4096 QPSK / liquid-dsp (CPU)", times["BM_AnalyzeQpsk4096"],
              times["BM_LiquidSymsyncModemQpsk4096"], "<= 20")


def timed_run(argv, env):
    """Wall time and peak resident memory (KiB) of one program run."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return time.perf_counter() - t0, usage.ru_maxrss, proc.returncode


def startup(build, table, wisdom):
    program = os.path.join(build, "stage", "bin", "mzr400adbg")
    anchor = os.path.join(build, "app", "shell", "program", "bench", "first_paint_anchor")
    with tempfile.TemporaryDirectory() as work:
        drives = os.path.join(work, "drives")
        subprocess.run([os.path.join(ROOT, "tools", "seed-drives.sh"), drives], check=True,
                       stdout=subprocess.DEVNULL)
        times_file = os.path.join(work, "times.json")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVIK_PCI_BACKEND="simulated", TAVIK_DRIVES=drives,
                   TAVIK_COM_PORTS="", TAVIK_OBJECT_PREFIX="perf_ratios_%d_" % os.getpid(),
                   TAVIK_FIRST_SCREEN_STARTUP="1", TAVIK_FIRST_SCREEN_TIMES=times_file,
                   TAVIK_FFTW_WISDOM_DIR=wisdom)
        launched = time.time()
        ours, ours_rss, code = timed_run([program], env)
        if code not in (0, -signal.SIGTERM, 128 + signal.SIGTERM):
            raise RuntimeError("mzr400adbg ended with %d" % code)
        with open(times_file) as f:
            times = json.load(f)
        base, base_rss, code = timed_run([anchor], dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if code != 0:
            raise RuntimeError("first_paint_anchor ended with %d" % code)
    table.add("start-up to first screen / bare first paint", ours, base, "<= 2")
    # Its parts: the program's own start (libraries, Qt, interpreter and
    # NumPy, windows, modules) to the scripts' StartUp(); StartUp() (the
    # driver's load, the views built); the first cycle (a run, its frame
    # drawn), each beside the whole bare first paint.
    table.add("  to StartUp(): shell, Python, forms / bare", times["startup"] - launched, base, "-")
    table.add("  StartUp(): driver load, views / bare", times["built"] - times["startup"], base, "-")
    table.add("  to first cycle: run, draw / bare", times["first_cycle"] - times["built"], base, "-")
    table.add("start-up peak memory / bare first paint", ours_rss, base_rss, "-",
              unit=lambda kib: "%.0f MiB" % (kib / 1024))


CASES = [fourier, radix2, spectra, spectrogram, demodulation, startup]


def main():
    if "--welch" in sys.argv:
        print(welch_seconds())
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="", help="run only the cases whose name contains this")
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    table = Table()
    with tempfile.TemporaryDirectory() as wisdom:
        for r in range(args.rounds):
            for case in CASES:
                if args.only in case.__name__:
                    began = time.perf_counter()
                    case(args.build, table, wisdom)
                    print("round %d %-14s %.1f s" % (r + 1, case.__name__, time.perf_counter() - began),
                          file=sys.stderr, flush=True)
    table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
