"""The OFDM reference tables against the training sequences, pilot values
and scrambler of IEEE 802.11a/n (testdata/gen/wlan_ofdm.py), their time
signals against numpy.fft.ifft, and the phase ramps against their closed
forms."""

import numpy as np
import pytest

from ofdm_probe_lib import cplx, dp, ip, load

import wlan_ofdm as w

LIB = load()
assert LIB.WlanOfdmProbeBuild(8) == 0


def mode_tables(m):
    lt, st = np.zeros(256), np.zeros(64)
    ltt, stt = np.zeros(640), np.zeros(320)
    maps, pilots = np.zeros(384, dtype=np.int32), np.zeros(8, dtype=np.int32)
    n = LIB.WlanOfdmProbeMode(m, dp(lt), dp(st), dp(ltt), dp(stt), ip(maps), ip(pilots))
    return cplx(lt), cplx(st), cplx(ltt), cplx(stt), maps.reshape(3, 128), pilots[:n]


@pytest.mark.parametrize("m", range(9))
def test_training_spectra_follow_the_standard_sequences(m):
    lt, st, _, _, _, _ = mode_tables(m)
    np.testing.assert_allclose(lt, w.long_spectrum(m), atol=1e-12)
    np.testing.assert_allclose(st, w.short_spectrum(m), atol=1e-12)


def test_used_tone_counts_of_the_long_trainings():
    counts = [np.count_nonzero(mode_tables(m)[0]) for m in range(9)]
    assert counts == [52, 104, 52, 52, 56, 114, 112, 56, 56]


@pytest.mark.parametrize("m", range(9))
def test_time_signals_are_unscaled_inverse_transforms(m):
    lt, st, ltt, stt, _, _ = mode_tables(m)
    period = np.fft.ifft(lt) * 128
    np.testing.assert_allclose(ltt, np.concatenate([period[64:], period, period]), atol=1e-9)
    np.testing.assert_allclose(stt, np.tile(np.fft.ifft(st) * 32, 5), atol=1e-9)


@pytest.mark.parametrize("m", range(9))
def test_maps_and_pilot_bins(m):
    _, _, _, _, maps, pilots = mode_tables(m)
    st, used, kind = w.maps(m)
    np.testing.assert_array_equal(maps[0], st)
    np.testing.assert_array_equal(maps[1], used)
    np.testing.assert_array_equal(maps[2], kind)
    assert sorted(pilots.tolist()) == sorted(k % 128 for k in w.pilot_subcarriers(m))


@pytest.mark.parametrize("m", range(9))
@pytest.mark.parametrize("t", [3, 4, 7, 16, 20, 23, 24, 25, 26, 27, 28])
def test_carrier_map_of_each_field(m, t):
    out = np.zeros(128, dtype=np.int32)
    assert LIB.WlanOfdmProbeCarrierMap(m, t, ip(out)) == 0
    np.testing.assert_array_equal(out, w.carrier_map(m, t))


@pytest.mark.parametrize("m", [-1, 9])
def test_no_map_outside_the_modes(m):
    out = np.full(128, 7, dtype=np.int32)
    assert LIB.WlanOfdmProbeCarrierMap(m, 4, ip(out)) == -1
    assert (out == 7).all()


def test_polarity_and_pilot_value_tables():
    pol, p20, p40 = np.zeros(127, np.int32), np.zeros(40, np.int32), np.zeros(60, np.int32)
    LIB.WlanOfdmProbePilotTables(ip(pol), ip(p20), ip(p40))
    np.testing.assert_array_equal(pol, w.polarity())
    np.testing.assert_array_equal(pol[:32], w.POLARITY_PRINTED)
    # Rows per stream count in the library's pilot order +7, +21, -21, -7
    # and +11, +25, +53, -53, -25, -11.
    rows20 = [r for n in (1, 2, 3, 4) for r in w.HT_PILOTS20[n]]
    rows40 = [r for n in (1, 2, 3, 4) for r in w.HT_PILOTS40[n]]
    order20 = [2, 3, 0, 1]          # standard order -21, -7, 7, 21
    order40 = [3, 4, 5, 0, 1, 2]    # standard order -53, -25, -11, 11, 25, 53
    np.testing.assert_array_equal(p20.reshape(10, 4), np.array(rows20)[:, order20])
    np.testing.assert_array_equal(p40.reshape(10, 6), np.array(rows40)[:, order40])


@pytest.mark.parametrize("p", [0, 1, 8, 13, 16])
def test_fft_position_ramp(p):
    assert LIB.WlanOfdmProbeSetFftPosition(p) == 0
    re, im = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeRamp(-1, dp(re), dp(im))
    k = np.fft.fftfreq(128, 1 / 128)
    expect = np.exp(2j * np.pi * p * k / 128)
    expect[64] = -1 if p % 2 == 0 else 1
    np.testing.assert_allclose(re + 1j * im, expect, atol=1e-12)
    LIB.WlanOfdmProbeSetFftPosition(8)


def test_fft_position_outside_its_range_keeps_the_ramp():
    assert LIB.WlanOfdmProbeSetFftPosition(3) == 0
    for p in (-1, 17):
        assert LIB.WlanOfdmProbeSetFftPosition(p) == -1
    re, im = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeRamp(-1, dp(re), dp(im))
    assert np.angle(re[1] + 1j * im[1]) == pytest.approx(2 * np.pi * 3 / 128)
    LIB.WlanOfdmProbeSetFftPosition(8)


@pytest.mark.parametrize("r,ns", enumerate([-50, -100, -150, -200, -400, -600]))
def test_cyclic_shift_ramps(r, ns):
    re, im = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeRamp(r, dp(re), dp(im))
    j = np.arange(128)
    np.testing.assert_allclose(re + 1j * im, np.exp(1j * j * 2 * np.pi * 312500 * ns * 1e-9), atol=1e-9)
    assert re[64] == pytest.approx(1) and abs(im[64]) < 1e-9


def test_minus_400_ns_turns_neighbours_by_minus_45_degrees():
    re, im = np.zeros(128), np.zeros(128)
    LIB.WlanOfdmProbeRamp(4, dp(re), dp(im))
    x = re + 1j * im
    np.testing.assert_allclose(np.angle(x[1:] * np.conj(x[:-1])), -np.pi / 4, atol=1e-12)


def test_legacy_time_signals_against_the_standards_encoding_example():
    # At 40 MHz every second sample of a 20 MHz channel's unscaled transform
    # is the 64-point one: 64 times the example's long period, and the short
    # period times 64 / (sqrt(13/6) sqrt(2)) (the example carries the factor
    # sqrt(13/6) (1 + j), the table (1 + j) / sqrt(2)); 3 printed decimals.
    import wlan_annex_g as g
    _, _, ltt, stt, _, _ = mode_tables(0)
    def same(x, printed):
        # Each printed part is rounded to 0.0005.
        np.testing.assert_allclose(x.real, printed.real, atol=5.0001e-4)
        np.testing.assert_allclose(x.imag, printed.imag, atol=5.0001e-4)

    same(ltt[64::2][:64] / 64, g.LONG_PERIOD)
    same(stt[0:32:2] / (64 / (np.sqrt(13 / 6) * np.sqrt(2))), g.SHORT_PERIOD)
