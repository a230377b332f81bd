#!/usr/bin/python3
"""Runs the Google Benchmark of fspOverlapProcessCore (without and with a
registered block check) and the SciPy script on the same samples, and prints
the times and their ratios.

Usage: conditioning/family_b/bench/run_overlap_bench.py <build folder>"""

import json
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")

bench = subprocess.run(
    [os.path.join(build, "conditioning", "family_b", "bench", "fsp_overlap_bench"),
     "--benchmark_format=json", "--benchmark_min_time=1", "--benchmark_repetitions=10",
     "--benchmark_enable_random_interleaving=true",
     "--benchmark_report_aggregates_only=true"],
    check=True, capture_output=True, text=True)


def median_seconds(check):
    for run in json.loads(bench.stdout)["benchmarks"]:
        if run["run_name"].endswith("check:%d" % check) and run["aggregate_name"] == "median":
            return run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    raise SystemExit("no median for check:%d" % check)


ours = median_seconds(0)
checked = median_seconds(1)

scipy_run = subprocess.run(
    ["/usr/bin/python3", os.path.join(here, "overlap_scipy.py"),
     os.path.join(build, "testlibs", "fsp_framework_probe_a.so")],
    check=True, capture_output=True, text=True)
theirs = float(scipy_run.stdout.strip())

print(f"fspOverlapProcessCore, correction and filter, 1M samples: {ours * 1e3:.1f} ms")
print(f"  the same with a registered block check:                {checked * 1e3:.1f} ms")
print(f"scipy.signal.oaconvolve, 1024 taps, same samples:        {theirs * 1e3:.1f} ms")
print(f"ratio (ours / SciPy), no check:   {ours / theirs:.2f}")
print(f"ratio (ours / SciPy), with check: {checked / theirs:.2f}")
print(f"ratio (with check / no check):    {checked / ours:.3f}")
