"""DSPUtils against numpy.convolve, numpy.correlate, numpy.unwrap and numpy.polyfit."""
import numpy
import pytest
import scipy.signal

rng = numpy.random.default_rng(77)


def all_lags(a, b):
    """numpy.correlate's full result laid out over the lags -(M-1) .. M-1, M = max(len)."""
    m = max(len(a), len(b))
    full = numpy.correlate(a, b, "full")  # lags -(len b - 1) .. len a - 1
    out = numpy.zeros(2 * m - 1, dtype=full.dtype)
    for k, value in enumerate(full):
        out[k - (len(b) - 1) + m - 1] = value
    return out


@pytest.mark.parametrize("na, nb", [(1, 1), (7, 7), (20, 5), (5, 20), (1, 9), (129, 700), (700, 129), (33, 35)])
def test_convolution(oracle, na, nb):
    a, b = rng.normal(size=na), rng.normal(size=nb)
    got = oracle.dsp("conv", a, b)
    assert len(got) == na + nb - 1
    assert numpy.allclose(got, numpy.convolve(a, b), atol=1e-12)


@pytest.mark.parametrize("na, nb", [(7, 7), (20, 5), (5, 20), (1, 4)])
def test_real_and_complex_correlation_over_all_lags(oracle, na, nb):
    a, b = rng.normal(size=na), rng.normal(size=nb)
    got = oracle.dsp("corr", a, b)
    assert numpy.allclose(got, all_lags(a, b), atol=1e-5)
    za = rng.normal(size=na) + 1j * rng.normal(size=na)
    zb = rng.normal(size=nb) + 1j * rng.normal(size=nb)
    got = oracle.dsp("ccorr", za, zb, complex_data=True)
    assert numpy.allclose(got, all_lags(za, zb), atol=1e-5)


@pytest.mark.parametrize("period", [2 * numpy.pi, 360.0, 1.0])
def test_unwrap(oracle, period):
    # A phase ramp with steps below half a period, wrapped into one period.
    steps = rng.uniform(-0.45, 0.45, 300) * period
    phase = numpy.cumsum(steps)
    wrapped = (phase + period / 2) % period - period / 2
    got = oracle.dsp("unwrap", wrapped, p=period)
    assert numpy.allclose(got, numpy.unwrap(wrapped, period=period), atol=1e-9 * period)


def test_unwrap_corrects_at_most_one_period_per_step(oracle):
    # A step above 3 pi: numpy removes two periods, one correction leaves
    # 11 - 2 pi (above pi).
    x = numpy.array([0.0, 11.0])
    got = oracle.dsp("unwrap", x, p=2 * numpy.pi)
    assert got[1] == pytest.approx(11.0 - 2 * numpy.pi)
    assert numpy.unwrap(x)[1] == pytest.approx(11.0 - 4 * numpy.pi)


@pytest.mark.parametrize("n", [2, 3, 50, 1000])
def test_line_fit_matches_polyfit(oracle, n):
    x = numpy.sort(rng.uniform(-10, 10, n))
    y = 3.25 * x - 1.5 + rng.normal(scale=0.5, size=n)
    slope, intercept = oracle.dsp("fit", x, y)
    want = numpy.polyfit(x, y, 1)
    assert slope == pytest.approx(want[0], rel=1e-9, abs=1e-12)
    assert intercept == pytest.approx(want[1], rel=1e-9, abs=1e-12)


@pytest.mark.parametrize("name, frequencies, taps, pass_zero", [
    ("lowpass", [0.1], 31, True),
    ("lowpass", [0.23], 64, True),
    ("highpass", [0.2], 41, False),
    ("bandpass", [0.1, 0.3], 51, False),
])
def test_fir_prototypes_match_firwin(oracle, name, frequencies, taps, pass_zero):
    got = oracle.dsp(name, numpy.array(frequencies), numpy.zeros(taps))
    want = scipy.signal.firwin(taps, frequencies, window="hamming", pass_zero=pass_zero, scale=True, fs=1.0)
    assert numpy.allclose(got, want, atol=1e-12)
