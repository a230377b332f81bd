"""Spectra of I/Q blocks, their stitching, the carrier frequency and the
frequency shift, against NumPy."""

import numpy as np
import pytest

import qvCalcUtilPy as cu

RNG = np.random.default_rng(626)
N = 1024


def iq(n=N):
    return RNG.normal(size=n), RNG.normal(size=n)


def spectrum(ratio, window, i, q):
    return np.abs(np.fft.fft((i + 1j * q) * window / ratio) / len(i)) ** 2 * 0.01


def test_sample_powers():
    i, q = iq()
    w = np.zeros(N)
    cu.GetWData(i, q, w)
    np.testing.assert_allclose(w, (i ** 2 + q ** 2) * 0.01, rtol=1e-15)
    with pytest.raises(ValueError, match="^must be same length$"):
        cu.GetWData(i, q, np.zeros(5))


def test_sine_on_bin_8_gives_10_mW_there():
    k = np.arange(N)
    sine = np.exp(2j * np.pi * 8 * k / N)
    w = np.zeros(N)
    assert cu.GetNoCalData(1.0, np.ones(N), sine.real.copy(), sine.imag.copy(), w) is None
    assert w[8] == pytest.approx(0.01, rel=1e-5)
    assert np.delete(w, 8).max() < 1e-12


def test_windowed_spectra_with_and_without_flatness():
    i, q = iq()
    window = cu.MakeFFTWindowTable(N, "hanning")[2]
    flatness = RNG.uniform(0.5, 2.0, N)
    plain, single = np.zeros(N), np.zeros(N)
    cu.GetNoCalData(0.5, window, i, q, plain)
    cu.GetSingleData(0.5, window, i, q, flatness, single)
    expected = spectrum(0.5, window, i, q)
    np.testing.assert_allclose(plain, expected, rtol=1e-4, atol=1e-12)
    np.testing.assert_allclose(single, expected / flatness, rtol=1e-4, atol=1e-12)
    # A floor far below every bin corrects every bin as GetSingleData does.
    floored = np.zeros(N)
    cu.GetSingleData2(0.5, window, i, q, -1000.0, flatness, floored)
    np.testing.assert_allclose(floored, single, rtol=1e-12)


def test_noise_floor_is_put_back_and_bins_below_it_kept():
    i, q = iq()
    window, flatness = np.ones(N), np.full(N, 2.0)
    plain, w = np.zeros(N), np.zeros(N)
    cu.GetNoCalData(1.0, window, i, q, plain)
    noise = 10 * np.log10(np.median(plain)) + 30  # half the bins above the floor
    cu.GetSingleData2(1.0, window, i, q, noise, flatness, w)
    e = 10 ** (noise / 10 - 3)
    above = plain > e
    assert 0 < above.sum() < N
    np.testing.assert_allclose(w[~above], plain[~above], rtol=1e-12)
    np.testing.assert_allclose(w[above], np.sqrt(e ** 2 + (np.sqrt(plain[above] ** 2 - e ** 2) / 2) ** 2),
                               rtol=1e-12)


@pytest.mark.parametrize("n", [1000, 1, 0])
def test_spectrum_length_must_be_a_power_of_two(n):
    w = np.full(n, 7.0)
    with pytest.raises(ValueError, match="power of two"):
        cu.GetNoCalData(1.0, np.ones(n), np.ones(n), np.ones(n), w)
    assert (w == 7.0).all()


def test_spectrum_arrays_of_one_length():
    with pytest.raises(ValueError, match="^must be same length$"):
        cu.GetSingleData(1.0, np.ones(8), np.ones(8), np.ones(8), np.ones(4), np.zeros(8))


def stitched(count, s, single, multi, corr=None):
    L, M = len(single), len(multi)
    first = 0 if count == 0 else L // 2 - (s - 1) // 2
    for i in range(first, L):
        j = i + L // 2
        j = j - L if j >= L else j
        if j < 0:  # before the spectrum's first bin
            continue
        d = i + (s - 1) * count + M // 2
        d = d - M if d >= M else d
        if 0 <= d < M:
            multi[d] = single[j] if corr is None else single[j] / corr[d]
    return multi


def test_stitching_count_0_with_equal_lengths_copies():
    single = RNG.normal(size=64)
    multi = np.zeros(64)
    cu.GetMultiData(0, 64, single, multi)
    np.testing.assert_array_equal(multi, single)


@pytest.mark.parametrize("count", [0, 1, 2, 3])
def test_stitching_segments(count):
    single, corr = RNG.normal(size=64), RNG.uniform(1, 2, 256)
    multi, multi_corr = RNG.normal(size=256), np.zeros(256)
    expected, expected_corr = stitched(count, 41, single, multi.copy()), stitched(count, 41, single, multi_corr.copy(), corr)
    cu.GetMultiData(count, 41, single, multi)
    cu.GetMultiCorrData(count, 41, single, corr, multi_corr)
    np.testing.assert_array_equal(multi, expected)
    np.testing.assert_allclose(multi_corr, expected_corr, rtol=1e-15)


def test_stitching_a_segment_size_above_the_spectrum_reads_no_bin_before_it():
    single, multi = RNG.normal(size=16), np.zeros(64)
    expected = stitched(1, 100, single, multi.copy())
    cu.GetMultiData(1, 100, single, multi)
    assert multi.any()
    np.testing.assert_array_equal(multi, expected)


def carrier(n=256, f=1000.0, fs=100e3):
    z = np.exp(2j * np.pi * f / fs * np.arange(n))
    return z.real.copy(), z.imag.copy()


def test_carrier_frequency():
    i, q = carrier()
    assert cu.GetCarrierFrequency(1e9, 100e3, 0.001, i, q) == pytest.approx(1e9 + 1000, abs=1e-6)
    assert cu.GetCarrierFrequency(1e9, 100e3, 0.02, i, q) == 1e9
    assert cu.GetCarrierFrequency(5.0, 100e3, 0.0, i[:1], q[:1]) == 5.0
    with pytest.raises(ValueError, match="^length of Data must be same$"):
        cu.GetCarrierFrequency(0.0, 1.0, 0.0, i, q[:5])


def test_negative_carrier_wraps_into_half_cycle():
    i, q = carrier(f=-30e3)
    assert cu.GetCarrierFrequency(0.0, 100e3, 0.0, i, q) == pytest.approx(-30e3)


def test_frequency_data_and_masks():
    i, q = carrier()
    freq, mask = np.zeros(256), np.full(256, 7, dtype=np.int32)
    flag, f = cu.GetFrequencyData(1e9, 100e3, 0.001, i, q, freq, mask)
    assert flag == 0 and f == pytest.approx(1e9 + 1000)
    np.testing.assert_allclose(freq, 1e9 + 1000)
    assert mask[0] == 7 and (mask[1:] == 0).all()
    i[100] = q[100] = 0.0  # one weak sample: the pairs on both sides are out
    flag, f = cu.GetFrequencyData(1e9, 100e3, 0.001, i, q, freq, mask)
    assert list(mask[99:103]) == [0, -1, -1, 0] and freq[100] == freq[101] == 1e9
    flag, f = cu.GetFrequencyData(1e9, 100e3, 0.02, i, q, freq, mask)
    assert (flag, f) == (-1, 1e9) and (mask[1:] == -1).all()
    with pytest.raises(ValueError, match="^array must be one-dimensional and of type LONG$"):
        cu.GetFrequencyData(1e9, 100e3, 0.0, i, q, freq, np.zeros(256))
    with pytest.raises(ValueError, match="^length of Data must be same$"):
        cu.GetFrequencyData(1e9, 100e3, 0.0, i, q, freq, mask[:5])


def test_frequency_data_of_one_point_writes_nothing():
    freq, mask = np.full(1, 3.0), np.full(1, 3, dtype=np.int32)
    assert cu.GetFrequencyData(2.0, 1.0, 0.0, np.ones(1), np.ones(1), freq, mask) == (-1, 2.0)
    assert freq[0] == 3.0 and mask[0] == 3


def test_frequency_shift():
    idst, qdst = np.zeros(1), np.zeros(1)
    cu.GetFrequencyShiftIQ(0.0, 1.0, np.pi / 2, np.ones(1), np.zeros(1), idst, qdst)
    assert idst[0] == pytest.approx(0.0, abs=1e-15) and qdst[0] == pytest.approx(1.0)
    i, q = iq(100)
    idst, qdst = np.zeros(100), np.zeros(100)
    cu.GetFrequencyShiftIQ(250.0, 1e-4, 0.3, i, q, idst, qdst)
    expected = (i + 1j * q) * np.exp(1j * (0.3 - 2 * np.pi * 250.0 * 1e-4 * np.arange(100)))
    np.testing.assert_allclose(idst + 1j * qdst, expected, rtol=1e-12, atol=1e-12)
    with pytest.raises(ValueError, match="^must be same length$"):
        cu.GetFrequencyShiftIQ(0.0, 1.0, 0.0, i, q, idst, qdst[:5])
