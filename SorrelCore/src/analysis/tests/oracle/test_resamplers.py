import numpy
import pytest
from scipy import signal

KAISER = ("kaiser", 6.1422)

# flavor: (inRate, outRate, history)
FLAVORS = {0: (5, 3, 14), 1: (10, 3, 46), 2: (5, 6, 14), 3: (2, 3, 14), 4: (20, 3, 46), 5: (40, 3, 46)}


def band_limited_noise(rng, n, edge):
    """White noise low-passed to `edge` of the Nyquist frequency."""
    taps = signal.firwin(301, edge, window=("kaiser", 10))
    return signal.lfilter(taps, 1, rng.normal(size=n + 600))[600:]


@pytest.mark.parametrize("flavor", sorted(FLAVORS))
def test_rate_resampler_tone_against_the_ideal_and_resample_poly(analysis, flavor):
    in_rate, out_rate, h = FLAVORS[flavor]
    # A tone at 0.3 of the lower Nyquist frequency.
    w = 0.3 * numpy.pi * min(1, out_rate / in_rate)
    n = numpy.arange(2000)
    x = numpy.cos(w * n + 0.4)
    y = analysis.rate_resample(x, flavor)
    t = h + numpy.arange(len(y)) * in_rate / out_rate
    assert len(y) == int(numpy.ceil((2000 - 2 * h - 2) * out_rate / in_rate))
    assert numpy.max(numpy.abs(y - numpy.cos(w * t + 0.4))) < 2e-3
    reference = signal.resample_poly(x[h:], out_rate, in_rate, window=KAISER)
    m = len(y) - 30  # resample_poly's own edge lies beyond
    assert numpy.max(numpy.abs(y[20:m] - reference[20:m])) < 3e-3


@pytest.mark.parametrize("flavor", [0, 3, 5])
def test_rate_resampler_band_limited_noise(analysis, flavor):
    in_rate, out_rate, h = FLAVORS[flavor]
    rng = numpy.random.default_rng(flavor)
    x = band_limited_noise(rng, 3000, 0.4 * min(1, out_rate / in_rate))
    y = analysis.rate_resample(x, flavor)
    reference = signal.resample_poly(x[h:], out_rate, in_rate, window=KAISER)
    m = len(y) - 30
    scale = numpy.std(x)
    assert numpy.max(numpy.abs(y[20:m] - reference[20:m])) < 5e-3 * scale * 5


def test_free_ratio_and_complex_data(analysis):
    n = numpy.arange(1500)
    w = 0.2 * numpy.pi
    x = numpy.exp(1j * w * n)
    y = analysis.rate_resample(x, 6, 7, 4)
    t = 46 + numpy.arange(len(y)) * 7 / 4
    assert numpy.max(numpy.abs(y - numpy.exp(1j * w * t))) < 2e-3


@pytest.mark.parametrize("factor", [1.9, 2.5, 0.7, 0.31])
def test_arbitrary_factor_against_the_ideal(analysis, factor):
    w = 0.25 * numpy.pi * min(1, factor)
    n = numpy.arange(1200)
    x = numpy.sin(w * n)
    h, y = analysis.arb_resample(x, factor)
    expected_h = int(90 / 2) + 1 if factor >= 1 else int(90 / (2 * numpy.float32(factor))) + 1
    assert h == expected_h
    t = h + numpy.arange(len(y)) / numpy.float64(numpy.float32(factor))
    assert len(y) > 0
    assert numpy.max(numpy.abs(y - numpy.sin(w * t))) < 5e-4


def test_quoted_case_against_the_ideal_and_resample_poly(analysis):
    n = numpy.arange(401)
    x = numpy.exp(1j * numpy.pi * n / 8)
    h, y = analysis.arb_resample(x, 1.9, 90, 16, 0.9, 6.1422)
    assert h == 46
    t = h + numpy.arange(len(y)) / numpy.float64(numpy.float32(1.9))
    ideal = numpy.exp(1j * numpy.pi * t / 8)
    assert ideal[28].real == pytest.approx(0.285336, abs=1e-6)
    assert ideal[452].imag == pytest.approx(-0.999146, abs=1e-6)
    assert y[28].real == pytest.approx(ideal[28].real, abs=1e-4)
    assert y[452].imag == pytest.approx(ideal[452].imag, abs=1e-4)
    reference = signal.resample_poly(x[h:], 19, 10, window=KAISER)
    assert numpy.max(numpy.abs(y[40:500] - reference[40:500])) < 1e-3
