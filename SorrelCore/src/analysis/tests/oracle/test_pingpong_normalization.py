"""The ping-pong normalization against a NumPy model of two interleaved
converters with a known gain and phase mismatch."""

import os
import sys

import numpy
import pytest
from scipy.interpolate import CubicSpline

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "tools"))
import pingpong_model as model  # noqa: E402
from sorrel_dump import read_dump  # noqa: E402

TONES = model.TONES
MAG_TOLERANCE = 0.01  # dB
PHASE_TOLERANCE = 0.1  # degrees


def model_data():
    return TONES, model.mismatch_db(TONES), model.mismatch_deg(TONES)


def test_sweep_recovers_the_converters_mismatch(pingpong):
    indices = [0, 7, 60, 119, 120, 121, 122, 123, 200, 242]
    blocks = [model.channel_blocks(TONES[i], theta=0.1 + 0.7 * k) for k, i in enumerate(indices)]
    code, data = pingpong.steps(indices, [b[0] for b in blocks], [b[1] for b in blocks])
    assert code == 0
    freq = data["freq"][indices]
    # The tone on the transform's bin grid: within half a bin of the step's tone.
    assert numpy.all(numpy.abs(freq - TONES[indices]) <= 0.5 * 150.0 / model.BLOCK)
    mag, pha = data["magDiff"][indices], data["phaDiff"][indices]
    measured = numpy.array(indices) != 121
    assert numpy.max(numpy.abs(mag - model.mismatch_db(freq))[measured]) < MAG_TOLERANCE
    assert numpy.max(numpy.abs(pha - model.mismatch_deg(freq))[measured]) < PHASE_TOLERANCE
    # The centre point comes from its neighbours (linear amplitudes averaged).
    lin = (10 ** (data["magDiff"][120] / 20) + 10 ** (data["magDiff"][122] / 20)) / 2
    assert data["magDiff"][121] == pytest.approx(20 * numpy.log10(lin), abs=1e-12)
    assert data["phaDiff"][121] == pytest.approx((data["phaDiff"][120] + data["phaDiff"][122]) / 2, abs=1e-12)
    # Steps not run keep 0; index 0 cleared the frequencies.
    assert data["freq"][1] == 0 and data["magDiff"][1] == 0


def test_centre_step_alone_gives_zero_level_and_the_interleaving_phase(pingpong):
    first, second = model.channel_blocks(225.0)
    code, data = pingpong.steps([121], [first], [second])
    assert code == 0
    assert data["freq"][121] == 225.0
    assert data["magDiff"][121] == 0.0
    assert data["phaDiff"][121] == pytest.approx(-90.0, abs=1e-12)


def test_tone_level_and_phase_with_and_without_the_bin(pingpong):
    # A tone exactly on a bin of the channel transform (187.5 MHz: 37.5 MHz).
    k = numpy.arange(model.BLOCK)
    block = numpy.cos(2 * numpy.pi * 37.5 * k / 150.0 + 0.4)
    code, bin_, level1, phase1 = pingpong.tone(block, 187.5, form=1)
    assert code == 0 and bin_ == model.BLOCK // 4
    code, _, level2, phase2 = pingpong.tone(block, 187.5, form=2)
    assert code == 0
    assert phase1 == pytest.approx(numpy.degrees(0.4), abs=1e-3)
    assert level1 == pytest.approx(level2, abs=0.01)
    # The direct sum turns with the single-precision pi: over half a block
    # that moves the phase by some degrees.
    pi = float(numpy.float32(numpy.pi))
    w = numpy.float32(block) * numpy.float32(0.35875 - 0.48829 * numpy.cos(2 * numpy.pi * k / (len(k) - 1))
                                             + 0.14128 * numpy.cos(4 * numpy.pi * k / (len(k) - 1))
                                             - 0.01168 * numpy.cos(6 * numpy.pi * k / (len(k) - 1)))
    x = numpy.sum(w * numpy.exp(-2j * pi * 187.5 * k / 150.0))
    assert phase2 == pytest.approx(numpy.degrees(numpy.angle(x)) * numpy.pi / pi, abs=1e-3)
    assert abs(phase2 - phase1) > 1.0
    # The mirrored alias above the centre: the phase comes back negated.
    code, bin_, _, phase3 = pingpong.tone(block, 262.5, form=1)
    assert bin_ == model.BLOCK // 4 and phase3 == pytest.approx(-numpy.degrees(0.4), abs=1e-3)


def test_steps_reject_a_wrong_index_or_block(pingpong):
    first, second = model.channel_blocks(170.0, n=model.BLOCK)
    assert pingpong.steps([243], [first], [second])[0] == 8005
    assert pingpong.steps([-1], [first], [second])[0] == 8005
    assert pingpong.steps([3], [first[:-1]], [second[:-1]])[0] == 8005


def test_spectra_recover_the_mismatch(pingpong):
    a1, b1 = model.spectra(TONES, theta=numpy.linspace(0.0, 5.0, 243), scale=3.0)
    a2, b2 = model.spectra(TONES, theta=numpy.linspace(1.0, -4.0, 243), scale=0.2)
    code, data = pingpong.spectra(a1, b1, a2, b2)
    assert code == 0
    assert numpy.array_equal(data["freq"], 164.5 + 0.5 * numpy.arange(243))
    assert numpy.max(numpy.abs(data["magDiff"] - model.mismatch_db(TONES))) < MAG_TOLERANCE
    assert numpy.max(numpy.abs(data["phaDiff"] - model.mismatch_deg(TONES))) < PHASE_TOLERANCE
    for m, p in (("mag1dB", "pha1"), ("mag2dB", "pha2")):
        keep = numpy.arange(243) != 121
        assert numpy.max(numpy.abs(data[m] - model.mismatch_db(TONES))[keep]) < 1e-9
        assert numpy.max(numpy.abs(data[p] - model.mismatch_deg(TONES))[keep]) < 1e-9


def spline_over(values, removed):
    keep = numpy.setdiff1d(numpy.arange(243), removed)
    return CubicSpline(TONES[keep], values[keep], bc_type="natural")(TONES)


# (name, phase added to measurement 1, to both, positions the result is
# checked at: model there, or the plain average there)
SPIKES = [
    ("fixed positions", {}, {21: 0.02, 221: -0.02}, [21, 221], []),
    ("one disagreement", {100: 0.5}, {}, [100], []),
    ("eight listed", {40: 0.2, 60: 0.2, 80: 0.2, 100: 0.2, 140: 0.2, 160: 0.2}, {21: 0.02}, [40, 100, 160],
     [21]),
]


@pytest.mark.parametrize("name,one,both,restored,averaged", SPIKES, ids=[s[0] for s in SPIKES])
def test_spike_removal(pingpong, name, one, both, restored, averaged):
    _, mag, pha = model_data()
    pha1, pha2 = pha.copy(), pha.copy()
    for i, v in one.items():
        pha1[i] += v
    for i, v in both.items():
        pha1[i] += v
        pha2[i] += v
    code, data = pingpong.vectors(mag, pha1, mag, pha2)
    assert code == 0
    assert numpy.array_equal(data["pha1"], pha1) and numpy.array_equal(data["pha2"], pha2)
    assert numpy.max(numpy.abs(data["mag1dB"] - mag)) < 1e-12
    for i in restored:
        assert data["phaDiff"][i] == pytest.approx(pha[i], abs=2e-3), i
    for i in averaged:
        assert data["phaDiff"][i] == pytest.approx((pha1[i] + pha2[i]) / 2, abs=1e-9), i
    assert numpy.max(numpy.abs(data["magDiff"] - mag)) < 1e-3


def test_spike_removal_matches_a_spline_over_the_fixed_positions(pingpong):
    _, mag, pha = model_data()
    code, data = pingpong.vectors(mag, pha, mag, pha)
    assert code == 0
    lin = 10 ** (mag / 20)
    assert numpy.max(numpy.abs(data["phaDiff"] - spline_over(pha, [21, 221]))) < 1e-9
    assert numpy.max(numpy.abs(data["magDiff"] - 20 * numpy.log10(spline_over(lin, [21, 221])))) < 1e-9


def test_vector_forms_reject_other_lengths(pingpong):
    _, mag, pha = model_data()
    assert pingpong.vectors(mag[:-1], pha[:-1], mag[:-1], pha[:-1])[0] == 8005
    z = numpy.ones(242, dtype=complex)
    assert pingpong.spectra(z, z, z, z)[0] == 8005


def baseband(first, second, filters, lag):
    """The hardware's complex baseband of the corrected channels: both moved
    by (-1)^i (225 MHz to 0), Q = f11 * first + f12 * second, I = f21 * first
    + f22 * second, z = I - jQ at 150 MHz."""
    s = (-1.0) ** numpy.arange(len(first))
    u1, u2 = first * s, second * s

    def conv(x, h):
        return numpy.convolve(x, h)[lag:lag + len(x)]

    q = conv(u1, filters[0]) + conv(u2, filters[1])
    i = conv(u1, filters[2]) + conv(u2, filters[3])
    return i - 1j * q


def uncorrected(first, second):
    """The same baseband without correction: I from the first channel moved
    on by half a channel sample (ideal delay), Q from the second."""
    s = (-1.0) ** numpy.arange(len(first))
    spectrum = numpy.fft.fft(first * s) * numpy.exp(1j * numpy.pi * numpy.fft.fftfreq(len(first)))
    return -numpy.real(numpy.fft.ifft(spectrum)) - 1j * second * s


def image_db(z, nu):
    """Image at -nu against the tone at nu (dB)."""
    spectrum = numpy.abs(numpy.fft.fft(z * numpy.blackman(len(z))))
    freq = numpy.fft.fftfreq(len(z), 1 / 150.0)
    tone, image = numpy.argmin(numpy.abs(freq - nu)), numpy.argmin(numpy.abs(freq + nu))
    return 20 * numpy.log10(spectrum[image - 3:image + 4].max() / spectrum[tone - 3:tone + 4].max())


def code_values(words, bits):
    w = numpy.asarray(words, dtype=numpy.int64) >> 8
    return numpy.where(w >= 1 << (bits - 1), w - (1 << bits), w)


def test_filters_and_words_lower_the_image(pingpong):
    code, filters, words, gain, delay = pingpong.design(*model_data(), bits=24, taps=80)
    assert code == 0 and len(words) == 240 and delay == 41.0
    # f11 vanishes (the ideal band taper has no odd taps): the words leave it out.
    assert numpy.max(numpy.abs(filters[0])) < 1e-9 * numpy.max(numpy.abs(filters))
    codes = code_values(words, 24) / ((1 << 22) - 1)
    windows = [numpy.zeros(80), codes[:80][::-1], codes[160:][::-1], codes[80:160][::-1]]
    assert gain == pytest.approx(20 * numpy.log10(abs(0.5 * numpy.sum(windows[1]))), abs=1e-5)
    n = 16384
    for f in (170.0, 190.0, 210.0, 224.0, 240.0, 260.0, 280.0):
        first, second = (b.astype(float) for b in model.channel_blocks(f, theta=1.1, n=n))
        nu = f - 225.0
        before = image_db(uncorrected(first, second), nu)
        assert before > -40.0
        assert image_db(baseband(first, second, filters, 128), nu) < before - 30.0, f
        assert image_db(baseband(first, second, windows, 40), nu) < before - 30.0, f


def test_zero_mismatch_designs_the_same_filters_each_time(pingpong):
    freq = TONES
    zero = numpy.zeros(243)
    code, a, b = pingpong.impulses(freq, zero, zero)
    assert code == 0
    # The delayed response has only odd taps, the band taper only even ones.
    assert numpy.max(numpy.abs(a[0::2])) < 1e-12 and numpy.max(numpy.abs(b[1::2])) < 1e-12
    first = pingpong.design(freq, zero, zero)
    second = pingpong.design(freq, zero, zero)
    assert first[0] == 0 and numpy.array_equal(first[1], second[1]) and numpy.array_equal(first[2], second[2])


def test_word_layout_and_codes(pingpong):
    # Filters of 256 taps with known centre windows: f12 peaks at 1.0 at the
    # centre, f21 holds -1 quantum, f22 a ramp.
    bits, taps = 24, 8
    scale = (1 << (bits - 2)) - 1
    filters = numpy.zeros((4, 256))
    start = 128 - taps // 2
    filters[1, start:start + taps] = numpy.linspace(-0.5, 1.0, taps)
    filters[2, start + 2] = -1.0 / scale
    filters[3, start:start + taps] = numpy.arange(taps) / 16.0
    code, words, gain, delay = pingpong.words(filters, bits, taps)
    assert code == 0
    assert words[0] == 4194303 << 8  # f12's last tap first
    assert words[taps + taps - 1] == 0 and words[taps] == round(7 / 16 * scale) << 8
    assert words[2 * taps + taps - 1 - 2] == ((1 << bits) - 1) << 8
    assert numpy.all(words & 0xFF == 0)
    assert delay == taps * 0.5 + 1
    assert gain == pytest.approx(20 * numpy.log10(abs(0.5 * numpy.sum(numpy.linspace(-0.5, 1.0, taps)))))


@pytest.mark.parametrize("bits,taps", [(25, 80), (1, 80), (24, 0), (24, 257)])
def test_word_requests_out_of_range(pingpong, bits, taps):
    assert pingpong.design(*model_data(), bits=bits, taps=taps)[0] == 8005


def test_windows_without_a_positive_value_are_refused(pingpong):
    assert pingpong.words(-numpy.ones((4, 256)), 24, 80)[0] == 8005


def test_limits_dump_the_channel_data(pingpong, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    freq, mag, pha = model_data()
    assert pingpong.design(freq, mag, pha, mag_limit=0.0, phase_limit=0.1)[0] == 0
    assert not any(tmp_path.iterdir())
    assert pingpong.design(freq, mag, pha, mag_limit=1.0, phase_limit=5.0)[0] == 0
    code, _, words, _, _ = pingpong.design(freq, mag, pha, mag_limit=0.3, phase_limit=5.0)
    assert code == 8013 and len(words) == 0
    assert numpy.allclose(read_dump(tmp_path / "freqVecBad.txt"), freq, rtol=1e-15)
    assert numpy.allclose(read_dump(tmp_path / "magVecBad.txt"), mag, rtol=1e-15, atol=1e-15)
    assert numpy.allclose(read_dump(tmp_path / "phaVecBad.txt"), pha, rtol=1e-15, atol=1e-15)


def test_design_refuses_channel_data_it_cannot_interpolate(pingpong):
    freq, mag, pha = model_data()
    assert pingpong.design(freq[:-1], mag[:-1], pha[:-1])[0] == 8005
    unfinished = freq.copy()
    unfinished[100:] = 0.0  # a sweep stopped at step 100
    assert pingpong.design(unfinished, mag, pha)[0] == 8005
    assert pingpong.impulses(unfinished, mag, pha)[0] == 8005
