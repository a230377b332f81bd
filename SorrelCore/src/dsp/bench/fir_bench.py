"""SFIRFilter and FIRFilter::Apply (101 taps, 1M real and 1M complex
samples) beside scipy.signal.lfilter on the same data, as ratios of times:
ours / lfilter, so below 1 ours is faster. Runs the Google Benchmark program
and times SciPy in this process, both single-threaded, in turns: each round
runs every case of both once, and each figure is the best of ROUNDS rounds.
Both sides count processor time (Google Benchmark's CPU time, the thread's
time in Python): on a machine shared with other work, wall times of the two
sides taken moments apart differ by more than the ratio itself.
Usage: /usr/bin/python3 fir_bench.py <build folder>"""
import json
import os
import subprocess
import sys
import time

import numpy
import scipy.signal

from bench_timing import best

TAPS = 101
SAMPLES = 1 << 20


ROUNDS = 5


def ours(build):
    """Seconds per call of each benchmark, from one run of the program."""
    program = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_fir_bench")
    result = subprocess.run([program, "--benchmark_format=json", "--benchmark_min_time=0.2"],
                            check=True, capture_output=True, text=True)
    times = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        times[b["run_name"]] = b["cpu_time"] * scale
    return times


def main(build):
    k = numpy.arange(TAPS, dtype=numpy.float32)
    h = (numpy.float32(0.01) * numpy.cos(numpy.float32(0.05) * (k - TAPS // 2))).astype(numpy.float32)
    x = numpy.sin(numpy.float32(0.001) * numpy.arange(SAMPLES, dtype=numpy.float32)).astype(numpy.float32)
    z = (x + 0.5j * x).astype(numpy.complex64)
    times = {}
    for _ in range(ROUNDS):
        round_times = ours(build)
        round_times["lfilter real"] = best(1, lambda: scipy.signal.lfilter(h, [numpy.float32(1)], x), time.thread_time)
        round_times["lfilter complex"] = best(1, lambda: scipy.signal.lfilter(h, [numpy.float32(1)], z), time.thread_time)
        for name, t in round_times.items():
            times[name] = min(times.get(name, float("inf")), t)
    rows = [("SFIRFilter, real", "SFIRFilterReal", "lfilter real"),
            ("SFIRFilter, complex", "SFIRFilterComplex", "lfilter complex"),
            ("FIRFilter::Apply, real", "FIRFilterReal", "lfilter real"),
            ("FIRFilter::Apply, complex", "FIRFilterComplex", "lfilter complex")]
    print(f"Processor time, best of {ROUNDS} rounds; ratio = ours / lfilter (below 1: ours faster).")
    for label, name, reference in rows:
        t, r = times[name], times[reference]
        print(f"{label:28s} ours {t * 1e3:8.2f} ms, scipy.signal.lfilter {r * 1e3:8.2f} ms, "
              f"ratio ours/lfilter {t / r:.3f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
