import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import load_library

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32

# name: (result type, argument types)
SIGNATURES = {
    "probeFftIpp": (I32, [I32, PD, PD, PD, PD]),
    "probeFftIppInPlace": (I32, [I32, PD, PD]),
    "probeFftSlotInPlace": (I32, [I32, PD, PD]),
    "probeFftSlotCopy": (I32, [I32, PD, PD, PD, PD]),
    "probeFftRadix2": (I32, [I32, PD, PD]),
    "probeStoreSamplingInterval": (I32, [D]),
    "probeStoreSymbolRate": (I32, [D]),
    "probeBuildFlatnessTable": (I32, [PD, PD, I32]),
    "probeSelectFilter": (I32, [ctypes.c_char_p, D]),
    "probeUpdateFilter": (I32, [ctypes.c_char_p, D]),
    "probeOverlapProcessCore": (I32, [PD, PD, I32, I32, I32, PD, PD]),
    "probeSamplingInterval": (D, []),
    "probeSymbolPeriod": (D, []),
    "probeCorrection": (I32, [PD, PD]),
    "probeFilter": (I32, [PD, PD]),
}

GRID = 2048


def _load(name):
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], name), SIGNATURES)


@pytest.fixture(scope="session")
def fsp():
    """The first test library carrying the framework."""
    return _load("fsp_framework_probe_a.so")


@pytest.fixture(scope="session")
def fsp_other():
    """The second test library, with its own copy of the framework."""
    return _load("fsp_framework_probe_b.so")


def ptr(array):
    """A float64 NumPy array as a pointer to its data; None stays None."""
    if array is None:
        return None
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(PD)


def table(read):
    """A grid table of the library as a complex array, with its flag."""
    re, im = np.zeros(GRID), np.zeros(GRID)
    flag = read(ptr(re), ptr(im))
    return flag, re + 1j * im


def impulse_response(response):
    """The 1024 lags -512 .. 511 of a grid response, as the block processing
    applies it: unscaled inverse of the forward-scaled block spectrum."""
    h = np.fft.ifft(response)
    return np.concatenate([h[GRID - 512:], h[:512]])


def convolve_zero_delay(x, h):
    """x convolved with lags -512 .. 511, at the times of x."""
    return np.convolve(x, h)[512:512 + len(x)]


def random_iq(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n), rng.standard_normal(n)
