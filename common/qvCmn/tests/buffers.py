"""Pointers to NumPy arrays for the library's buffer arguments."""
import ctypes

PD = ctypes.POINTER(ctypes.c_double)
PI = ctypes.POINTER(ctypes.c_int32)


def dp(a):
    assert a.dtype.name == "float64" and a.flags.c_contiguous
    return a.ctypes.data_as(PD)


def ip(a):
    assert a.dtype.name == "int32" and a.flags.c_contiguous
    return a.ctypes.data_as(PI)
