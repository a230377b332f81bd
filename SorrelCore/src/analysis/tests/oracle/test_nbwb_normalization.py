"""The narrowband and wideband IF normalizations on captures of the
calibration comb through the NumPy IF model."""

import os
import sys

import numpy
import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "..", "tools"))
import if_model  # noqa: E402
import make_nbwb_reference as comb  # noqa: E402
from nbwb_capture import NB_CENTRES, WB_CENTRES, narrowband_capture, wideband_capture  # noqa: E402


def code_values(words, bits):
    w = numpy.asarray(words, dtype=numpy.int64)
    return numpy.where(w >= 1 << (bits - 1), w - (1 << bits), w)


def response(taps, freq, rate):
    k = numpy.arange(len(taps))
    return numpy.exp(-2j * numpy.pi * numpy.outer(freq, k) / rate) @ taps


@pytest.mark.parametrize("setting", [0, 1])
def test_narrowband_recovers_the_model_and_flattens_it(analysis, setting):
    centre = NB_CENTRES[setting]
    code, freq, mag, phase, words = analysis.narrowband(narrowband_capture(setting), setting, bits=18, taps=100)
    assert code == 0
    assert len(freq) == 2 * 215
    assert freq[215] - centre == pytest.approx(comb.first_tone(centre) * comb.STEP - centre, abs=1e-9)
    want_mag, want_phase = if_model.estimated_response(freq, centre)
    assert numpy.max(numpy.abs(mag - want_mag)) < 0.05
    assert numpy.max(numpy.abs(phase - want_phase)) < 0.5

    # The real taps see the IF at a quarter of their rate, IF + d at 25 - d.
    taps = code_values(words, 18) / ((1 << 17) - 1)
    d = numpy.linspace(-19.5, 19.5, 157)
    total = if_model.response(centre + d, centre) * response(taps, 25.0 - d, 100.0)
    assert numpy.ptp(20 * numpy.log10(numpy.abs(total))) < 0.2
    assert numpy.ptp(20 * numpy.log10(numpy.abs(if_model.response(centre + d, centre)))) > 0.5


def test_narrowband_rejects_records_without_a_block_or_a_signal(analysis):
    short = narrowband_capture(0, blocks=1)[:-1]
    assert analysis.narrowband(short)[0] == 8005
    assert analysis.narrowband(numpy.full(204780, 0.5, dtype=numpy.float32))[0] == 8005
    assert analysis.narrowband(narrowband_capture(0, blocks=1))[0] == 0


@pytest.mark.parametrize("setting", [0, 1])
def test_wideband_recovers_the_model_and_flattens_it(analysis, setting):
    centre = WB_CENTRES[setting]
    code, freq, mag, phase, words = analysis.wideband(wideband_capture(setting), setting, bits=18, taps=80)
    assert code == 0
    assert len(freq) == 2 * 584
    want_mag, want_phase = if_model.estimated_response(freq, centre)
    assert numpy.max(numpy.abs(mag - want_mag)) < 0.05
    assert numpy.max(numpy.abs(phase - want_phase)) < 0.5

    # Words: the code in bits 31 .. 14; block 0 the real taps last first,
    # block 2 the imaginary ones. The complex taps at 150 MHz see IF + d at -d.
    w = words.astype(numpy.int64)
    assert numpy.all(w & 0x3FFF == 0)
    codes = code_values(w >> 14, 18) / ((1 << 16) - 1)
    taps = codes[:80][::-1] + 1j * codes[160:240][::-1]
    assert numpy.array_equal(codes[80:160], -codes[160:240])
    d = numpy.linspace(-55.0, 55.0, 221)
    total = numpy.conj(if_model.response(centre + d, centre)) * response(taps, -d, 150.0)
    assert numpy.ptp(20 * numpy.log10(numpy.abs(total))) < 0.2


def test_wideband_rejects_a_record_shorter_than_a_block(analysis):
    iq = wideband_capture(0, blocks=1)
    assert analysis.wideband(iq[:-1])[0] == 8005
    assert analysis.wideband(iq)[0] == 0
    assert analysis.wideband(iq, bits=19)[0] == 8005
