import ctypes
import os

import pytest

from tavik_testlib import load_library, staged_library_path

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32
U32 = ctypes.c_uint32

# name: (result type, argument types)
SIGNATURES = {
    "c_conv": (None, [D, D, PD]),
    "c_conj": (None, [D, D, PD]),
    "c_abs": (None, [D, D, PD]),
    "c_arg": (None, [D, D, PD]),
    "c_exp": (None, [D, D, PD]),
    "c_log": (None, [D, D, PD]),
    "c_sin": (None, [D, D, PD]),
    "c_cos": (None, [D, D, PD]),
    "c_tan": (None, [D, D, PD]),
    "c_sinh": (None, [D, D, PD]),
    "c_cosh": (None, [D, D, PD]),
    "c_tanh": (None, [D, D, PD]),
    "c_sqrt": (None, [D, D, PD]),
    "c_add": (None, [D, D, D, D, PD]),
    "c_sub": (None, [D, D, D, D, PD]),
    "c_mul": (None, [D, D, D, D, PD]),
    "c_div": (None, [D, D, D, D, PD]),
    "c_pow": (None, [D, D, D, D, PD]),
    "fft": (I32, [I32, PD, PD]),
    "Test8087Int": (I32, [I32, I32]),
    "Test8087Float": (None, [D, D, PD]),
    "HighWord": (U32, [U32]),
    "LowWord": (ctypes.c_uint16, [U32]),
    "SwapWords": (U32, [U32]),
    "OffsetHuge": (ctypes.c_void_p, [ctypes.c_void_p, I32]),
    "TickToSecond": (None, [D, U32, U32, PD]),
    "quicksort": (None, [I32, PD]),
    "maketable": (None, [I32, PD, PD, PD]),
    "spline": (None, [I32, D, PD, PD, PD, PD]),
}


@pytest.fixture(scope="session")
def qvmath():
    return load_library(staged_library_path("qvMath.so"), SIGNATURES)


@pytest.fixture(scope="session")
def dptr():
    """Turns a float64 NumPy array into a pointer to its data."""

    def as_pointer(array):
        assert array.dtype.name == "float64" and array.flags.c_contiguous
        return array.ctypes.data_as(PD)

    return as_pointer


@pytest.fixture
def call_complex(qvmath):
    """Calls a complex function of the library and returns its result as a
    Python complex (or float for results of one double)."""

    def call(name, *args):
        out = (ctypes.c_double * 2)(float("nan"), float("nan"))
        getattr(qvmath, name)(*args, out)
        if name in ("c_abs", "c_arg"):
            assert out[1] != out[1], "wrote past a one-double result"
            return out[0]
        return complex(out[0], out[1])

    return call
