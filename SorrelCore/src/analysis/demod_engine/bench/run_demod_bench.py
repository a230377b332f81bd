#!/usr/bin/python3
"""Runs builds of the demodulation engine's benchmark in turn, several
rounds (interleaved, so that a change of machine load touches every build
alike), and prints the median wall-clock and CPU time of each benchmark per
build and the ratio of the CPU times to liquid-dsp's receiver on the same
clean records.

Usage: SorrelCore/src/analysis/demod_engine/bench/run_demod_bench.py [--rounds N] <demod_bench> [<demod_bench> ...]
(the first one usually build/SorrelCore/src/analysis/demod_engine/bench/demod_bench; more
builds, such as one of an earlier commit, for a before/after comparison)."""

import argparse
import json
import statistics
import subprocess

REFERENCE = "BM_LiquidReceiverQpsk4096"

parser = argparse.ArgumentParser()
parser.add_argument("--rounds", type=int, default=9)
parser.add_argument("benches", nargs="+")
args = parser.parse_args()

times = {bench: {} for bench in args.benches}  # bench -> benchmark name -> [(wall ms, CPU ms)]
for _ in range(args.rounds):
    for bench in args.benches:
        run = subprocess.run([bench, "--benchmark_filter=4096", "--benchmark_format=json"], check=True,
                             capture_output=True, text=True)
        for row in json.loads(run.stdout)["benchmarks"]:
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row["time_unit"]]
            times[bench].setdefault(row["name"], []).append((row["real_time"] * scale, row["cpu_time"] * scale))

for bench in args.benches:
    print(bench)
    wall = {name: statistics.median(v[0] for v in values) for name, values in times[bench].items()}
    cpu = {name: statistics.median(v[1] for v in values) for name, values in times[bench].items()}
    for name in wall:
        ratio = cpu[name] / cpu[REFERENCE] if REFERENCE in cpu else float("nan")
        print(f"  {name:30s} wall {wall[name]:8.2f} ms  CPU {cpu[name]:8.2f} ms  ({ratio:5.1f} x liquid-dsp)")
