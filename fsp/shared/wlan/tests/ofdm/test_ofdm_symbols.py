"""The operations on one OFDM segment (FFT window and position ramp, block
averaging, common phase, scaling of the ideal arrays) on symbols built in
NumPy with a known spectrum, and the pilots and hard decisions against the
tables of IEEE 802.11a/n (testdata/gen/wlan_ofdm.py)."""

import ctypes

import numpy as np
import pytest

from ofdm_probe_lib import Receiver, dp, ip, load

import wlan_ofdm as w

LIB = load()
assert LIB.WlanOfdmProbeBuild(8) == 0

S0 = 400


def placed(x, length=1200):
    r = np.zeros(length, complex)
    r[S0:S0 + len(x)] = x
    return r


def qpsk_symbol(mode, rng):
    """A spectrum (natural order) with QPSK on every used tone of the mode."""
    _, used, _ = w.maps(mode)
    X = np.zeros(128, complex)
    k = np.nonzero(used)[0] - 64
    X[k % 128] = (rng.choice([-1, 1], len(k)) + 1j * rng.choice([-1, 1], len(k))) / np.sqrt(2)
    return X


def spectrum(mode, T, G):
    I, Q = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeSpectrum(mode, S0, T, G, 128, dp(I), dp(Q))
    return I + 1j * Q


@pytest.mark.parametrize("p,G", [(0, 32), (8, 32), (1, 32), (16, 16), (3, 16), (16, 32)])
def test_fft_window_position_is_undone_by_the_ramp(p, G):
    # The symbol's period is the unscaled inverse transform of X, so the
    # library's forward transform (scaled by 1/N) of any whole period gives X
    # back, once the window's shift into the guard is turned back.
    X = qpsk_symbol(0, np.random.default_rng(p + G))
    period = np.fft.ifft(X) * 128
    Receiver(LIB, [placed(np.concatenate([period[-G:], period]))], fft_position=p)
    np.testing.assert_allclose(spectrum(0, G + 128, G), X, atol=1e-9)


def test_a_window_moved_by_one_sample_turns_bin_k_by_2_pi_k_over_128():
    # Position 1 without a guard to move into: the window starts one sample
    # early; the ramp is what makes the result equal X.
    X = qpsk_symbol(0, np.random.default_rng(5))
    period = np.fft.ifft(X) * 128
    # One sample of the next period behind, so a window one sample late is
    # still one whole period.
    x = placed(np.concatenate([period[-32:], period, period[:1]]))
    Receiver(LIB, [x], fft_position=1)
    np.testing.assert_allclose(spectrum(0, 160, 32), X, atol=1e-9)
    Receiver(LIB, [x], fft_position=0)
    # Window one sample later by hand: bin k turned by +2 pi k / 128.
    I, Q = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeSpectrum(0, S0 + 1, 160, 32, 128, dp(I), dp(Q))
    k = np.fft.fftfreq(128, 1 / 128)
    np.testing.assert_allclose(I + 1j * Q, X * np.exp(2j * np.pi * k / 128), atol=1e-9)


def test_long_training_averages_its_two_periods():
    rng = np.random.default_rng(6)
    lts = np.fft.ifft(w.long_spectrum(0)) * 128
    n1, n2 = 0.1 * rng.standard_normal((2, 128)) + 0.1j * rng.standard_normal((2, 128))
    x = placed(np.concatenate([lts[64:], lts + n1, lts + n2]))
    Receiver(LIB, [x], fft_position=0)
    expect = (np.fft.fft(lts + n1) + np.fft.fft(lts + n2)) / 2 / 128
    np.testing.assert_allclose(spectrum(0, 320, 64), expect, atol=1e-9)
    # With the default position the clean training still gives its spectrum.
    Receiver(LIB, [placed(np.concatenate([lts[64:], lts, lts]))], fft_position=8)
    np.testing.assert_allclose(spectrum(0, 320, 64), w.long_spectrum(0), atol=1e-9)


def process(r, type_, mode, phase_truth, x, N, T, ideal):
    ideal = np.asarray(ideal, complex)
    return LIB.WlanOfdmProbeProcess(type_, mode, 0, S0, 0.0, 0.0, N, T, dp(np.ascontiguousarray(ideal.real)),
                                    dp(np.ascontiguousarray(ideal.imag)), 0)


@pytest.mark.parametrize("phi", [0.7, -2.0])
def test_common_phase_of_a_duplicate_equals_the_20_mhz_one(phi):
    found = {}
    for mode in (0, 1):
        sts = np.fft.ifft(w.short_spectrum(mode)) * 32
        r = Receiver(LIB, [placed(np.tile(sts, 2) * np.exp(1j * phi))])
        found[("short", mode)] = process(r, 3, mode, phi, None, 32, 32, w.short_spectrum(mode))
        lts = np.fft.ifft(w.long_spectrum(mode)) * 128
        r = Receiver(LIB, [placed(np.concatenate([lts[64:], lts, lts]) * np.exp(1j * phi))])
        found[("long", mode)] = process(r, 4, mode, phi, None, 128, 320, w.long_spectrum(mode))
    for v in found.values():
        assert np.angle(np.exp(1j * (v - phi))) == pytest.approx(0, abs=1e-9)


def bpsk_symbol(rng, amplitude, phi):
    """A legacy BPSK symbol 0 with its pilots (polarity p[1]); spectrum X
    (natural order) and the 40 MHz samples with a 32-sample guard."""
    pol = w.polarity()[1]
    X = np.zeros(128, complex)
    for k in w.LEGACY_DATA:
        X[k % 128] = rng.choice([-1, 1])
    for k, v in w.LEGACY_PILOTS.items():
        X[k % 128] = v * pol
    period = np.fft.ifft(X) * 128
    return X, amplitude * np.exp(1j * phi) * np.concatenate([period[-32:], period])


def test_symbol_phase_and_scaling_to_the_measured_power():
    X, x = bpsk_symbol(np.random.default_rng(7), 2.0, 0.4)
    r = Receiver(LIB, [placed(x)])
    phase = process(r, 16, 0, 0.4, x, 128, 160, X)
    assert phase == pytest.approx(0.4, abs=1e-9)
    a = r.arrays(0, 128, 160)
    np.testing.assert_allclose(a["measured"], 2 * X, atol=1e-9)
    np.testing.assert_allclose(a["ideal"], 2 * X, atol=1e-9)  # rms of the used tones: 2
    t = a["times"].reshape(4, 160)
    measured_t, ideal_t = t[0] + 1j * t[1], t[2] + 1j * t[3]
    np.testing.assert_allclose(ideal_t, measured_t, atol=1e-9)
    ref, rms, oi, oq = a["scalars"]
    assert ref == pytest.approx(2.0)
    assert rms == pytest.approx(np.sqrt(np.mean(np.abs(x) ** 2)))
    assert abs(oi) < 1e-9 and abs(oq) < 1e-9


def test_an_all_zero_segment_keeps_its_ideal_arrays_unscaled():
    X, _ = bpsk_symbol(np.random.default_rng(8), 1.0, 0.0)
    r = Receiver(LIB, [np.zeros(1200, complex)])
    process(r, 16, 0, 0.0, None, 128, 160, X)
    a = r.arrays(0, 128, 160)
    np.testing.assert_array_equal(a["ideal"], X)
    t = a["times"].reshape(4, 160)
    period = np.fft.ifft(X) * 128
    np.testing.assert_allclose(t[2] + 1j * t[3], np.concatenate([period[-32:], period]), atol=1e-12)
    assert list(a["scalars"][:2]) == [0.0, 0.0]


# --- Pilots and decisions ---------------------------------------------------

def pilots(type_, mode, fmt, symbol, stream=0, row_base=0):
    pos, sig = np.zeros(8, np.int32), np.zeros(8, np.int32)
    n = LIB.WlanOfdmProbePilots(type_, mode, fmt, symbol, stream, row_base, ip(pos), ip(sig))
    return dict(zip(pos[:n].tolist(), sig[:n].tolist()))


@pytest.mark.parametrize("fmt,offset", [(0, 1), (1, 3), (2, 2)])
@pytest.mark.parametrize("symbol", [0, 5, 130])
def test_pilot_polarity_by_packet_format(fmt, offset, symbol):
    pol = w.polarity()[(symbol + offset) % 127]
    got = pilots(16, 0, fmt, symbol)
    assert got == {k % 128: v * pol for k, v in w.LEGACY_PILOTS.items()}


def test_four_streams_stream_2_uses_its_row_of_the_ht_table():
    # HT 20 MHz, N_STS = 4 (row base 6), stream index 2: iSTS = 3 of Table 20-19;
    # symbol 0 starts at the first pilot value.
    pol = w.polarity()[3]
    row = w.HT_PILOTS20[4][2]  # at -21, -7, 7, 21
    got = pilots(16, 4, 1, 0, stream=2, row_base=6)
    assert got == {(k % 128): v * pol for k, v in zip((-21, -7, 7, 21), row)}


def test_pilots_gathered_against_the_running_sum():
    # Four pilots, the first pointing opposite to the other three: the
    # gathered values all point the way of the three.
    phi = 0.9
    I, Q = np.zeros(128), np.zeros(128)
    sig = pilots(16, 0, 0, 0)
    order = [7, 21, 107, 121]
    for j, b in enumerate(order):
        v = sig[b] * np.exp(1j * phi) * (-1 if j == 0 else 1)
        I[b], Q[b] = v.real, v.imag
    oi, oq = np.zeros(8), np.zeros(8)
    n = LIB.WlanOfdmProbeCollectPilots(16, 0, dp(I), dp(Q), dp(oi), dp(oq))
    assert n == 4
    np.testing.assert_allclose(oi[:4] + 1j * oq[:4], np.exp(1j * phi), atol=1e-12)


QAM16 = {0b00: -3, 0b01: -1, 0b11: 1, 0b10: 3}                  # 802.11a Table 17-10
QAM64 = {0b000: -7, 0b001: -5, 0b011: -3, 0b010: -1,
         0b110: 1, 0b111: 3, 0b101: 5, 0b100: 7}                # 802.11a Table 17-11


def nearest(x, table):
    """The bits of the nearest level; on a tie the upper one."""
    levels = sorted(table.items(), key=lambda kv: kv[1])
    best = min(levels, key=lambda kv: (abs(x - kv[1]), -kv[1]))
    return best


def decide(type_, values, mode=0, scale=1.0):
    """Decisions on data bin 1 (subcarrier +1) and bin 2 with the pilots at
    their expected signs and amplitude scale."""
    I, Q = np.zeros(128), np.zeros(128)
    for b, s in pilots(type_, mode, 0, 0).items():
        I[b] = s * scale
    for b, v in zip((1, 2), values):
        I[b], Q[b] = v.real, v.imag
    # Every other data tone non-zero as well, so the symbol is not silent.
    _, _, kind = w.maps(mode)
    for k in np.nonzero(kind == 1)[0] - 64:
        if k % 128 not in (1, 2):
            I[k % 128] = scale
    ii, iq, bytes_ = np.zeros(128), np.zeros(128), np.zeros(128, np.int32)
    power = LIB.WlanOfdmProbeDecide(type_, mode, 0, 0, 0, 0, dp(I), dp(Q), dp(ii), dp(iq), ip(bytes_))
    return ii + 1j * iq, bytes_, power


@pytest.mark.parametrize("type_,table,norm,bits", [(20, QAM16, np.sqrt(10), 2), (22, QAM64, np.sqrt(42), 3)])
def test_qam_decisions_on_boundaries_and_beyond_the_outer_level(type_, table, norm, bits):
    # Pilots of amplitude 1: the unit of the levels is 1 / norm.
    top = max(table.values())
    units = [-top - 3.5, -top - 1, -top, -top + 1, 0.0, 1.0, 2.0, top - 1, top, top + 0.9, top + 6]
    for ux in units:
        for uy in (-top - 2, 0.0, top - 1):
            ideal, b, _ = decide(type_, [complex(ux, uy) / norm, 0])
            bx, lx = nearest(ux, table)
            by, ly = nearest(uy, table)
            assert ideal[1] == pytest.approx(complex(lx, ly) / norm, abs=1e-12), (ux, uy)
            assert b[1] == (bx << bits) | by, (ux, uy)


def test_bpsk_qpsk_and_qbpsk_decisions():
    ideal, b, _ = decide(16, [complex(-0.3, 2), complex(0.0, -1)])
    assert (ideal[1], b[1], ideal[2], b[2]) == (-1, 0, 1, 1)
    r = 0.7071067811865
    ideal, b, _ = decide(18, [complex(-0.3, 2), complex(0.0, -1)])
    assert (ideal[1], b[1], ideal[2], b[2]) == (complex(-r, r), 1, complex(r, -r), 2)
    ideal, b, _ = decide(27, [complex(-0.3, 2), complex(5, -1)])
    assert (ideal[1], b[1], ideal[2], b[2]) == (1j, 1, -1j, 0)


def test_pilot_and_null_bins_have_no_decision():
    ideal, b, power = decide(16, [1, 1])
    for bin_, s in pilots(16, 0, 0, 0).items():
        assert b[bin_] == 255 and ideal[bin_] == s
    assert b[0] == 255 and ideal[0] == 0 and b[64] == 255
    assert power == pytest.approx(52.0)  # 48 data tones and 4 pilots of unit power


def test_an_all_zero_data_symbol_returns_0_and_no_decisions():
    ii, iq, bytes_ = np.zeros(128), np.zeros(128), np.zeros(128, np.int32)
    z = np.zeros(128)
    assert LIB.WlanOfdmProbeDecide(22, 0, 0, 0, 0, 0, dp(z), dp(z), dp(ii), dp(iq), ip(bytes_)) == 0
    assert (bytes_ == 255).all() and not ii.any() and not iq.any()


def test_clipping_against_the_pilot_powers():
    # Pilot powers 1, 4, 9, 16: without the largest and smallest the mean of
    # the rest is 6.5, so the limit is 3 x 6.5 = 19.5.
    rng = np.random.default_rng(20)
    Y = (rng.standard_normal(128) + 1j * rng.standard_normal(128)) * 3
    pil = np.array([1, 2, 3, 4]) * np.exp(1j * rng.random(4))
    I, Q = np.ascontiguousarray(Y.real), np.ascontiguousarray(Y.imag)
    LIB.WlanOfdmProbeClip(dp(I), dp(Q), dp(np.ascontiguousarray(pil.real)), dp(np.ascontiguousarray(pil.imag)), 4)
    limit = np.sqrt(19.5)
    expect = np.where(np.abs(Y) > limit, Y / np.abs(Y) * limit, Y)
    assert (np.abs(Y) > limit).any()
    np.testing.assert_allclose(I + 1j * Q, expect, atol=1e-12)


@pytest.mark.parametrize("mode,centre", [(0, 64), (2, 96), (3, 32), (5, 64)])
def test_data_phase_slope_of_a_phase_line(mode, centre):
    # Measured = ideal turned by m + s (i - c) on every carrier of the map
    # (shifted order); one impulsive bin far off the line is left out by
    # the error rule.
    rng = np.random.default_rng(mode)
    _, _, kind = w.maps(mode)
    X = np.where(kind > 0, rng.choice([-1, 1], 128) + 0j, 0)
    m, s = 0.3, -0.004
    i = np.arange(128)
    Y = X * np.exp(1j * (m + s * (i - centre)))
    bad = np.nonzero(kind)[0][5]
    Y[bad] = -3 * X[bad]
    a = [np.ascontiguousarray(v) for v in (Y.real, Y.imag, X.real, X.imag)]
    mean, slope = ctypes.c_double(), ctypes.c_double()
    LIB.WlanOfdmProbeDataPhaseSlope(mode, *[dp(v) for v in a], ctypes.byref(mean), ctypes.byref(slope))
    # The estimate over the carriers kept (equal weights |Y| = 1): the mean
    # angle, and the slope of the angles about it against i - c.
    keep = (kind > 0) & (i != bad)
    a = m + s * (i[keep] - centre)
    expect_slope = np.sum((a - a.mean()) * (i[keep] - centre)) / np.sum((i[keep] - centre) ** 2)
    assert mean.value == pytest.approx(a.mean(), abs=1e-12)
    assert slope.value == pytest.approx(expect_slope, abs=1e-12)
    assert slope.value == pytest.approx(s, abs=1e-5)
