import ctypes
import os
import sys

import numpy
import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))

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
        lib.pulse_overlap_process.argtypes = [DOUBLE_P, ctypes.c_int, DOUBLE_P, DOUBLE_P, ctypes.c_double,
                                              ctypes.c_double]
        lib.pulse_spline_crossing.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_double, ctypes.c_double, ctypes.c_int,
                                              DOUBLE_P]
        lib.pulse_stat.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, ctypes.c_int] + [DOUBLE_P] * 5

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

    def overlap_process(self, x, rate, bandwidth=0.0, magnitude_db=None, phase_deg=None):
        """(result, processed block); magnitude_db and phase_deg: the 1024-bin correction table."""
        data = _interleave(x)
        table = [None, None]
        if magnitude_db is not None:
            table = [_ptr(numpy.ascontiguousarray(magnitude_db, dtype=float)),
                     _ptr(numpy.ascontiguousarray(phase_deg, dtype=float))]
        code = self.lib.pulse_overlap_process(_ptr(data), len(x), table[0], table[1], bandwidth, rate)
        return code, _complex(data)

    def spline_crossing(self, y, level, start, falling):
        values = numpy.ascontiguousarray(y, dtype=float)
        at = numpy.zeros(1)
        found = self.lib.pulse_spline_crossing(_ptr(values), len(values), level, start, int(falling), _ptr(at))
        return found == 1, at[0]

    def stat(self, rows, capacity):
        """(accepted, mean, variance, minimum, maximum, spectra[parameter])."""
        rows = numpy.ascontiguousarray(rows, dtype=float)
        count, parameters = rows.shape
        outs = [numpy.zeros(parameters) for _ in range(4)]
        spectra = numpy.zeros(parameters * capacity)
        accepted = self.lib.pulse_stat(_ptr(rows), count, parameters, capacity, *[_ptr(o) for o in outs],
                                       _ptr(spectra))
        return (accepted, *outs, spectra.reshape(parameters, capacity))


@pytest.fixture(scope="session")
def pulse():
    return PulseOracle()
