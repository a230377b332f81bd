import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)


def _ptr(a):
    return a.ctypes.data_as(DOUBLE_P)


class TdscdmaOracle:
    """Resampling and receive-filter taps of the TD-SCDMA analysis."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelTdscdmaOracle.so"))
        self.lib.sorrel_tdscdma_resample.argtypes = [ctypes.c_float, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int]
        self.lib.sorrel_tdscdma_raise_cosine.argtypes = [ctypes.c_int, ctypes.c_int, DOUBLE_P]

    def resample(self, rate, x):
        iq = numpy.ascontiguousarray(numpy.column_stack([x.real, x.imag]).ravel())
        out = numpy.zeros(2 * (len(x) * 2 + 16))
        n = self.lib.sorrel_tdscdma_resample(rate, _ptr(iq), len(x), _ptr(out), len(out) // 2)
        if n < 0:
            return -n, None
        return 0, out[0:2 * n:2] + 1j * out[1:2 * n:2]

    def raise_cosine(self, kind, count):
        taps = numpy.zeros(count)
        n = self.lib.sorrel_tdscdma_raise_cosine(kind, count, _ptr(taps))
        return taps[:n]


@pytest.fixture(scope="session")
def tdscdma():
    return TdscdmaOracle()
