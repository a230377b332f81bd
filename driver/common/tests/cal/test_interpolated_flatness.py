"""The interpolated flatness of frame bins against numpy.interp over the
baseband table (entries 0 .. 800 of 1024) and an IF table (-340 .. 300), on
seeded random tables and frequencies, the grid points themselves and the
edges."""

import ctypes
import os

import numpy
import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_cal_probe.so"))
DOUBLES = numpy.ctypeslib.ndpointer(dtype=numpy.float64, flags="C_CONTIGUOUS")
PROBE.CalProbeInterpolatedFlatness.restype = None
PROBE.CalProbeInterpolatedFlatness.argtypes = [DOUBLES, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                               ctypes.c_int32, DOUBLES, DOUBLES, ctypes.c_int32]
STEP = 25e3


def flatness(table, first, low, high, f):
    out = numpy.zeros(len(f))
    PROBE.CalProbeInterpolatedFlatness(table, len(table), first, low, high, f, out, len(f))
    return out


@pytest.mark.parametrize("first, count, low, high", [(0, 1024, 0, 800), (-340, 641, -340, 300), (-480, 881, -340, 300)])
def test_against_numpy_interp(first, count, low, high):
    rng = numpy.random.default_rng(2026)
    table = rng.normal(0, 1.5, count)
    span = (high - low) * STEP
    f = numpy.concatenate([
        rng.uniform(low * STEP - 0.2 * span, high * STEP + 0.2 * span, 4000),  # beyond both ends too
        numpy.arange(low, high + 1) * STEP,                                     # on the grid
        (numpy.arange(low, high) + 0.5) * STEP,                                 # halfway: the mean
        [low * STEP - 1e-3, high * STEP, high * STEP + 1e-3, 1e12, -1e12],
    ])
    index = numpy.arange(low, high + 1)
    expected = numpy.interp(f / STEP, index, table[index - first])
    numpy.testing.assert_allclose(flatness(table, first, low, high, f), expected, rtol=0, atol=1e-12)


def test_halfway_is_the_mean_and_the_ends_are_taken_as_they_are():
    table = numpy.arange(1024, dtype=numpy.float64) ** 2
    got = flatness(table, 0, 0, 800, numpy.array([12.5e3, 1012.5e3, 20.5e6, 20e6, -1.0, numpy.nan]))
    assert list(got) == [0.5, (40 ** 2 + 41 ** 2) / 2, 800 ** 2, 800 ** 2, 0.0, 0.0]
