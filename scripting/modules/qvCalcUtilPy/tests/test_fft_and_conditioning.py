"""fft in place against NumPy, and the module's own copy of the
signal-conditioning framework behind its five methods."""

import numpy as np
import pytest

import qvCalcUtilPy as cu

RNG = np.random.default_rng(62)


def test_forward_fft_is_scaled_by_one_over_n():
    x = RNG.normal(size=256) + 1j * RNG.normal(size=256)
    i, q = x.real.copy(), x.imag.copy()
    assert cu.fft(i, q) == 0
    expected = np.fft.fft(x) / 256
    # the transform runs in single precision
    np.testing.assert_allclose(i + 1j * q, expected, atol=1e-6)


def test_inverse_fft_undoes_the_forward_one():
    x = RNG.normal(size=64) + 1j * RNG.normal(size=64)
    i, q = x.real.copy(), x.imag.copy()
    assert cu.fft(i, q, 1) == 0
    assert cu.fft(i, q, -1) == 0
    np.testing.assert_allclose(i + 1j * q, x, atol=1e-5)


def test_fft_refusals():
    i, q = np.ones(1000), np.zeros(1000)
    assert cu.fft(i, q) == -1
    assert np.array_equal(i, np.ones(1000)) and not q.any()
    with pytest.raises(ValueError, match="^only 1 or -1$"):
        cu.fft(np.ones(8), np.zeros(8), 2)
    with pytest.raises(ValueError, match="^must be same length$"):
        cu.fft(np.ones(8), np.zeros(4))
    readonly = np.ones(8)
    readonly.flags.writeable = False
    with pytest.raises(ValueError):
        cu.fft(readonly, np.zeros(8))


def test_conditioning_setters_return_the_frameworks_result():
    # The methods are shared with qvCalcTimePy (tested there in full); here
    # they work on this module's own copy of the framework.
    assert cu.fspSetSamplingRate(0.0) == -1
    assert cu.fspSetSymbolRate(1e5) == 0
    assert cu.fspSetFlatnessTable(np.zeros(32), np.zeros(32)) == -1
    with pytest.raises(ValueError, match="^array must be one-dimensional and of type DOUBLE$"):
        cu.fspSetFlatnessTable(np.zeros(256, dtype=np.int32), np.zeros(256))


def test_a_filter_is_applied_and_state_is_the_modules_own():
    import qvCalcTimePy as ct
    assert cu.fspSetSamplingRate(1e6) == 0
    assert cu.fspSetSymbolRate(1e5) == 0
    assert cu.fspSetFlatnessTable(np.zeros(256), np.zeros(256)) == 0
    assert cu.fspSetMeasurementFilter("gauss", 0.3) == 0
    i, q = RNG.normal(size=4096), RNG.normal(size=4096)
    out = np.zeros(4096), np.zeros(4096)
    assert cu.fspOverlapProcess(i, q, *out) == 0
    assert not np.allclose(out[0], i, atol=1e-3)  # the filter smooths the noise
    # The time module's copy keeps its own (unfiltered) state.
    assert ct.fspSetSamplingRate(1e6) == 0
    assert ct.fspSetFlatnessTable(np.zeros(256), np.zeros(256)) == 0
    assert ct.fspSetMeasurementFilter("none at all", 0.3) == -1
    plain = np.zeros(4096), np.zeros(4096)
    assert ct.fspOverlapProcess(i, q, *plain) == 0
    np.testing.assert_allclose(plain[0], i, atol=1e-5)
    assert cu.fspSetMeasurementFilter("none at all", 0.3) == -1
