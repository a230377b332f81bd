import ctypes
import os

import numpy
import pytest

REAL32, REAL64, CPLX32, CPLX64 = range(4)


class Oracle:
    """The C interface of the reference library, taking NumPy arrays."""

    def __init__(self):
        path = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelOracle.so")
        self.lib = ctypes.CDLL(path)
        self.lib.sorrel_oracle_crc32.restype = ctypes.c_uint
        self.lib.sorrel_oracle_crc32.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint]
        self.lib.sorrel_oracle_vector_crc32.restype = ctypes.c_uint
        for name in ("vector_crc32", "real_statistics", "dump_file", "dump_console"):
            getattr(self.lib, "sorrel_oracle_" + name).argtypes = None
        self.lib.sorrel_oracle_erf.restype = ctypes.c_double
        self.lib.sorrel_oracle_erf.argtypes = [ctypes.c_float]
        self.lib.sorrel_oracle_real_math.argtypes = [
            ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_double,
            ctypes.c_void_p]

    @staticmethod
    def _values(kind, values):
        values = numpy.asarray(values)
        if kind in (CPLX32, CPLX64):
            flat = numpy.empty(2 * len(values), numpy.float64)
            flat[0::2] = values.real
            flat[1::2] = values.imag
        else:
            flat = numpy.ascontiguousarray(values, numpy.float64)
        return flat, len(values)

    def crc32(self, data, crc=0):
        return self.lib.sorrel_oracle_crc32(data, len(data), crc)

    def vector_crc32(self, kind, values):
        flat, n = self._values(kind, values)
        return self.lib.sorrel_oracle_vector_crc32(kind, flat.ctypes.data_as(ctypes.c_void_p), n)

    def real_statistics(self, kind, values):
        flat, n = self._values(kind, values)
        out = numpy.zeros(8)
        rc = self.lib.sorrel_oracle_real_statistics(
            kind, flat.ctypes.data_as(ctypes.c_void_p), n, out.ctypes.data_as(ctypes.c_void_p))
        assert rc == 0
        return out

    def dump_file(self, kind, values, path):
        flat, n = self._values(kind, values)
        return self.lib.sorrel_oracle_dump_file(
            kind, flat.ctypes.data_as(ctypes.c_void_p), n, str(path).encode())

    def dump_console(self, kind, values, shown):
        flat, n = self._values(kind, values)
        return self.lib.sorrel_oracle_dump_console(kind, flat.ctypes.data_as(ctypes.c_void_p), n, shown)

    def real_math(self, op, kind, a, b=None, p=0.0):
        """The operation on float64 arrays a (and b) held in a vector of the kind."""
        a = numpy.ascontiguousarray(a, numpy.float64)
        b = None if b is None else numpy.ascontiguousarray(b, numpy.float64)
        out = numpy.zeros(len(a) + 1)
        n = self.lib.sorrel_oracle_real_math(
            op.encode(), kind, a.ctypes.data, None if b is None else b.ctypes.data, len(a), p, out.ctypes.data)
        assert n >= 0, (op, n)
        return out[:n]

    def complex_math(self, op, values):
        flat, n = self._values(CPLX64, values)
        out = numpy.zeros(2 * n)
        count = self.lib.sorrel_oracle_complex_math(
            op.encode(), flat.ctypes.data_as(ctypes.c_void_p), n, out.ctypes.data_as(ctypes.c_void_p))
        assert count >= 0, op
        return out[0:2 * count:2] + 1j * out[1:2 * count:2]

    def erf(self, x):
        return self.lib.sorrel_oracle_erf(x)

    def matrix(self, op, kind, a, b=None):
        """(code, result) of a matrix operation; a and b are 2-D arrays."""
        a = numpy.ascontiguousarray(a, numpy.float64)
        b = a if b is None else numpy.ascontiguousarray(b, numpy.float64)
        out = numpy.zeros(max(a.size, 1) * max(b.size, 1) + a.size)
        shape = numpy.zeros(2, numpy.int32)
        code = self.lib.sorrel_oracle_matrix(
            op.encode(), kind, a.ctypes.data_as(ctypes.c_void_p), a.shape[0], a.shape[1],
            b.ctypes.data_as(ctypes.c_void_p), b.shape[0], b.shape[1], out.ctypes.data_as(ctypes.c_void_p),
            shape.ctypes.data_as(ctypes.c_void_p))
        if code != 0:
            return code, None
        return 0, out[:shape[0] * shape[1]].reshape(shape[0], shape[1])

    def integer(self, op, bits, a, b=None, c=0):
        """A VecInt16 (bits 16) or VecInt32 (bits 32) operation; the result as int64."""
        a = numpy.ascontiguousarray(a, numpy.int32)
        b = None if b is None else numpy.ascontiguousarray(b, numpy.int32)
        out = numpy.zeros(max(len(a), 1), numpy.int64)
        n = self.lib.sorrel_oracle_integer(
            op.encode(), bits, a.ctypes.data_as(ctypes.c_void_p),
            None if b is None else b.ctypes.data_as(ctypes.c_void_p), len(a), c,
            out.ctypes.data_as(ctypes.c_void_p))
        assert n >= 0, op
        return out[:n]


@pytest.fixture(scope="session")
def oracle():
    return Oracle()
