import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import load_library

PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32

SIGNATURES = {
    "probeOverlapAdd": (I32, [I32, I32, I32, I32, PD, PD, PD, PD, I32, PD, PD, I32, I32]),
    "probeOverlapSave": (I32, [I32, I32, I32, PD, PD, PD, PD, I32, PD, PD, I32]),
}


@pytest.fixture(scope="session")
def engines():
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_block_engine_probe.so"), SIGNATURES)


def ptr(array):
    """A float64 NumPy array as a pointer to its data; None stays None."""
    if array is None:
        return None
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(PD)
