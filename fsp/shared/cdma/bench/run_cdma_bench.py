#!/usr/bin/python3
"""Runs the Google Benchmark of the CDMA conditioning and the SciPy script
on the same samples, and prints both times and their ratio.

Usage: fsp/shared/cdma/bench/run_cdma_bench.py <build folder>"""

import json
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")

bench = subprocess.run(
    [os.path.join(build, "fsp", "cdma", "bench", "fsp_cdma_conditioning_bench"), "--benchmark_format=json",
     "--benchmark_min_time=2"],
    check=True, capture_output=True, text=True)
run = json.loads(bench.stdout)["benchmarks"][0]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
ours = run["real_time"] * scale

scipy_run = subprocess.run(
    ["/usr/bin/python3", os.path.join(here, "cdma_scipy.py"), os.path.join(build, "testlibs", "fsp_cdma_probe.so")],
    check=True, capture_output=True, text=True)
theirs = float(scipy_run.stdout.strip())

print(f"CDMA conditioning, correction + 2 slots, P = 16, 196608 samples: {ours * 1e3:.1f} ms")
print(f"scipy oaconvolve (1024 taps) + resample_poly(16, 1), same samples: {theirs * 1e3:.1f} ms")
print(f"ratio (ours / SciPy): {ours / theirs:.2f}")
