import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
FORMS = {"f32": 0, "f64": 1, "v32": 2, "v64": 3}


class UnitOracle:
    """The unit conversions of the library, taking and giving NumPy arrays."""

    def __init__(self):
        path = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelUnitConversionOracle.so")
        self.lib = ctypes.CDLL(path)
        self.lib.sorrel_unit_convert.argtypes = [
            ctypes.c_char_p, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int]
        self.lib.sorrel_unit_name.restype = ctypes.c_char_p

    def names(self):
        return [self.lib.sorrel_unit_name(i).decode() for i in range(self.lib.sorrel_unit_count())]

    def convert(self, name, form, x, in_place=False):
        x = numpy.ascontiguousarray(x, dtype=float)
        out = numpy.zeros(len(x))
        status = self.lib.sorrel_unit_convert(name.encode(), FORMS[form], x.ctypes.data_as(DOUBLE_P), len(x),
                                              out.ctypes.data_as(DOUBLE_P), int(in_place))
        assert status == 0, (name, form)
        return out


@pytest.fixture(scope="session")
def units():
    return UnitOracle()
