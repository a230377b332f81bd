import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)


def _ptr(array):
    return array.ctypes.data_as(DOUBLE_P)


class DemodOracle:
    """The demodulation engine's real FFT and correction stage on NumPy arrays."""

    def __init__(self, name="sorrelDemodOracle.so"):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], name))
        self.lib.sorrel_demod_real_fft.argtypes = [ctypes.c_int, DOUBLE_P, DOUBLE_P, DOUBLE_P]
        self.lib.sorrel_demod_build_correction.argtypes = [DOUBLE_P, DOUBLE_P, ctypes.c_int]
        self.lib.sorrel_demod_correct.argtypes = [DOUBLE_P, DOUBLE_P, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                  DOUBLE_P, DOUBLE_P]
        self.lib.sorrel_demod_spline.argtypes = [DOUBLE_P, ctypes.c_int, DOUBLE_P, DOUBLE_P, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_demod_phase_pulse.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                                      ctypes.POINTER(ctypes.c_float)]
        self.lib.sorrel_demod_fourth_power_line.argtypes = [DOUBLE_P, DOUBLE_P, ctypes.c_int, ctypes.c_double,
                                                            DOUBLE_P, DOUBLE_P, DOUBLE_P]

    def real_fft(self, x):
        x = numpy.ascontiguousarray(x, dtype=float)
        re = numpy.zeros(len(x) // 2 + 1)
        im = numpy.zeros(len(x) // 2 + 1)
        status = self.lib.sorrel_demod_real_fft(len(x), _ptr(x), _ptr(re), _ptr(im))
        return status, re + 1j * im

    def build_correction(self, magnitude_db, phase_degrees):
        m = numpy.ascontiguousarray(magnitude_db, dtype=float)
        p = numpy.ascontiguousarray(phase_degrees, dtype=float)
        return self.lib.sorrel_demod_build_correction(_ptr(m), _ptr(p), len(m))

    def correct(self, z, flags, factor):
        i = numpy.ascontiguousarray(z.real, dtype=float)
        q = numpy.ascontiguousarray(z.imag, dtype=float)
        out_i = numpy.zeros(max(factor, 1) * len(z))
        out_q = numpy.zeros(max(factor, 1) * len(z))
        self.lib.sorrel_demod_correct(_ptr(i), _ptr(q), flags, factor, len(z), _ptr(out_i), _ptr(out_q))
        return i + 1j * q, out_i + 1j * out_q

    def spline(self, y, x):
        y = numpy.ascontiguousarray(y, dtype=float)
        x = numpy.ascontiguousarray(x, dtype=float)
        c = numpy.zeros(len(y))
        values = numpy.zeros(len(x))
        self.lib.sorrel_demod_spline(_ptr(y), len(y), _ptr(c), _ptr(x), len(x), _ptr(values))
        return c, values

    def phase_pulse(self, times, period, sigma):
        times = numpy.ascontiguousarray(times, dtype=float)
        out = numpy.zeros(len(times), dtype=numpy.float32)
        self.lib.sorrel_demod_phase_pulse(_ptr(times), len(times), period, sigma,
                                          out.ctypes.data_as(ctypes.POINTER(ctypes.c_float)))
        return out

    def fourth_power_line(self, z, w):
        i = numpy.ascontiguousarray(z.real, dtype=float)
        q = numpy.ascontiguousarray(z.imag, dtype=float)
        ratio, re, im = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
        b = self.lib.sorrel_demod_fourth_power_line(_ptr(i), _ptr(q), len(z), w, ctypes.byref(ratio),
                                                    ctypes.byref(re), ctypes.byref(im))
        return b, ratio.value, complex(re.value, im.value)


@pytest.fixture(scope="session")
def oracle():
    return DemodOracle()


@pytest.fixture(scope="session")
def second_oracle():
    """A second library of the same source, carrying its own engine and framework."""
    return DemodOracle("sorrelDemodOracleSecond.so")
