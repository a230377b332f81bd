import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)


def _ptr(a):
    return a.ctypes.data_as(DOUBLE_P)


class AclrOracle:
    """Window design, band power and grid rounding of the ACLR classes."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelAclrOracle.so"))
        self.lib.sorrel_aclr_gen_window.argtypes = [
            ctypes.c_float, ctypes.c_float, ctypes.POINTER(ctypes.c_float), DOUBLE_P, ctypes.c_int]
        self.lib.sorrel_aclr_band_power.argtypes = [
            DOUBLE_P, ctypes.c_int, ctypes.c_float, ctypes.c_float, ctypes.c_int, ctypes.c_double,
            ctypes.c_double, ctypes.c_float, DOUBLE_P]
        self.lib.sorrel_aclr_band_power.restype = ctypes.c_double
        self.lib.sorrel_aclr_round.argtypes = [ctypes.c_float, DOUBLE_P, ctypes.c_int, ctypes.c_char_p]

    def gen_window(self, interval, rbw):
        factor = ctypes.c_float(0)
        coefficients = numpy.zeros(200000)
        n = self.lib.sorrel_aclr_gen_window(interval, rbw, ctypes.byref(factor), _ptr(coefficients),
                                            len(coefficients))
        return n, factor.value, coefficients[:n]

    def band_power(self, x, fs, bandwidth, m, first, step, impedance):
        iq = numpy.ascontiguousarray(numpy.column_stack([x.real, x.imag]).ravel())
        bins = numpy.zeros(m)
        power = self.lib.sorrel_aclr_band_power(_ptr(iq), len(x), fs, bandwidth, m, first, step, impedance,
                                                _ptr(bins))
        return power, bins

    def round(self, value, grid, mode):
        grid = numpy.ascontiguousarray(grid, dtype=float)
        return self.lib.sorrel_aclr_round(value, _ptr(grid), len(grid), mode.encode())


@pytest.fixture(scope="session")
def aclr():
    return AclrOracle()
