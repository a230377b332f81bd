"""Resampling to 3.84 MHz beside scipy.signal.resample_poly, and the receive
filter beside the textbook formulas and liquid-dsp."""

import ctypes
import ctypes.util
from fractions import Fraction

import numpy
import pytest
import scipy.signal

OUTPUT_RATE = 3.84e6
ALPHA = 0.22


def spectrum_db(x):
    """Amplitude spectrum (dB) of a flat-top windowed record, so that a tone
    between two bins keeps its level, with the frequency of each bin."""
    w = scipy.signal.windows.flattop(len(x))
    s = numpy.fft.fftshift(numpy.fft.fft(x * w)) / numpy.sum(w)
    f = numpy.fft.fftshift(numpy.fft.fftfreq(len(x), 1 / OUTPUT_RATE))
    return f, 20 * numpy.log10(numpy.abs(s) + 1e-15)


def tone_report(y, tone):
    """Peak frequency, peak level and the largest level away from the tone."""
    middle = y[len(y) // 8: len(y) - len(y) // 8]  # clear of both record ends
    f, db = spectrum_db(middle)
    peak = numpy.argmax(db)
    away = numpy.abs(f - f[peak]) > 20e3
    return f[peak], db[peak], numpy.max(db[away])


@pytest.mark.parametrize("rate", [2.56e6, 3.2e6, 6.4e6, 12.8e6, 25.6e6, 51.2e6])
def test_tone_resampled_from_each_preset_matches_resample_poly(tdscdma, rate):
    tone = 317e3
    n = int(rate * 0.004)
    t = numpy.arange(n) / rate
    x = 0.7 * numpy.exp(2j * numpy.pi * tone * t)
    status, ours = tdscdma.resample(rate, x)
    assert status == 0
    ratio = Fraction(int(OUTPUT_RATE), int(rate))
    reference = scipy.signal.resample_poly(x, ratio.numerator, ratio.denominator)
    # The whole block: the length differs by the filter's edges only.
    assert abs(len(ours) - len(reference)) < 0.02 * len(reference)

    f_ours, level_ours, images_ours = tone_report(ours, tone)
    f_ref, level_ref, images_ref = tone_report(reference, tone)
    bin_width = OUTPUT_RATE / (len(ours) * 3 // 4)
    assert abs(f_ours - tone) <= bin_width
    assert abs(f_ours - f_ref) <= bin_width
    assert abs(level_ours - level_ref) < 0.1
    assert abs(level_ours - 20 * numpy.log10(0.7)) < 0.2
    # Images and leakage stay as far below the tone as SciPy's do (within a
    # margin), and well below it in any case.
    assert images_ours - level_ours < max(images_ref - level_ref + 10, -50)


def test_unsupported_rates_are_refused(tdscdma):
    x = numpy.ones(1000, complex)
    for rate in [3.84e6, 6.4e6 + 2, 0.0]:
        status, _ = tdscdma.resample(rate, x)
        assert status == 31, rate
    assert tdscdma.resample(6.4e6 + 0.5, x)[0] == 0


def textbook(kind, count, alpha=ALPHA, sps=3):
    t = (numpy.arange(count) - (count - 1) / 2) / sps + 1e-20
    if kind == 1:
        return numpy.cos(alpha * numpy.pi * t) * numpy.sinc(t) / (1 - (2 * alpha * t) ** 2)
    return ((4 * alpha / numpy.pi) * (numpy.sin((1 - alpha) * numpy.pi * t) / (4 * alpha * t)
                                       + numpy.cos((1 + alpha) * numpy.pi * t)) / (1 - (4 * alpha * t) ** 2))


@pytest.mark.parametrize("kind", [1, 2])
@pytest.mark.parametrize("count", [129, 64])
def test_taps_equal_the_textbook_formulas(tdscdma, kind, count):
    ours = tdscdma.raise_cosine(kind, count)
    expected = textbook(kind, count)
    assert len(ours) == count
    numpy.testing.assert_allclose(ours, expected, rtol=1e-5, atol=1e-6)


def test_root_raised_cosine_matches_liquid_dsp(tdscdma):
    liquid = ctypes.CDLL(ctypes.util.find_library("liquid") or "libliquid.so")
    liquid.liquid_firdes_rrcos.argtypes = [ctypes.c_uint, ctypes.c_uint, ctypes.c_float, ctypes.c_float,
                                           ctypes.POINTER(ctypes.c_float)]
    k, m = 3, 21
    reference = (ctypes.c_float * (2 * k * m + 1))()
    liquid.liquid_firdes_rrcos(k, m, ALPHA, 0.0, reference)
    reference = numpy.array(reference[:], dtype=float)
    ours = tdscdma.raise_cosine(2, 129)[1:-1]  # the centre 127 taps
    scale = numpy.dot(ours, reference) / numpy.dot(reference, reference)
    assert scale > 0
    numpy.testing.assert_allclose(ours, scale * reference, atol=1e-5 * numpy.max(numpy.abs(ours)))
