"""scipy.signal.oaconvolve of the samples of cdma_conditioning_bench.cpp
with the same response (the correction table times both filter slots, as a
1024-tap filter taken from the conditioning test library), then
scipy.signal.resample_poly to 16 samples per input sample. Prints the mean
seconds of one run."""

import ctypes
import sys
import timeit

import numpy as np
import scipy.signal

SAMPLES = 196608
PHASES = 16
GRID = 1024
CHIP_RATE = 1.2288e6


def response_taps(probe_path):
    lib = ctypes.CDLL(probe_path)
    pd = ctypes.POINTER(ctypes.c_double)
    lib.probeSetSymbolRate.argtypes = [ctypes.c_double]
    lib.probeSetSamplingInterval.argtypes = [ctypes.c_double]
    lib.probeSetCorrectionTable.argtypes = [pd, pd, ctypes.c_int32]
    lib.probeSetMeasurementFilter.argtypes = [ctypes.c_char_p, ctypes.c_double]
    assert lib.probeSetSymbolRate(CHIP_RATE) == 0
    assert lib.probeSetSamplingInterval(1.0 / CHIP_RATE) == 0
    f = np.where(np.arange(GRID) < GRID // 2, np.arange(GRID), np.arange(GRID) - GRID)
    gain, phase = 0.004 * f, 0.05 * f
    assert lib.probeSetCorrectionTable(gain.ctypes.data_as(pd), phase.ctypes.data_as(pd), GRID) == 0
    assert lib.probeSetMeasurementFilter(b"cdma2k1x+Equalizer", 0.2) == 0
    tables = []
    for reader in (lib.probeCorrection, lib.probeFilterProduct):
        re, im = np.zeros(GRID), np.zeros(GRID)
        reader(re.ctypes.data_as(pd), im.ctypes.data_as(pd))
        tables.append(re + 1j * im)
    h = np.fft.ifft(tables[0] * tables[1])
    return np.concatenate([h[GRID // 2:], h[:GRID // 2]])


def samples():
    t = np.arange(SAMPLES, dtype=np.float64)
    i = np.cos(0.01 * t) + 0.5 * np.cos(1e-6 * t * t)
    q = np.sin(0.01 * t) + 0.25 * np.sin(0.3 * t)
    return i + 1j * q


def main():
    taps = response_taps(sys.argv[1])
    x = samples()

    def run():
        return scipy.signal.resample_poly(scipy.signal.oaconvolve(x, taps, mode="same"), PHASES, 1)

    repeats = 5
    seconds = timeit.timeit(run, number=repeats) / repeats
    print(f"{seconds:.6f}")


if __name__ == "__main__":
    main()
