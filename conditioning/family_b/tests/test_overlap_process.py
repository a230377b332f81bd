"""Block processing against direct convolution (NumPy) and band-limited
interpolation (SciPy), and the independence of two libraries."""

import numpy as np
import pytest
import scipy.signal

from conftest import GRID, convolve_zero_delay, impulse_response, ptr, random_iq, table

CORRECTION, FILTER, WRITE_BACK = 1, 2, 4
SINGLE = 1e-5
LENGTHS = [1, 2, 511, 512, 513, 1000, 1023, 1024, 1025, 1500, 1536, 2047, 2048, 2049, 3000, 5000]


def run(lib, inI, inQ, flags, phases, n, outI=None, outQ=None):
    return lib.probeOverlapProcessCore(ptr(inI), ptr(inQ), flags, phases, n, ptr(outI), ptr(outQ))


@pytest.fixture
def filtered(fsp):
    """The measurement filter of the library: root nyquist at 4 samples per symbol."""
    assert fsp.probeStoreSamplingInterval(1.0) == 0
    assert fsp.probeStoreSymbolRate(0.25) == 0
    assert fsp.probeSelectFilter(b"root nyquist", 0.35) == 0
    selected, response = table(fsp.probeFilter)
    assert selected == 1
    return response


@pytest.fixture
def corrected(fsp):
    """A correction table of a tilted, turning response."""
    n = 256
    f = np.fft.fftfreq(n) * n
    assert fsp.probeBuildFlatnessTable(ptr(0.03 * f), ptr(0.4 * f), n) == 0
    valid, correction = table(fsp.probeCorrection)
    assert valid == 1
    yield correction
    assert fsp.probeBuildFlatnessTable(None, None, 64) == 0


@pytest.mark.parametrize("n", LENGTHS)
def test_filter_is_a_convolution_with_its_1024_taps(fsp, filtered, n):
    inI, inQ = random_iq(n, n)
    outI, outQ = np.full(n, np.nan), np.full(n, np.nan)
    assert run(fsp, inI, inQ, FILTER, 1, n, outI, outQ) == 0
    want = convolve_zero_delay(inI + 1j * inQ, impulse_response(filtered))
    np.testing.assert_allclose(outI + 1j * outQ, want, rtol=0, atol=SINGLE)


@pytest.mark.parametrize("n", [1, 1024, 1025, 2048, 5000])
def test_correction_is_a_convolution_with_its_taps(fsp, corrected, n):
    inI, inQ = random_iq(n, 7 * n)
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, inI, inQ, CORRECTION, 1, n, outI, outQ) == 0
    want = convolve_zero_delay(inI + 1j * inQ, impulse_response(corrected))
    np.testing.assert_allclose(outI + 1j * outQ, want, rtol=0, atol=SINGLE)


@pytest.mark.parametrize("n", [1, 1000, 1024, 1500, 2048, 5000])
def test_nothing_applied_gives_the_input_back(fsp, n):
    inI, inQ = random_iq(n, n + 3)
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, inI, inQ, 0, 1, n, outI, outQ) == 0
    np.testing.assert_allclose(outI + 1j * outQ, inI + 1j * inQ, rtol=0, atol=SINGLE)


def test_correction_and_filter_together(fsp, filtered):
    # A flat 6.02 dB correction halves the filtered signal.
    assert fsp.probeBuildFlatnessTable(ptr(np.full(64, 6.020599913279624)), None, 64) == 0
    n = 3000
    inI, inQ = random_iq(n, 11)
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, inI, inQ, CORRECTION | FILTER, 1, n, outI, outQ) == 0
    want = 0.5 * convolve_zero_delay(inI + 1j * inQ, impulse_response(filtered))
    np.testing.assert_allclose(outI + 1j * outQ, want, rtol=0, atol=SINGLE)
    assert fsp.probeBuildFlatnessTable(None, None, 64) == 0


def test_nyquist_pulse_is_centred_on_the_impulse(fsp):
    assert fsp.probeStoreSamplingInterval(1.0) == 0
    assert fsp.probeStoreSymbolRate(0.25) == 0
    assert fsp.probeSelectFilter(b"nyquist", 1.0) == 0
    n, at = 2000, 1100
    inI = np.zeros(n)
    inI[at] = 1.0
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, inI, None, FILTER, 1, n, outI, outQ) == 0
    assert np.argmax(outI) == at
    np.testing.assert_allclose(outI[at - 300:at], outI[at + 300:at:-1], atol=SINGLE)
    np.testing.assert_allclose(outQ, 0, atol=SINGLE)


def test_two_phases_interpolate_half_way(fsp):
    # A periodic band-limited signal: SciPy's resampling is its exact
    # interpolation. Block edges cost a little accuracy, and the ends of
    # the signal have no neighbours, so only the inside is compared.
    n = 4096
    t = np.arange(n)
    rng = np.random.default_rng(4)
    signal = sum(rng.standard_normal() * np.cos(2 * np.pi * k * t / n + rng.uniform(0, 6)) for k in range(1, 600, 37))
    outI, outQ = np.empty(2 * n), np.empty(2 * n)
    assert run(fsp, signal, None, 0, 2, n, outI, outQ) == 0
    np.testing.assert_allclose(outI[0::2], signal, atol=SINGLE)
    want = scipy.signal.resample(signal, 2 * n)
    inside = slice(2 * 600 + 1, 2 * (n - 600), 2)
    scale = np.max(np.abs(signal))
    assert np.max(np.abs(outI[inside] - want[inside])) < 5e-4 * scale
    # The half-sample shift turns what the block edges put at half the
    # sampling rate into a small imaginary part.
    np.testing.assert_allclose(outQ[0::2], 0, atol=SINGLE)
    assert np.max(np.abs(outQ[inside])) < 5e-4 * scale


def test_write_back_alone_and_with_one_phase(fsp, filtered):
    n = 2600
    inI, inQ = random_iq(n, 21)
    want = convolve_zero_delay(inI + 1j * inQ, impulse_response(filtered))

    i0, q0 = inI.copy(), inQ.copy()
    untouched = np.full(n, -7.0)
    assert run(fsp, i0, q0, FILTER | WRITE_BACK, 0, n, untouched, untouched) == 0
    np.testing.assert_allclose(i0 + 1j * q0, want, rtol=0, atol=SINGLE)
    np.testing.assert_array_equal(untouched, np.full(n, -7.0))

    i1, q1 = inI.copy(), inQ.copy()
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, i1, q1, FILTER | WRITE_BACK, 1, n, outI, outQ) == 0
    np.testing.assert_array_equal(i1, outI)
    np.testing.assert_array_equal(q1, outQ)
    np.testing.assert_array_equal(i1, i0)


@pytest.mark.parametrize("n", [700, 1025, 1600, 2048, 4100])
def test_absent_q_is_a_zero_q_input(fsp, filtered, n):
    inI, _ = random_iq(n, n)
    outI, outQ = np.empty(n), np.empty(n)
    assert run(fsp, inI, None, FILTER, 1, n, outI, outQ) == 0
    want = convolve_zero_delay(inI, impulse_response(filtered))
    np.testing.assert_allclose(outI + 1j * outQ, want, rtol=0, atol=SINGLE)
    # Written back: only I, and no Q output.
    back = inI.copy()
    assert run(fsp, back, None, FILTER | WRITE_BACK, 1, n, outI, None) == 0
    np.testing.assert_allclose(back, want.real, rtol=0, atol=SINGLE)


def test_libraries_share_no_state(fsp, fsp_other):
    assert fsp.probeStoreSamplingInterval(1e-6) == 0
    assert fsp.probeStoreSymbolRate(1e5) == 0
    assert fsp.probeSelectFilter(b"gauss", 0.3) == 0
    assert fsp.probeBuildFlatnessTable(ptr(np.full(64, 3.0)), None, 64) == 0
    assert fsp.probeSamplingInterval() == 1e-6

    assert fsp_other.probeSamplingInterval() == 0.0
    assert fsp_other.probeSymbolPeriod() == 0.0
    assert table(fsp_other.probeFilter)[0] == 0
    assert table(fsp_other.probeCorrection)[0] == 0
    assert fsp_other.probeUpdateFilter(None, 0.0) == -1  # no rates there
    # And the other way round.
    assert fsp_other.probeStoreSamplingInterval(2e-6) == 0
    assert fsp.probeSamplingInterval() == 1e-6
    assert fsp.probeBuildFlatnessTable(None, None, 64) == 0
