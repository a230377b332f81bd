"""Spectrum beside scipy.signal.welch on one 1M-sample complex record: runs
the Google Benchmark of 256 Spectrum calls and times SciPy in this process,
then prints both and the ratio (SciPy / ours, above 1 is faster).
Usage: /usr/bin/python3 spectrum_bench.py <build folder>"""
import json
import os
import subprocess
import sys

import numpy
import scipy.signal

from bench_timing import best


def main(build):
    binary = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_spectrum_bench")
    report = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"],
                            check=True, capture_output=True, text=True).stdout
    rows = json.loads(report)["benchmarks"]
    ours = next(r for r in rows if r.get("aggregate_name") == "median")["real_time"] / 1e3  # ms to s

    i = numpy.arange(4096 * 256)
    x = (numpy.sin(0.003 * i) + 1j * numpy.cos(0.0003 * (i + 3))).astype(numpy.complex64)
    scipy_time = best(5, lambda: scipy.signal.welch(x, window="blackmanharris", nperseg=4096, noverlap=0,
                                                    return_onesided=False))
    print(f"256 x 4096-point spectra of 1M samples: ours {ours * 1e3:.2f} ms, "
          f"SciPy welch {scipy_time * 1e3:.2f} ms, SciPy / ours {scipy_time / ours:.2f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
