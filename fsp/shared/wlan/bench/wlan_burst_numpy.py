#!/usr/bin/python3
"""The NumPy side of the burst-search benchmark: the same 1 ms of a
4-channel 40 MHz record (the closed form of burst_search_bench.cpp); per
channel the power envelope (8-sample moving sum) and its threshold runs,
then for each further channel numpy.correlate of its 1/8-sample grid
(np.interp) against channel 0's over the 64 lags of a 4-sample trigger
difference. Prints the best time of one pass in seconds."""

import time

import numpy as np

CHANNELS, SAMPLES, WINDOW, STEPS, LAGS, POINTS = 4, 40000, 8, 8, 32, 5056


def channels():
    out = []
    for c in range(CHANNELS):
        t = np.arange(SAMPLES) - 0.37 * c
        on = ((t >= 5000) & (t < 35000)).astype(float)
        re = np.cos(0.011 * t) - 0.25 * np.sin(0.05 * t)
        im = np.sin(0.013 * t) + 0.5 * np.cos(0.071 * t)
        out.append(on * (re + 1j * im))
    return out


def one_pass(data):
    starts = []
    for x in data:
        envelope = np.convolve(np.abs(x) ** 2, np.ones(WINDOW), "same")
        hi, lo = envelope.max(), max(envelope.min(), envelope.max() * 1e-6)
        threshold_db = min(10 * np.log10(lo) + 0.3 * (10 * np.log10(hi) - 10 * np.log10(lo)), 10 * np.log10(hi) - 10)
        mask = envelope > 10 ** (threshold_db / 10)
        edges = np.flatnonzero(np.diff(mask.astype(np.int8)))
        starts.append(edges)
    t0 = 5000 + 1120
    grid = t0 + np.arange(POINTS + 2 * LAGS) / STEPS
    samples = np.arange(SAMPLES)
    ref = np.interp(grid[LAGS:LAGS + POINTS], samples, data[0].real) + 1j * np.interp(grid[LAGS:LAGS + POINTS], samples,
                                                                                        data[0].imag)
    best = []
    for x in data[1:]:
        y = np.interp(grid, samples, x.real) + 1j * np.interp(grid, samples, x.imag)
        c = np.correlate(y, ref, "valid")
        best.append(np.argmax(np.abs(c) ** 2))
    return starts, best


def main():
    data = channels()
    best = float("inf")
    for _ in range(20):
        start = time.perf_counter()
        one_pass(data)
        best = min(best, time.perf_counter() - start)
    print(best)


if __name__ == "__main__":
    main()
