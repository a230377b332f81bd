"""The receive-channel resampler against np.interp at the same positions,
the combined signal against the phase-aligned sum, the channel alignment on
channels built as band-limited delayed and turned copies of channel 0 (delay
and phase known by construction), and the I/Q offset removal and frequency
shift against NumPy."""

import ctypes
import os

import numpy as np
import pytest

D = ctypes.POINTER(ctypes.c_double)
PP = ctypes.POINTER(D)


def load_probe():
    lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_wlan_alignment_probe.so"))
    lib.WlanProbeResample.restype = ctypes.c_int32
    lib.WlanProbeResample.argtypes = [ctypes.c_int32] * 4 + [PP, PP, ctypes.c_int32, D, D, D, ctypes.c_double,
                                                             ctypes.c_double, D, D, ctypes.c_int32]
    lib.WlanProbeAlign.restype = None
    lib.WlanProbeAlign.argtypes = [ctypes.c_int32] * 3 + [PP, PP] + [ctypes.c_int32] * 3 + [ctypes.c_double,
                                                                                           ctypes.c_double, D, D, D]
    lib.WlanProbeRemoveIqOffset.argtypes = [D, D, ctypes.c_int32]
    lib.WlanProbeShiftFrequency.argtypes = [D, D, ctypes.c_double, ctypes.c_double, ctypes.c_int32]
    return lib


PROBE = load_probe()


def ptr(a):
    return a.ctypes.data_as(D)


def table(arrays):
    t = (D * len(arrays))(*[ptr(a) for a in arrays])
    return ctypes.cast(t, PP), t


def channel_tables(channels):
    """Pointer tables to the I and Q arrays of the channels, and what keeps them alive."""
    parts = [np.ascontiguousarray(c.real) for c in channels] + [np.ascontiguousarray(c.imag) for c in channels]
    i_t, i_keep = table(parts[:len(channels)])
    q_t, q_keep = table(parts[len(channels):])
    return i_t, q_t, (parts, i_keep, q_keep)


def band_limited(n, bandwidth, seed):
    """A periodic complex signal of n samples with its spectrum within
    +-bandwidth cycles per sample, and a function giving it at any delay."""
    rng = np.random.default_rng(seed)
    f = np.fft.fftfreq(n)
    spectrum = (rng.standard_normal(n) + 1j * rng.standard_normal(n)) * (np.abs(f) <= bandwidth)
    spectrum /= np.sqrt(np.mean(np.abs(np.fft.ifft(spectrum)) ** 2))

    def delayed(d, phase=0.0):
        return np.fft.ifft(spectrum * np.exp(-2j * np.pi * f * d)) * np.exp(1j * phase)

    return delayed


def resample(which, origin, interpolation, channels, t, step, count, alignment=None):
    i_t, q_t, keep = channel_tables(channels)
    if alignment is None:
        delays = gr = gi = None
    else:
        delays = np.array([a[0] for a in alignment], float)
        gr = np.array([np.real(a[1]) for a in alignment], float)
        gi = np.array([np.imag(a[1]) for a in alignment], float)
    out_i = np.full(max(count, 1), 7.0)
    out_q = np.full(max(count, 1), 7.0)
    r = PROBE.WlanProbeResample(which, origin, interpolation, len(channels), i_t, q_t, len(channels[0]),
                                ptr(delays) if delays is not None else None, ptr(gr) if gr is not None else None,
                                ptr(gi) if gi is not None else None, t, step, ptr(out_i), ptr(out_q), count)
    return r, out_i + 1j * out_q


def interp(x, origin, interpolation, delay, t, step, count):
    """np.interp of the working array at the positions of the definition."""
    scale = max(interpolation, 1)
    u = (t - origin + delay + step * np.arange(count)) * scale
    grid = np.arange(len(x))
    return np.interp(u, grid, x.real) + 1j * np.interp(u, grid, x.imag)


@pytest.mark.parametrize("origin, interpolation, delay, t, step, count", [
    (0, 1, 0.0, 0.0, 1.0, 100),          # the working samples unchanged
    (100, 1, 0.0, 137.25, 0.37, 300),
    (100, 4, 0.0, 150.6, 0.125, 500),
    (200, 16, -1.75, 260.3, 0.9, 50),
    (50, 1, 2.5, 70.0, -0.3, 40),        # a backward step
])
def test_resample_channel_against_np_interp(origin, interpolation, delay, t, step, count):
    rng = np.random.default_rng(7)
    channels = [rng.standard_normal(8192) + 1j * rng.standard_normal(8192) for _ in range(2)]
    alignment = [(0.0, 1.0), (delay, np.exp(0.4j))]
    r, got = resample(1, origin, interpolation, channels, t, step, count, alignment)
    assert r == 0
    want = interp(channels[1], origin, interpolation, delay, t, step, count)
    np.testing.assert_allclose(got, want, rtol=0, atol=1e-9)  # the position is a running sum
    r, got0 = resample(-2, origin, interpolation, channels, t, step, count, alignment)
    np.testing.assert_allclose(got0, interp(channels[0], origin, interpolation, 0.0, t, step, count), rtol=0, atol=1e-9)
    if (origin, interpolation, t, step) == (0, 1, 0.0, 1.0):
        np.testing.assert_array_equal(got0, channels[0][:count])


@pytest.mark.parametrize("origin, interpolation, t, step, count", [
    (0, 1, -3.3, 0.5, 150),     # from before the first sample to past the last
    (10, 4, 30.1, -0.25, 100),  # backwards across the first sample
    (0, 1, -1e300, 1.0, 3),     # far outside: no index at all
])
def test_samples_outside_the_arrays_read_as_zero(origin, interpolation, t, step, count):
    rng = np.random.default_rng(5)
    channels = [rng.standard_normal(64) + 1j * rng.standard_normal(64)]
    r, got = resample(0, origin, interpolation, channels, t, step, count)
    assert r == 0
    # The array with a zero on either side, and zero beyond.
    padded = np.concatenate([[0], channels[0], [0]])
    u = (t - origin + step * np.arange(count)) * interpolation
    grid = np.arange(-1, len(channels[0]) + 1)
    want = np.interp(u, grid, padded.real, left=0, right=0) + 1j * np.interp(u, grid, padded.imag, left=0, right=0)
    np.testing.assert_allclose(got, want, rtol=0, atol=1e-9)


@pytest.mark.parametrize("count", [0, -3])
def test_no_values_for_a_count_below_one(count):
    channels = [np.ones(64, complex)]
    for which in (0, -1, -2):
        r, out = resample(which, 0, 1, channels, 1.0, 1.0, count)
        assert r == count - 1
        assert np.all(out == 7 + 7j)


@pytest.mark.parametrize("n_channels", [1, 2, 4])
def test_combined_is_the_phase_aligned_sum(n_channels):
    rng = np.random.default_rng(11)
    channels = [rng.standard_normal(4096) + 1j * rng.standard_normal(4096) for _ in range(n_channels)]
    alignment = [(0.0, 1.0)] + [(0.3 * c - 0.5, np.exp(1j * (1.1 * c - 2))) for c in range(1, n_channels)]
    t, step, count, origin, interpolation = 300.4, 0.7, 700, 100, 2
    r, got = resample(-1, origin, interpolation, channels, t, step, count, alignment)
    assert r == 0
    want = sum(interp(x, origin, interpolation, d, t, step, count) * np.conj(g) for x, (d, g) in zip(channels, alignment))
    np.testing.assert_allclose(got, want, rtol=0, atol=1e-9)
    if n_channels == 1:
        np.testing.assert_array_equal(got, resample(0, origin, interpolation, channels, t, step, count, alignment)[1])


def align(channels, block_start, block_length, max_trigger=4.0, s40=1.0):
    i_t, q_t, keep = channel_tables(channels)
    delays = np.full(len(channels), 99.0)
    gr = np.full(len(channels), 99.0)
    gi = np.full(len(channels), 99.0)
    PROBE.WlanProbeAlign(0, 1, len(channels), i_t, q_t, len(channels[0]), block_start, block_length, max_trigger, s40,
                         ptr(delays), ptr(gr), ptr(gi))
    return delays, gr + 1j * gi


@pytest.mark.parametrize("delay, phase", [(0.5, 0.7), (-1.25, -2.0), (0.0, 0.0), (2.875, 3.0)])
def test_alignment_finds_delay_and_phase(delay, phase):
    # 40 MHz sampling (s40 = 1): the lag grid is 1/8 sample, so every delay
    # here lies on it (0.5 is lag 4).
    x = band_limited(4096, 0.04, seed=3)
    channels = [x(0.0), x(delay, phase)]
    delays, gains = align(channels, 300, 2000)
    assert delays[0] == 0 and gains[0] == 1
    assert delays[1] == pytest.approx(delay, abs=1e-12)
    assert abs(gains[1]) == pytest.approx(1.0, abs=1e-12)
    assert np.angle(gains[1] * np.exp(-1j * phase)) == pytest.approx(0.0, abs=2e-3)


def test_alignment_with_four_channels_and_at_20_mhz():
    # s40 = 0.5 (20 MHz sampling): steps of 1/16 sample, 64 lags for 4 samples.
    x = band_limited(8192, 0.04, seed=5)
    truth = [(0.0, 0.0), (0.25, 1.0), (-0.5, -0.5), (1.0625, 2.5)]
    delays, gains = align([x(d, p) for d, p in truth], 300, 1200, s40=0.5)
    for (d, p), got_d, got_g in zip(truth, delays, gains):
        assert got_d == pytest.approx(d, abs=1e-12)
        assert np.angle(got_g * np.exp(-1j * p)) == pytest.approx(0.0, abs=2e-3)


@pytest.mark.parametrize("block_length, aligned", [(800, False), (801, True), (1280, True), (1281, True)])
def test_short_blocks_are_not_aligned(block_length, aligned):
    # K = block length in 40 MHz periods less one; fewer than 160 left after
    # the 640 skipped (1120 from K = 1280 on): no alignment, delays 0 and gains 1.
    x = band_limited(4096, 0.04, seed=9)
    delays, gains = align([x(0.0), x(0.5, 1.0)], 300, block_length)
    if aligned:
        assert delays[1] == pytest.approx(0.5)
    else:
        assert delays[1] == 0 and gains[1] == 1


def test_one_channel_is_not_aligned():
    x = band_limited(4096, 0.04, seed=9)
    delays, gains = align([x(0.0)], 300, 2000)
    assert delays[0] == 0 and gains[0] == 1


def test_iq_offset_removal_and_frequency_shift():
    rng = np.random.default_rng(13)
    n, ts = 20000, 25e-9
    x = rng.standard_normal(n) + 0.3 + 1j * (rng.standard_normal(n) - 0.8)
    i, q = x.real.copy(), x.imag.copy()
    PROBE.WlanProbeRemoveIqOffset(ptr(i), ptr(q), n)
    np.testing.assert_allclose(i + 1j * q, x - (x.real.mean() + 1j * x.imag.mean()), rtol=0, atol=1e-12)
    for f in (1.234e6, -3e5):
        i, q = x.real.copy(), x.imag.copy()
        PROBE.WlanProbeShiftFrequency(ptr(i), ptr(q), f, ts, n)
        np.testing.assert_allclose(i + 1j * q, x * np.exp(2j * np.pi * f * ts * np.arange(n)), rtol=0, atol=1e-9)
    i, q = x.real.copy(), x.imag.copy()
    PROBE.WlanProbeShiftFrequency(ptr(i), ptr(q), 0.0, ts, n)
    np.testing.assert_array_equal(i + 1j * q, x)
