"""scipy.signal.oaconvolve of the samples of overlap_bench.cpp with the
framework's 1024-tap filter response (taken from the test library that
carries the framework). Prints the mean seconds of one convolution."""

import ctypes
import sys
import timeit

import numpy as np
import scipy.signal

SAMPLES = 1 << 20
GRID = 2048


def filter_taps(probe_path):
    lib = ctypes.CDLL(probe_path)
    lib.probeStoreSamplingInterval.argtypes = [ctypes.c_double]
    lib.probeStoreSymbolRate.argtypes = [ctypes.c_double]
    lib.probeSelectFilter.argtypes = [ctypes.c_char_p, ctypes.c_double]
    assert lib.probeStoreSamplingInterval(1.0) == 0
    assert lib.probeStoreSymbolRate(0.25) == 0
    assert lib.probeSelectFilter(b"root nyquist", 0.35) == 0
    re, im = np.zeros(GRID), np.zeros(GRID)
    pd = ctypes.POINTER(ctypes.c_double)
    lib.probeFilter(re.ctypes.data_as(pd), im.ctypes.data_as(pd))
    h = np.fft.ifft(re + 1j * im)
    return np.concatenate([h[GRID - 512:], h[:512]])


def samples():
    t = np.arange(SAMPLES, dtype=np.float64)
    i = np.cos(0.01 * t) + 0.5 * np.cos(1e-7 * t * t)
    q = np.sin(0.01 * t) + 0.25 * np.sin(0.3 * t)
    return i + 1j * q


def main():
    taps = filter_taps(sys.argv[1])
    x = samples()
    repeats = 10
    seconds = timeit.timeit(lambda: scipy.signal.oaconvolve(x, taps), number=repeats) / repeats
    print(f"{seconds:.6f}")


if __name__ == "__main__":
    main()
