"""The preamble search and short-training synchronisation on the preamble of
the OFDM encoding example of IEEE 802.11a Annex G (testdata/gen/wlan_annex_g.py)
and on packets built in NumPy from the 802.11a definitions
(testdata/gen/wlan_ofdm.py), resampled to 40 MHz: known start, frequency
offset and packet mode."""

import ctypes

import numpy as np
import pytest

from ofdm_probe_lib import Receiver, dp, ip, load

import wlan_annex_g as g
import wlan_ofdm as w

LIB = load()
assert LIB.WlanOfdmProbeBuild(8) == 0


def packet40(rng, n_symbols=4):
    """The standard's example preamble, then BPSK symbols, at 40 MHz."""
    x20, _ = w.legacy_packet20(n_symbols, rng)
    return w.to_40mhz(np.concatenate([g.preamble20(), x20[320:]]))


def record(parts, length, rng, noise=0.0):
    """Packets placed at the given 40 MHz sample positions, plus noise."""
    x = np.zeros(length, complex)
    for start, p in parts:
        x[start:start + len(p)] += p
    if noise:
        x += noise * (rng.standard_normal(length) + 1j * rng.standard_normal(length)) / np.sqrt(2)
    return x


def test_one_packet_gives_its_short_training_periods_up_to_the_long_training():
    rng = np.random.default_rng(1)
    s0 = 700
    f = 2 * np.pi * 60e3 / 40e6  # 60 kHz at 40 MHz working samples
    x = record([(s0, packet40(rng))], 3000, rng, noise=0.001)
    x *= np.exp(1j * f * np.arange(len(x)))
    r = Receiver(LIB, [x])
    assert LIB.WlanOfdmProbePreambleSearch(40, 2900) == 1
    segs = r.segments()
    assert 6 <= len(segs) <= 11
    assert all(s["type"] == 3 and s["mode"] == 0 and s["rx"] == 0 for s in segs)
    starts = np.array([s["start"] for s in segs])
    np.testing.assert_allclose(np.diff(starts), 32, atol=1e-9)
    # The periods end where the long training starts (320 samples of short training).
    assert starts[-1] + 32 == pytest.approx(s0 + 320, abs=0.05)
    for s in segs:
        # Within 1/1000 of the subcarrier spacing.
        assert s["freq"] == pytest.approx(f, abs=2 * np.pi / 128 / 1000)
    # The periods inside the short training (away from its edges, where the
    # 20 to 40 MHz interpolation filter mixes in the neighbouring fields)
    # match their ideal tones.
    for k in range(len(segs) - 7, len(segs) - 1):
        a = r.arrays(k, 32, 32)
        err = np.sum(np.abs(a["measured"] - a["ideal"]) ** 2) / np.sum(np.abs(a["ideal"]) ** 2)
        assert err < 1e-3, k


def test_two_packets_in_one_span_are_both_found_at_their_times():
    rng = np.random.default_rng(2)
    p = packet40(rng, 3)
    starts = [500, 500 + len(p) + 900]
    x = record([(s, p) for s in starts], starts[1] + len(p) + 600, rng, noise=0.001)
    r = Receiver(LIB, [x])
    assert LIB.WlanOfdmProbePreambleSearch(40, len(x) - 100) == 2
    segs = r.segments()
    # Each packet's periods end at its long training.
    for st in starts:
        mine = [s["start"] for s in segs if st - 400 < s["start"] < st + 320]
        assert 6 <= len(mine) <= 11
        assert max(mine) + 32 == pytest.approx(st + 320, abs=0.05)
    assert len(segs) == sum(6 <= len([s for s in segs if st - 400 < s["start"] < st + 320]) <= 11 and
                            len([s for s in segs if st - 400 < s["start"] < st + 320]) for st in starts)


def test_a_short_periodic_run_is_no_candidate_and_a_long_one_is():
    # Unit-magnitude samples of random phase, repeating every 32 samples over
    # one stretch: every lag product weighs 1, so the ratio reaches 0.9 only
    # where about 58 of the 64 products repeat. 170 samples give a run of
    # about 22 positions, 400 samples one of about 250.
    rng = np.random.default_rng(3)
    for length, found in ((170, 0), (400, 1)):
        x = np.exp(2j * np.pi * rng.random(3000))
        period = x[1000:1032].copy()
        x[1000:1000 + length] = np.tile(period, 20)[:length]
        Receiver(LIB, [x])
        assert LIB.WlanOfdmProbePreambleSearch(40, 2900) == found, length


def test_periodicity_ratios_against_numpy_and_the_320_cap():
    rng = np.random.default_rng(4)
    x = rng.standard_normal(2000) + 1j * rng.standard_normal(2000)
    W, D, n = 64, 96, 600
    y = x[D:]
    p, q = np.abs(x[:len(y)]) ** 2, np.abs(y) ** 2
    m, M = np.minimum(p, q), np.maximum(p, q)
    prod = y * np.conj(x[:len(y)]) * np.sqrt(m) / M
    expect = np.array([abs(prod[k:k + W].sum()) / np.sqrt(m[k:k + W]).sum() for k in range(n)])
    values = np.zeros(n)
    first = ctypes.c_int32()
    re, im = np.ascontiguousarray(x.real), np.ascontiguousarray(x.imag)
    # Threshold 0: every position is in the run.
    run = LIB.WlanOfdmProbePeriodicity(dp(re), dp(im), 0.0, W, D, n, dp(values), 10**6, ctypes.byref(first))
    assert run == n and first.value == 0
    np.testing.assert_allclose(values, expect, rtol=1e-9)
    # A signal that repeats throughout: the run stops at 320 positions.
    z = np.tile(x[:32], 60)
    re, im = np.ascontiguousarray(z.real), np.ascontiguousarray(z.imag)
    run = LIB.WlanOfdmProbePeriodicity(dp(re), dp(im), 0.9, W, D, 1500, dp(np.zeros(1500)), 320,
                                       ctypes.byref(first))
    assert run == 320 and first.value == 0


@pytest.mark.parametrize("n", [3, 10])
def test_plateau_peak_of_short_runs_is_the_middle(n):
    assert LIB.WlanOfdmProbePlateauPeak(dp(np.ones(n)), n) == n // 2


def test_plateau_peak_is_the_knee():
    v = np.concatenate([np.ones(20), 1 - np.arange(1, 13) / 64])
    assert LIB.WlanOfdmProbePlateauPeak(dp(v), len(v)) == 19
    assert LIB.WlanOfdmProbePlateauPeak(dp(np.ones(32)), 32) == 5


def sts40(mode, periods=10):
    return np.tile(np.fft.ifft(w.short_spectrum(mode)) * 32, periods)


def test_coarse_search_finds_five_subcarriers():
    s0 = 300
    x = record([(s0, sts40(0))], 1000, None)
    x *= np.exp(2j * np.pi * 5 * np.arange(len(x)) / 128)
    Receiver(LIB, [x])
    f = LIB.WlanOfdmProbeFrequency(1, s0, 160, 3, 0, 0.0)
    assert f == pytest.approx(5 * 2 * np.pi / 128, abs=1e-12)
    # The fine search then finds a fraction of a step from there.
    g = 2 * np.pi * (5 + 0.3) / 128
    x = record([(s0, sts40(0))], 1000, None) * np.exp(1j * g * np.arange(1000))
    Receiver(LIB, [x])
    f = LIB.WlanOfdmProbeFrequency(1, s0, 160, 3, 0, 0.0)
    f = LIB.WlanOfdmProbeFrequency(2, s0, 160, 3, 0, f)
    assert f == pytest.approx(g, abs=np.pi / (16 * 128 * 16 ** 3))


def test_repetition_frequency():
    s0, g = 300, 2 * np.pi * 100e3 / 40e6
    x = record([(s0, sts40(0))], 1000, None) * np.exp(1j * g * np.arange(1000))
    Receiver(LIB, [x])
    assert LIB.WlanOfdmProbeFrequency(0, s0, 160, 3, 0, 0.0) == pytest.approx(g, abs=1e-12)


@pytest.mark.parametrize("mode", [0, 1, 2, 3])
def test_legacy_bandwidth(mode):
    x = record([(300, sts40(mode))], 1000, None)
    Receiver(LIB, [x])
    assert LIB.WlanOfdmProbeFrequency(3, 310, 160, 3, 0, 0.0) == mode
    # Below 40 MHz input (fewer than one input sample per working sample): mode 0.
    Receiver(LIB, [x], s40=0.75)
    assert LIB.WlanOfdmProbeFrequency(3, 310, 160, 3, 0, 0.0) == 0


@pytest.mark.parametrize("mode", [0, 1, 2, 3])
def test_packets_of_each_legacy_mode_are_found_with_their_mode(mode):
    rng = np.random.default_rng(10 + mode)
    lts = np.fft.ifft(w.long_spectrum(mode)) * 128
    pre = np.concatenate([sts40(mode), lts[64:], lts, lts])
    x = record([(600, pre)], 2000, rng, noise=0.001)
    r = Receiver(LIB, [x])
    assert LIB.WlanOfdmProbePreambleSearch(40, 1900) == 1
    segs = r.segments()
    assert segs and all(s["mode"] == mode for s in segs)
    # The end of the short training as the search estimates it, refined from
    # the tones' phase slope; linear interpolation of the band-edge tones of
    # the 20 MHz halves leaves up to 0.15 sample.
    assert segs[-1]["start"] + 32 == pytest.approx(920, abs=0.05 if mode == 0 else 0.15)


def short_training(x, t, periods=6, transmit=1):
    Receiver(LIB, [x], transmit=transmit)
    tt, f, ph, mode = ctypes.c_double(t), ctypes.c_double(), ctypes.c_double(), ctypes.c_int32()
    n = LIB.WlanOfdmProbeShortTraining(ctypes.byref(tt), periods, ctypes.byref(f), ctypes.byref(ph),
                                       ctypes.byref(mode))
    return n, tt.value - periods * 32


# The phase slope across the short-training tones measures an offset of d
# samples without ambiguity while the widest gap between neighbouring tones,
# g entries of 4 subcarriers, turns by less than pi (pi g d / 16 < pi): d < 8
# in one 20 MHz channel (g = 2 across its empty centre), d < 4 in the
# duplicate (g = 4 between the halves). Offsets within three quarters of that
# are corrected, larger ones leave the start where the search put it.
def capture(mode):
    entries = sorted(k // 4 for k in w.short_training_signs(mode))
    return 0.75 * 16 / max(np.diff(entries))



@pytest.mark.parametrize("mode", [0, 1, 2, 3])
@pytest.mark.parametrize("fraction", [-0.9, -0.3, 0.05, 0.6, 0.95])
def test_timing_offsets_within_the_slope_range_are_corrected(mode, fraction):
    s0 = 320
    x = record([(s0, sts40(mode, 20))], 1400, None)
    n, start = short_training(x, s0 + fraction * capture(mode))
    assert n == 1
    # Linear interpolation of the band-edge tones of the 20 MHz halves (modes
    # 1 to 3) between the probe's 40 MHz samples leaves up to 0.2 sample.
    assert start == pytest.approx(s0, abs=0.01 if mode == 0 else 0.2)


@pytest.mark.parametrize("mode,delta", [(0, -6.6), (0, 7.2), (2, 7.0), (3, -7.0), (1, -3.45), (1, 3.6)])
def test_timing_offsets_beyond_the_slope_range_are_not_moved(mode, delta):
    # Between the capture and the limit of an unambiguous slope.
    s0 = 320
    assert capture(mode) < abs(delta) < 4 / 3 * capture(mode)
    x = record([(s0, sts40(mode, 20))], 1400, None)
    _, start = short_training(x, s0 + delta)
    assert start == pytest.approx(s0 + delta, abs=1e-9)


def test_no_timing_refinement_with_several_transmit_streams():
    x = record([(320, sts40(0, 20))], 1400, None)
    _, start = short_training(x, 321.0, transmit=2)
    assert start == 321.0


def test_each_receive_antenna_gets_its_periods_with_its_own_phase():
    # Two receive channels, the second the first turned by 1.1 rad: one
    # candidate, the periods of both antennas at the same times, the second
    # antenna's phases 1.1 rad ahead.
    rng = np.random.default_rng(21)
    x = record([(700, packet40(rng))], 3000, rng, noise=0.001)
    r = Receiver(LIB, [x, x * np.exp(1.1j)])
    assert LIB.WlanOfdmProbePreambleSearch(40, 2900) == 2
    segs = r.segments()
    a0 = sorted((s["start"], s["phase"]) for s in segs if s["rx"] == 0)
    a1 = sorted((s["start"], s["phase"]) for s in segs if s["rx"] == 1)
    assert len(a0) == len(a1) >= 6
    for (t0, p0), (t1, p1) in zip(a0[1:-1], a1[1:-1]):
        assert t0 == t1
        assert np.angle(np.exp(1j * (p1 - p0 - 1.1))) == pytest.approx(0, abs=1e-3)


def test_input_below_20_mhz_is_not_searched():
    rng = np.random.default_rng(22)
    x = record([(700, packet40(rng))], 3000, rng, noise=0.001)
    r = Receiver(LIB, [x], s40=0.45)
    assert LIB.WlanOfdmProbePreambleSearch(40, 1300) == 0
    assert r.segments() == []
