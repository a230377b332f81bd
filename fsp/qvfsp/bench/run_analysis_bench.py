#!/usr/bin/python3
"""Runs qvfsp's analysis benchmark and the demodulation engine's benchmark
(the engine's Analyze and liquid-dsp's receiver on the same 4096-symbol
records, clean and at 30 dB) in turn, several rounds, and prints the median
CPU times and the ratios.

Usage: fsp/qvfsp/bench/run_analysis_bench.py [--rounds N] <build folder>"""

import os

from bench_medians import arguments, median_cpu_ms

build, rounds = arguments()
ours = os.path.join(build, "fsp", "qvfsp", "bench", "qvfsp_analysis_bench")
engine = os.path.join(build, "fsp", "framework", "demod_engine", "bench", "demod_bench")

cpu = median_cpu_ms([(ours, "."), (engine, "4096|Largest")], rounds)
for name, value in cpu.items():
    print(f"{name:40s} CPU {value:9.2f} ms")
for noise in ("", "At30dB"):
    typical = cpu["BM_QvfspAnalyzeQpsk4096" + noise]
    liquid = cpu["BM_LiquidReceiverQpsk4096" + noise]
    analyze = cpu["BM_AnalyzeQpsk4096" + noise]
    label = noise or "clean"
    print(f"qvfsp / liquid-dsp (4096 symbols, {label}):     {typical / liquid:.1f}")
    print(f"qvfsp / engine Analyze (4096 symbols, {label}): {typical / analyze:.2f}")
print(f"worst case (81920 samples, P = 16):    {cpu['BM_QvfspAnalyzeWorstCase']:.0f} ms")
