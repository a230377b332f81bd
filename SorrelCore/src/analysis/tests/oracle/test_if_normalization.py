import os
import sys

import numpy
import pytest
from scipy import signal

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
import if_model  # noqa: E402

# table index, taps, -3 dB point, below -60 dB from, below -120 dB from, centre value
# (the narrowband tables come within 0.0025 of the quoted centres; the
# high-resolution table was designed to its centre value)
LOW_PASS = [
    (0, 113, 0.205, 0.235, 0.25, 0.417801992385856),
    (1, 121, 0.215, 0.245, 0.255, 0.4378773820027208),
    (4, 121, 0.2216, 0.2515, 0.26, 0.4528341982959719),
]


@pytest.mark.parametrize("which,taps,f3,f60,f120,centre", LOW_PASS)
def test_low_pass_tables_meet_their_stated_points(analysis, which, taps, f3, f60, f120, centre):
    h = analysis.if_lowpass(which)
    assert len(h) == taps
    assert numpy.array_equal(h, h[::-1])
    assert abs(numpy.sum(h) - 1.0) < 1e-12
    assert numpy.argmax(h) == taps // 2
    assert abs(h[taps // 2] - centre) < (1e-12 if which == 4 else 0.0025)
    w, response = signal.freqz(h, worN=1 << 16, fs=1.0)
    db = 20 * numpy.log10(numpy.abs(response))
    passband = db[w <= 0.18]
    assert numpy.ptp(passband) <= 0.003
    crossing = w[numpy.argmax(db < -3.0)]
    assert abs(crossing - f3) < 0.001
    assert db[w >= f60].max() <= -60.0
    assert db[w >= f120].max() <= -120.0


def test_objects_copy_the_first_113_taps(analysis):
    assert numpy.array_equal(analysis.if_lowpass(2), analysis.if_lowpass(0))
    assert numpy.array_equal(analysis.if_lowpass(3), analysis.if_lowpass(1)[:113])


def baseband_response(taps, offsets_mhz, rate):
    """Response of complex taps (rate in MHz) at the given frequencies."""
    k = numpy.arange(len(taps))
    return numpy.exp(-2j * numpy.pi * numpy.outer(offsets_mhz, k) / rate) @ taps


@pytest.mark.parametrize("span,rate,if_freq", [(110.0, 150.0, 225.0), (40.0, 60.0, 90.0)])
def test_designed_filter_flattens_the_model(analysis, span, rate, if_freq):
    tones = if_freq + numpy.arange(-60, 61) * (span / 100.0)
    mag, phase = if_model.estimated_response(tones, if_freq)
    words, chosen, whole, gain, delay = analysis.filter_generator(span, rate, if_freq, tones, mag, phase)
    assert len(words) == 320 and len(chosen) == 80 and len(whole) == (256 + 112) // 2

    # The IF sits at three quarters of the filter's rate (1.5 times the
    # baseband rate): sampled there, the component at IF + d reaches the
    # baseband filter at -d as its mirror image, with the conjugate phase.
    d = numpy.linspace(-span / 2, span / 2, 221)
    for taps in (whole, chosen):
        seen = numpy.conj(if_model.response(if_freq + d, if_freq))
        total = seen * baseband_response(taps, -d, rate)
        total_db = 20 * numpy.log10(numpy.abs(total))
        total_deg = if_model.line_residual(numpy.rad2deg(numpy.unwrap(numpy.angle(total))))
        assert numpy.ptp(total_db) < 0.1, numpy.ptp(total_db)  # within +-0.05 dB
        assert numpy.max(numpy.abs(total_deg)) < 0.5, numpy.max(numpy.abs(total_deg))
    # Without the filter the model is far from flat.
    model = if_model.response(if_freq + d, if_freq)
    assert numpy.ptp(20 * numpy.log10(numpy.abs(model))) > 0.5

    # Gain and group delay of the chosen taps at 0 Hz, the delay as the
    # slope of the unwrapped phase (np.polyfit) near 0 Hz.
    assert gain == pytest.approx(20 * numpy.log10(abs(numpy.sum(chosen))) - 6.02059991327962, abs=1e-9)
    f = numpy.linspace(-1e-4, 1e-4, 11)
    phase0 = numpy.unwrap(numpy.angle(baseband_response(chosen, f, 1.0)))
    assert delay == pytest.approx(-numpy.polyfit(2 * numpy.pi * f, phase0, 1)[0], abs=1e-5)
