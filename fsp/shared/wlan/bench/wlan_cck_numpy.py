#!/usr/bin/python3
"""The NumPy side of the CCK analysis benchmark, on the record file that
run_wlan_bench.py wrote (n I values then n Q values at 44 MHz, one 11 Mbit/s
CCK packet): the Barker correlation of the whole record at two points per
chip (numpy.correlate), then per CCK symbol of the payload the 64 code-word
correlations (a matrix product of the symbols' chips with the conjugate
code words). Prints the best time of one pass in seconds.

Usage: wlan_cck_numpy.py <record file> <payload start sample> <symbols>"""

import sys
import time

import numpy as np

SPC = 4


def codewords():
    quarter = np.exp(1j * np.pi / 2 * np.arange(4))
    words = []
    for a in range(4):
        for b in range(4):
            for c in range(4):
                p2, p3, p4 = quarter[a], quarter[b], quarter[c]
                words.append(np.array([p2 * p3 * p4, p3 * p4, p2 * p4, -p4, p2 * p3, p3, -p2, 1]))
    return np.array(words)


def one_pass(x, start, symbols, words, barker):
    half = x[::SPC // 2]
    peaks = np.abs(np.correlate(half, barker, "valid")) ** 2
    chips = x[start:start + 8 * symbols * SPC:SPC].reshape(symbols, 8)
    scores = np.abs(chips @ words.conj().T)
    return peaks.argmax(), scores.argmax(axis=1)


def main():
    path, start, symbols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    raw = np.fromfile(path, dtype=np.float64)
    n = len(raw) // 2
    x = raw[:n] + 1j * raw[n:]
    words = codewords()
    barker = np.zeros(21)
    barker[::2] = [1, -1, 1, 1, -1, 1, 1, 1, -1, -1, -1]
    best = 1e9
    for _ in range(20):
        t = time.perf_counter()
        one_pass(x, start, symbols, words, barker)
        best = min(best, time.perf_counter() - t)
    print(best)


if __name__ == "__main__":
    main()
