"""SFIRFilter and FIRFilter::Apply (101 taps, 1M real and 1M complex
samples) beside scipy.signal.lfilter on the same data, as ratios (ours /
SciPy, below 1 is faster). Runs the Google Benchmark program and times SciPy
in this process.
Usage: /usr/bin/python3 fir_bench.py <build folder>"""
import json
import os
import subprocess
import sys

import numpy
import scipy.signal

from bench_timing import best

TAPS = 101
SAMPLES = 1 << 20


def ours(build):
    program = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_fir_bench")
    result = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"],
                            check=True, capture_output=True, text=True)
    times = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
            times[b["run_name"]] = b["real_time"] * scale
    return times


def main(build):
    k = numpy.arange(TAPS, dtype=numpy.float32)
    h = (numpy.float32(0.01) * numpy.cos(numpy.float32(0.05) * (k - TAPS // 2))).astype(numpy.float32)
    x = numpy.sin(numpy.float32(0.001) * numpy.arange(SAMPLES, dtype=numpy.float32)).astype(numpy.float32)
    z = (x + 0.5j * x).astype(numpy.complex64)
    scipy_real = best(5, lambda: scipy.signal.lfilter(h, [numpy.float32(1)], x))
    scipy_complex = best(5, lambda: scipy.signal.lfilter(h, [numpy.float32(1)], z))
    times = ours(build)
    rows = [("SFIRFilter, real", "SFIRFilterReal", scipy_real),
            ("SFIRFilter, complex", "SFIRFilterComplex", scipy_complex),
            ("FIRFilter::Apply, real", "FIRFilterReal", scipy_real),
            ("FIRFilter::Apply, complex", "FIRFilterComplex", scipy_complex)]
    for label, name, reference in rows:
        t = times[name]
        print(f"{label:28s} ours {t * 1e3:8.2f} ms, scipy.signal.lfilter {reference * 1e3:8.2f} ms, "
              f"ratio {t / reference:.3f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
