import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import load_fresh_copy

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32

# name: (result type, argument types)
SIGNATURES = {
    "probeFilterBlocks": (I32, [PD, PD, I32, I32, I32, PD, PD]),
    "probeMultiplyTable": (None, [PD, PD, I32, PD, PD, PD, PD]),
    "probeBuildCorrectionTable": (I32, [PD, PD, I32]),
    "probeBuildFilterTable": (I32, [ctypes.c_char_p, D, D, D]),
    "probeDisableFilter": (None, []),
    "probeInstallFilterTable": (I32, [PD, PD, I32]),
    "probeGridSize": (I32, []),
    "probeCorrection": (I32, [PD, PD]),
    "probeFilter": (I32, [PD, PD]),
    "probeFftBlocked": (I32, [I32, PD, PD]),
    "probeFftRadix2": (I32, [I32, PD, PD]),
    "probeBitRevBlocks": (None, [I32, I32, PD, PD]),
}


def _fresh(tmp_path, build):
    """A copy of a probe loaded from a path of its own: a framework copy
    with the state it has at load."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_family_a_probe_%s.so" % build)
    return load_fresh_copy(source, tmp_path, SIGNATURES)


@pytest.fixture
def fsp(tmp_path):
    """The build whose short records fail (maximum P 16), freshly loaded."""
    return _fresh(tmp_path, "short_fails")


@pytest.fixture
def fsp_passes(tmp_path):
    """The build whose short records pass (maximum P 4; its single-size
    transform takes at most 1024 points), freshly loaded."""
    return _fresh(tmp_path, "short_passes")


@pytest.fixture
def fsp_grid4096(tmp_path):
    """The build with the 4096-point grid set up by default (no correction)."""
    return _fresh(tmp_path, "grid4096")


@pytest.fixture
def fsp_grid4096_flat(tmp_path):
    """The build with the 4096-point grid whose default is the flat
    1024-point correction."""
    return _fresh(tmp_path, "grid4096_flat")


def ptr(array):
    """A float64 NumPy array as a pointer to its data; None stays None."""
    if array is None:
        return None
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(PD)


def table(read, grid):
    """A table of the library as a complex array, with its valid flag."""
    re, im = np.zeros(grid), np.zeros(grid)
    flag = read(ptr(re), ptr(im))
    return flag, re + 1j * im


def bin_frequencies(grid):
    """The frequency of each bin in FFT order, in bins; the Nyquist bin negative."""
    k = np.arange(grid)
    return np.where(k < grid // 2, k, k - grid)


def filter_blocks(lib, x, flags, phases, out_len=None):
    """Runs the block filter on a complex record: (result, output, input after)."""
    re, im = np.ascontiguousarray(x.real).copy(), np.ascontiguousarray(x.imag).copy()
    n = len(x)
    size = out_len if out_len is not None else n * max(phases, 0)
    out_re, out_im = np.full(size, np.nan), np.full(size, np.nan)
    result = lib.probeFilterBlocks(ptr(re), ptr(im), flags, phases, n, ptr(out_re), ptr(out_im))
    return result, out_re + 1j * out_im, re + 1j * im


def random_iq(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) + 1j * rng.standard_normal(n)
