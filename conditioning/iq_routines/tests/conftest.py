import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import double_pointer, load_fresh_copy

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32
PI32 = ctypes.POINTER(ctypes.c_int32)

# name: (result type, argument types)
SIGNATURES = {
    "probeScaleReferenceToRms": (D, [PD, PD, PD, PD, D, I32, PD, PD]),
    "probeScaleToMatchEnergy": (D, [PD, PD, D, I32]),
    "probeMeanOffsetIQ": (None, [PD, PD, PD, PD, I32, PD, PD]),
    "probeDerotateIQ": (None, [PD, PD, D, D, I32, PD, PD]),
    "probeRotateIQ": (None, [PD, PD, D, D, I32, PD, PD]),
    "probeSubtractOffsetIQ": (None, [PD, PD, D, D, I32]),
    "probePowerIQ": (None, [I32, PD, PD, PD]),
    "probeMagnitudeMean": (None, [I32, PD, PD, PD, PD]),
    "probeMeanValue": (None, [I32, PD, PD]),
    "probeFindMaxMin": (I32, [I32, PD, PD, PD]),
    "probeFloorPowerOfTwo": (I32, [I32]),
    "probeClampWindow": (None, [I32, I32, I32, I32, I32, PI32, PI32, PI32]),
    "probeSafeAtan2": (D, [D, D]),
    "probeUnwrapPhase": (None, [I32, PD, PD, PD]),
    "probeSplineSetupUniform": (I32, [PD, I32, PD, I32]),
    "probeSplineSetupUniformPair": (I32, [PD, PD, I32, PD, PD, I32]),
    "probeSplineEvalUniform": (D, [PD, PD, D]),
}


@pytest.fixture
def iq(tmp_path):
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_iq_routines_probe.so")
    return load_fresh_copy(source, tmp_path, SIGNATURES)


ptr = double_pointer


def random_iq(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) + 1j * rng.standard_normal(n)
