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


@pytest.fixture(scope="session")
def oracle():
    return Oracle()
