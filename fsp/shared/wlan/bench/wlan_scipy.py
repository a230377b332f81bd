#!/usr/bin/python3
"""The SciPy side of the WLAN conditioning benchmark: the same 1 ms of a
4-channel 40 MHz record (the closed form of wlan_bench.cpp), each channel
convolved with a 1024-tap response by scipy.signal.oaconvolve, then a
16384-sample block of it interpolated 16-fold by scipy.signal.resample_poly.
Prints the best time of one pass in seconds."""

import time

import numpy as np
import scipy.signal

CHANNELS, SAMPLES, BLOCK, FACTOR = 4, 40000, 16384, 16


def channels():
    out = []
    for c in range(CHANNELS):
        t = np.arange(SAMPLES) + 0.37 * c
        re = np.cos(0.011 * t) - 0.25 * np.sin(0.05 * t)
        im = np.sin(0.013 * t) + 0.5 * np.cos(0.071 * t)
        out.append(re + 1j * im)
    return out


def main():
    rng = np.random.default_rng(1)
    taps = rng.standard_normal(1024) + 1j * rng.standard_normal(1024)
    data = channels()
    best = float("inf")
    for _ in range(20):
        start = time.perf_counter()
        for x in data:
            y = scipy.signal.oaconvolve(x, taps)[512:512 + SAMPLES]
            scipy.signal.resample_poly(y[:BLOCK], FACTOR, 1)
        best = min(best, time.perf_counter() - start)
    print(best)


if __name__ == "__main__":
    main()
