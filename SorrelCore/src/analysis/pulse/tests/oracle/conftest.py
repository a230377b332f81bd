import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
INT_P = ctypes.POINTER(ctypes.c_int)


def _ptr(array, kind=DOUBLE_P):
    return array.ctypes.data_as(kind)


def _interleave(z):
    z = numpy.asarray(z, dtype=complex)
    return numpy.ascontiguousarray(numpy.column_stack([z.real, z.imag]).ravel())


def _complex(values):
    return values[0::2] + 1j * values[1::2]


class PulseOracle:
    """The pulse train's interpolations, taking and giving NumPy arrays."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelPulseOracle.so"))
        lib = self.lib
        lib.pulse_interpolate_complex.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, DOUBLE_P]
        lib.pulse_interpolate_real.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, DOUBLE_P]
        lib.pulse_interpolate_regions.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, INT_P, ctypes.c_int,
                                                  DOUBLE_P]

    def interpolate(self, x, factor):
        if numpy.iscomplexobj(x):
            data = _interleave(x)
            out = numpy.zeros(2 * len(x) * factor)
            code = self.lib.pulse_interpolate_complex(_ptr(data), len(x), factor, _ptr(out))
            return code, _complex(out)
        data = numpy.ascontiguousarray(x, dtype=float)
        out = numpy.zeros(len(x) * factor)
        code = self.lib.pulse_interpolate_real(_ptr(data), len(x), factor, _ptr(out))
        return code, out

    def interpolate_regions(self, x, factor, pulses):
        data = _interleave(x)
        triples = numpy.ascontiguousarray(numpy.asarray(pulses, dtype=numpy.int32).ravel())
        out = numpy.zeros(2 * len(x) * factor)
        code = self.lib.pulse_interpolate_regions(_ptr(data), len(x), factor, _ptr(triples, INT_P), len(pulses),
                                                  _ptr(out))
        return code, _complex(out)


@pytest.fixture(scope="session")
def pulse():
    return PulseOracle()
