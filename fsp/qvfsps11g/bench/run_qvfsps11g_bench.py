#!/usr/bin/python3
"""Writes 1 ms of a 20 MHz record holding one 54 Mbit/s packet (LENGTH
4095: 152 data symbols) with the generator of testdata/gen/wlan_ofdm.py,
and the same packet at 40 MHz, runs the qvfsps11g benchmark on them and
prints the times and the ratios: qvfsps11g beside the FFTW3 floors of its
transforms (the receiver's, the conditioning's) and beside qvfsps11n on
the 40 MHz record.

Usage: fsp/qvfsps11g/bench/run_qvfsps11g_bench.py <build folder>"""

import json
import os
import subprocess
import sys
import tempfile

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testdata", "gen"))
import wlan_ofdm  # noqa: E402

x20, tones = wlan_ofdm.legacy_record20(54, 4095, np.random.default_rng(3))
n_data = len(tones)
x40 = wlan_ofdm.to_40mhz(x20)
folder = tempfile.mkdtemp()
paths = {}
for name, x in (("20", x20), ("40", x40)):
    paths[name] = os.path.join(folder, f"packet{name}.f64")
    np.concatenate([x.real, x.imag]).tofile(paths[name])
stage = os.path.join(build, "stage", "python", "mzr400a", "measdll")
bench = subprocess.run(
    [os.path.join(build, "fsp", "qvfsps11g", "bench", "qvfsps11g_bench"), "--benchmark_format=json",
     "--benchmark_min_time=2"],
    check=True, capture_output=True, text=True,
    env=dict(os.environ, QVFSPS11G_BENCH_G=os.path.join(stage, "qvfsps11g.so"),
             QVFSPS11G_BENCH_N=os.path.join(stage, "qvfsps11n.so"), QVFSPS11G_BENCH_RECORD20=paths["20"],
             QVFSPS11G_BENCH_RECORD40=paths["40"], QVFSPS11G_BENCH_SYMBOLS=str(n_data)))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
runs = {run["name"]: run for run in json.loads(bench.stdout)["benchmarks"]}
t = {name: run["real_time"] * scale[run["time_unit"]] for name, run in runs.items()}
g, n, floor = t["BM_Qvfsps11gPacket20MHz"], t["BM_Qvfsps11nPacket40MHz"], t["BM_FftwFloor"]
conditioning = t["BM_FftwConditioningFloor"]
print(f"qvfsps11g, 1 ms at 20 MHz, one 54 Mbit/s packet ({n_data} data symbols, "
      f"{int(runs['BM_Qvfsps11gPacket20MHz']['segments'])} segments): {g * 1e3:.1f} ms")
print(f"FFTW3 floor, {int(runs['BM_FftwFloor']['transforms64'])} transforms of 64 points and the 128/16-point ones: "
      f"{floor * 1e3:.1f} ms")
print(f"FFTW3 floor, {int(runs['BM_FftwConditioningFloor']['transforms2048'])} transforms of 2048 points "
      f"(the input filter, the 16-fold interpolation): {conditioning * 1e3:.1f} ms")
print(f"qvfsps11n, the same packet at 40 MHz ({int(runs['BM_Qvfsps11nPacket40MHz']['segments'])} segments): "
      f"{n * 1e3:.1f} ms")
print(f"ratio (qvfsps11g / FFTW floor): {g / floor:.2f}")
print(f"ratio (qvfsps11g / both FFTW floors): {g / (floor + conditioning):.2f}")
print(f"ratio (qvfsps11g / qvfsps11n):  {g / n:.2f}")
print(f"budget: {g / 1e-3 * 1e-3:.3f} s per ms of record (under 0.5 s)")
