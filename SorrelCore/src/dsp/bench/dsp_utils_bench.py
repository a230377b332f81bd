"""ShiftFreq and CrossCorr beside their NumPy/SciPy counterparts, as ratios
(ours / NumPy, below 1 is faster).
Usage: /usr/bin/python3 dsp_utils_bench.py <build folder>"""
import ctypes
import os
import sys

import numpy
import scipy.signal

from bench_timing import best


def main(build):
    lib = ctypes.CDLL(os.path.join(build, "testlibs", "sorrelDspBench.so"))
    lib.sorrel_bench_seconds.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    lib.sorrel_bench_seconds.restype = ctypes.c_double

    n = 1 << 20
    x = (numpy.sin(0.001 * 3 * numpy.arange(n)) + 1j * numpy.cos(0.0003 * (numpy.arange(n) + 3))).astype(numpy.complex64)
    k = numpy.arange(n)
    numpy_shift = best(5, lambda: x * numpy.exp(1j * (2 * numpy.pi * 0.1234567 * k + 0.5)))
    ours_shift = lib.sorrel_bench_seconds(b"shiftfreq", n, 0, 5)
    print(f"ShiftFreq 1M samples: ours {ours_shift * 1e3:.2f} ms, NumPy {numpy_shift * 1e3:.2f} ms, "
          f"ratio {ours_shift / numpy_shift:.3f}")

    m = 16384
    a = (numpy.sin(0.001 * 5 * numpy.arange(m)) + 1j * numpy.cos(0.0003 * (numpy.arange(m) + 5))).astype(numpy.complex64)
    b = (numpy.sin(0.001 * 7 * numpy.arange(m)) + 1j * numpy.cos(0.0003 * (numpy.arange(m) + 7))).astype(numpy.complex64)
    numpy_corr = best(5, lambda: scipy.signal.correlate(a, b, mode="full", method="fft"))
    ours_corr = lib.sorrel_bench_seconds(b"crosscorr", m, m, 5)
    print(f"CrossCorr 16k x 16k: ours {ours_corr * 1e3:.2f} ms, SciPy (fft) {numpy_corr * 1e3:.2f} ms, "
          f"ratio {ours_corr / numpy_corr:.3f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
