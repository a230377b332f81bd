import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
INT_P = ctypes.POINTER(ctypes.c_int)


def _ptr(array):
    return array.ctypes.data_as(DOUBLE_P)


def _pack(values, complex_data):
    if complex_data:
        z = numpy.asarray(values, dtype=complex)
        return numpy.ascontiguousarray(numpy.column_stack([z.real, z.imag]).ravel())
    return numpy.ascontiguousarray(values, dtype=float)


def _unpack(values, n, complex_data):
    return values[0:2 * n:2] + 1j * values[1:2 * n:2] if complex_data else values[:n]


class FirOracle:
    """The FIR filters of VectorCore, taking and giving NumPy arrays."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelFirOracle.so"))
        self.lib.sorrel_fir_apply.argtypes = [
            ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_fir_pulse.argtypes = [
            ctypes.c_int, ctypes.c_double, ctypes.c_double, DOUBLE_P, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_fir_design.argtypes = [
            ctypes.c_int, ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.c_int, DOUBLE_P, INT_P]
        self.lib.sorrel_fir_stream.argtypes = [
            ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, INT_P, ctypes.c_int, ctypes.c_int, DOUBLE_P, INT_P]
        self.lib.sorrel_fir_decimate.argtypes = [
            ctypes.c_int, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, INT_P]

    def apply(self, form, taps, x, align):
        complex_taps, complex_data = form == 2, form != 0
        t, d = _pack(taps, complex_taps), _pack(x, complex_data)
        out = numpy.zeros(2 * len(x) + 2)
        assert self.lib.sorrel_fir_apply(form, _ptr(t), len(taps), _ptr(d), len(x), int(align), _ptr(out)) == 0
        return _unpack(out, len(x), complex_data)

    def pulse(self, kind, a, b, t):
        t = _pack(t, False)
        out = numpy.zeros(len(t))
        assert self.lib.sorrel_fir_pulse(kind, a, b, _ptr(t), len(t), _ptr(out)) == 0
        return out

    def design(self, tag, fs, rs, p, n):
        out = numpy.zeros(n)
        count = ctypes.c_int(0)
        assert self.lib.sorrel_fir_design(tag, fs, rs, p, n, _ptr(out), ctypes.byref(count)) == 0
        return out[:count.value]

    def stream(self, taps, x, blocks, discard=False):
        complex_data = numpy.iscomplexobj(x)
        t, d = _pack(taps, False), _pack(x, complex_data)
        b = numpy.ascontiguousarray(blocks, dtype=numpy.int32)
        out = numpy.zeros(2 * len(x) + 2)
        count = ctypes.c_int(0)
        assert self.lib.sorrel_fir_stream(int(complex_data), _ptr(t), len(taps), _ptr(d), b.ctypes.data_as(INT_P),
                                          len(b), int(discard), _ptr(out), ctypes.byref(count)) == 0
        return _unpack(out, count.value, complex_data)

    def decimate(self, stages, taps, x):
        complex_data = numpy.iscomplexobj(x)
        t, d = _pack(taps, False), _pack(x, complex_data)
        out = numpy.zeros(2 * len(x) + 2)
        count = ctypes.c_int(0)
        assert self.lib.sorrel_fir_decimate(int(complex_data), stages, _ptr(t), len(taps), _ptr(d), len(x),
                                            _ptr(out), ctypes.byref(count)) == 0
        return _unpack(out, count.value, complex_data)


@pytest.fixture(scope="session")
def fir():
    return FirOracle()
