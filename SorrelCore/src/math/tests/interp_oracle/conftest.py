import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
NATURAL = 1e31


def _array(values):
    return numpy.ascontiguousarray(values, dtype=float)


class InterpOracle:
    """The interpolators of VectorCore, taking and giving NumPy arrays."""

    LINEAR, SPLINE, NEAREST, PCHIP = 0, 1, 2, 3

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelInterpOracle.so"))
        self.lib.sorrel_interpolate.argtypes = [
            ctypes.c_int, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int,
            ctypes.c_double, ctypes.c_double, DOUBLE_P, ctypes.POINTER(ctypes.c_int)]

    def interpolate(self, kind, x, y, xi, single=False, start=NATURAL, end=NATURAL):
        x, y, xi = _array(x), _array(y), _array(xi)
        out = numpy.zeros(len(xi) + 1)
        count = ctypes.c_int(0)
        status = self.lib.sorrel_interpolate(
            kind, int(single), x.ctypes.data_as(DOUBLE_P), len(x), y.ctypes.data_as(DOUBLE_P), len(y),
            xi.ctypes.data_as(DOUBLE_P), len(xi), start, end, out.ctypes.data_as(DOUBLE_P), ctypes.byref(count))
        assert status == 0
        assert count.value == len(xi)
        return out[:count.value]


@pytest.fixture(scope="session")
def interp():
    return InterpOracle()
