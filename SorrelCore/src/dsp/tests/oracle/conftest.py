import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)


def _ptr(array):
    return array.ctypes.data_as(DOUBLE_P)


def interleave(z):
    z = numpy.asarray(z, dtype=complex)
    return numpy.ascontiguousarray(numpy.column_stack([z.real, z.imag]).ravel())


def deinterleave(values, n):
    return values[0:2 * n:2] + 1j * values[1:2 * n:2]


class DspOracle:
    """The C interface of the reference library, taking and giving NumPy arrays."""

    def __init__(self):
        path = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelDspOracle.so")
        self.lib = ctypes.CDLL(path)
        self.lib.sorrel_oracle_ft.argtypes = [
            ctypes.c_int, ctypes.c_int, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_oracle_czt.argtypes = [
            ctypes.c_int, ctypes.c_int, ctypes.c_double, ctypes.c_int, ctypes.c_double, ctypes.c_double,
            DOUBLE_P, DOUBLE_P]
        self.lib.sorrel_oracle_window.argtypes = [
            ctypes.c_int, ctypes.c_int, ctypes.c_double, DOUBLE_P, DOUBLE_P]
        self.lib.sorrel_oracle_dsp.argtypes = [
            ctypes.c_char_p, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int, ctypes.c_double, DOUBLE_P,
            ctypes.POINTER(ctypes.c_int)]
        self.lib.sorrel_oracle_in_place.argtypes = [
            ctypes.c_int, ctypes.c_char_p, DOUBLE_P, ctypes.c_int, ctypes.c_double, DOUBLE_P,
            ctypes.POINTER(ctypes.c_int), DOUBLE_P, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]

    def in_place(self, kind, name, x, p=0.0):
        """Runs the named operation into a separate output and in place (on a
        vector whose view was moved). kind: "real64", "cplx64", "real32" or
        "cplx32". Returns the two exception codes (0 for none) and results."""
        kinds = ["real64", "cplx64", "real32", "cplx32"]
        complex_data = kind.startswith("cplx")
        data = interleave(x) if complex_data else numpy.ascontiguousarray(x, dtype=float)
        size = 8 * (len(x) + 8)
        separate, same = numpy.zeros(size), numpy.zeros(size)
        separate_len, same_len = ctypes.c_int(0), ctypes.c_int(0)
        codes = (ctypes.c_int * 2)()
        found = self.lib.sorrel_oracle_in_place(kinds.index(kind), name.encode(), _ptr(data), len(x), p,
                                                _ptr(separate), ctypes.byref(separate_len), _ptr(same),
                                                ctypes.byref(same_len), codes)
        assert found == 0, name
        unpack = (lambda v, n: deinterleave(v, n)) if complex_data else (lambda v, n: v[:n])
        return (codes[0], codes[1]), unpack(separate, separate_len.value), unpack(same, same_len.value)

    def ft(self, double, kind, flag, x):
        """kind 0/1: complex forward/inverse; 2: real forward; 3: real inverse."""
        n = len(x)
        data = numpy.ascontiguousarray(x, dtype=float) if kind == 2 else interleave(x)
        out = numpy.zeros(2 * n + 2)
        assert self.lib.sorrel_oracle_ft(int(double), kind, flag, _ptr(data), n, _ptr(out)) == 0
        return out[:n] if kind == 3 else deinterleave(out, n)

    def czt(self, double, x, fs, m, f_start, f_step):
        data = interleave(x)
        out = numpy.zeros(2 * m)
        assert self.lib.sorrel_oracle_czt(int(double), len(x), fs, m, f_start, f_step, _ptr(data), _ptr(out)) == 0
        return deinterleave(out, m)

    def window(self, kind, size, parameter=-1.0):
        coefficients = numpy.zeros(size)
        enbw = numpy.zeros(1)
        assert self.lib.sorrel_oracle_window(kind, size, parameter, _ptr(coefficients), _ptr(enbw)) == 0
        return coefficients, enbw[0]

    def dsp(self, name, a, b=None, p=0.0, complex_data=False):
        pack = interleave if complex_data else (lambda v: numpy.ascontiguousarray(v, dtype=float))
        a_data = pack(a)
        b_data = pack(b if b is not None else [0.0])
        out = numpy.zeros(4 * (len(a) + len(b if b is not None else [])) + 4)
        n = ctypes.c_int(0)
        code = self.lib.sorrel_oracle_dsp(name.encode(), _ptr(a_data), len(a), _ptr(b_data),
                                          len(b) if b is not None else 0, p, _ptr(out), ctypes.byref(n))
        assert code == 0
        return deinterleave(out, n.value) if complex_data else out[:n.value]


@pytest.fixture(scope="session")
def oracle():
    return DspOracle()
