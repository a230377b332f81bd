"""The CDMA conditioning layer against closed forms and NumPy: the filter
slots' responses, their product in the block filter, the tap response that
turns cdma2000-shaped chips into raised-cosine ones, the resampler and the
table products."""

import numpy as np
import pytest

from conftest import (CORRECTION, FILTERS, WRITE_BACK, bin_frequencies, equalizer_response, filter_blocks, ptr,
                      random_iq, raised_cosine_impulse, read_table, root_raised_cosine_spectrum, set_rates)

# The cdma2000 Spreading Rate 1 baseband filter, h(0) .. h(23) of its 48
# taps at four samples per chip (C.S0002 table of the baseband filter).
SR1_HALF = [-0.025288315, -0.034167931, -0.035752323, -0.016733702, 0.021602514, 0.064938487, 0.091002137,
            0.081894974, 0.037071157, -0.021998074, -0.060716277, -0.051178658, 0.007874526, 0.084368728,
            0.126869306, 0.094528345, -0.012839661, -0.143477028, -0.211829088, -0.140513128, 0.094601918,
            0.441387140, 0.785875640, 1.0]
SR1_TAPS = np.array(SR1_HALF + SR1_HALF[::-1])


@pytest.mark.parametrize("grid,samples_per_chip", [(1024, 4), (256, 2), (1024, 1.5)])
def test_equalizer_slot_is_the_closed_form_and_the_filter_root_raised_cosine(cdma, grid, samples_per_chip):
    set_rates(cdma, samples_per_chip)
    assert cdma.probeSetCorrectionTable(None, None, grid) == 0
    assert cdma.probeSetMeasurementFilter(b"root nyquist+Equalizer", 0.2) == 0
    f = bin_frequencies(grid, samples_per_chip)
    enabled, equalizer = read_table(cdma.probeSlot, grid, 1)
    assert enabled == 1
    np.testing.assert_allclose(np.abs(equalizer), 1.0, atol=1e-12)
    np.testing.assert_allclose(equalizer, equalizer_response(f), atol=1e-12)
    enabled, measurement = read_table(cdma.probeSlot, grid, 2)
    assert enabled == 1
    np.testing.assert_allclose(measurement, root_raised_cosine_spectrum(f, 0.2), atol=1e-12)


@pytest.mark.parametrize("grid", [256, 1024])
@pytest.mark.parametrize("phases", [1, 4, 16])
def test_bin_centred_tones_take_the_correction_and_both_slots(cdma, grid, phases):
    samples_per_chip = 4
    set_rates(cdma, samples_per_chip)
    rng = np.random.default_rng(7)
    gain, phase = rng.uniform(-3, 3, grid), rng.uniform(-90, 90, grid)
    assert cdma.probeSetCorrectionTable(ptr(gain), ptr(phase), grid) == 0
    assert cdma.probeSetMeasurementFilter(b"root nyquist+Equalizer", 0.22) == 0
    f = bin_frequencies(grid, samples_per_chip)
    correction = 10 ** (-gain / 20) * np.exp(-1j * np.deg2rad(phase))
    # The equaliser's phase removed (its conjugate), the root raised cosine applied.
    response = correction * np.conj(equalizer_response(f)) * root_raised_cosine_spectrum(f, 0.22)
    n = 3 * grid + 17
    t = np.arange(n)
    for m in [1, 5, grid // 8 - 3, grid - 9]:
        x = np.exp(2j * np.pi * m * t / grid)
        result, out, _ = filter_blocks(cdma, x, CORRECTION | FILTERS, phases)
        assert result == 0
        frequency = m if m < grid // 2 else m - grid
        fine = np.arange(n * phases) / phases
        expected = response[m] * np.exp(2j * np.pi * frequency * fine / grid)
        np.testing.assert_allclose(out, expected, atol=1e-9)


def test_slot_product_equals_two_separate_multiplications(cdma):
    grid = 1024
    set_rates(cdma, 3)
    assert cdma.probeSetMeasurementFilter(b"cdma2k1x+Equalizer", 0.35) == 0
    _, first = read_table(cdma.probeSlot, grid, 1)
    _, second = read_table(cdma.probeSlot, grid, 2)
    valid, product = read_table(cdma.probeFilterProduct, grid)
    assert valid == 1
    np.testing.assert_allclose(product, np.conj(first) * second, rtol=1e-14, atol=1e-15)
    # One block through the product is the record through each table in turn.
    x = random_iq(grid, 3)
    result, out, _ = filter_blocks(cdma, x, FILTERS, 1)
    assert result == 0
    spectrum = np.fft.fft(x) * np.conj(first)
    np.testing.assert_allclose(out, np.fft.ifft(spectrum * second), atol=1e-12)


# beta = 0.125 puts the singular points |2 beta t| = 1 of the pulse on
# samples. Up to beta = 0.2 the raised cosine ends (at (1 + beta)/2 chip
# rates) before the 48-tap filter's stop-band null near 0.605 chip rates,
# where the ratio of the two spectra is not bounded.
@pytest.mark.parametrize("beta", [0.125, 0.2])
def test_cdma2k1x_leaves_chips_shaped_by_the_standard_filter_raised_cosine(cdma, beta):
    # One chip at 4 samples per chip through the 48-tap filter, then the slot:
    # the raised-cosine pulse centred where the taps were (23.5 samples
    # later), read at half-sample steps (P = 2).
    set_rates(cdma, 4)
    assert cdma.probeSetMeasurementFilter(b"cdma2k1x", beta) == 0
    n, at = 8192, 4000
    chips = np.zeros(n)
    chips[at] = 1.0
    shaped = np.convolve(chips, SR1_TAPS)[:n] + 0j
    result, out, _ = filter_blocks(cdma, shaped, FILTERS, 2)
    assert result == 0
    t_chips = (np.arange(2 * n) / 2 - (at + 23.5)) / 4
    expected = raised_cosine_impulse(t_chips, beta)
    interior = slice(2 * 1024, 2 * (n - 1024))
    np.testing.assert_allclose(out[interior].real, expected[interior], atol=2e-3)
    np.testing.assert_allclose(out[interior].imag, 0.0, atol=1e-9)
    # Random chips: no interference at the chip instants.
    rng = np.random.default_rng(5)
    symbols = rng.choice([-1.0, 1.0], 2048)
    chips = np.zeros(n)
    chips[::4] = symbols
    shaped = np.convolve(chips, SR1_TAPS)[:n] + 0j
    result, out, _ = filter_blocks(cdma, shaped, FILTERS, 2)
    instants = 2 * (np.arange(300, 1700) * 4 + 23) + 1
    np.testing.assert_allclose(out[instants].real, symbols[300:1700], atol=2e-3)


@pytest.mark.parametrize("phases,x0,step,count", [(1, 0.0, 1.0, 50), (4, 3.3, 2.75, 200), (16, 10.1, 0.37, 999)])
def test_resampler_is_linear_interpolation(cdma, phases, x0, step, count):
    rng = np.random.default_rng(11)
    length = int((x0 + step * count) * phases) + 4
    buf_re, buf_im = rng.standard_normal(length), rng.standard_normal(length)
    out_re, out_im = np.zeros(count), np.zeros(count)
    assert cdma.probeInterpolateIQ(ptr(buf_re), ptr(buf_im), x0, phases, step, count, ptr(out_re),
                                   ptr(out_im)) == 0
    positions = (x0 + step * np.arange(count)) * phases
    np.testing.assert_allclose(out_re, np.interp(positions, np.arange(length), buf_re), atol=1e-9)
    np.testing.assert_allclose(out_im, np.interp(positions, np.arange(length), buf_im), atol=1e-9)


@pytest.mark.parametrize("count", [0, -3])
def test_resampler_without_samples_writes_nothing(cdma, count):
    buf = np.arange(8.0)
    out = np.full(4, 7.0)
    assert cdma.probeInterpolateIQ(ptr(buf), ptr(buf), 0.0, 1, 1.0, count, ptr(out), ptr(out)) == count - 1
    assert (out == 7.0).all()


@pytest.mark.parametrize("mode", [0, 1, 2, -5])
def test_table_modes(cdma, mode):
    x, table = random_iq(64, mode + 30), random_iq(64, mode + 40)
    re, im = x.real.copy(), x.imag.copy()
    cdma.probeMultiplyTableMode(ptr(re), ptr(im), ptr(table.real.copy()), ptr(table.imag.copy()), 64, mode)
    if mode == 0:
        expected = x * table
    elif mode == 1:
        expected = x * np.conj(table)
    else:
        expected = x.real * table.real + 1j * x.imag * table.imag
    np.testing.assert_allclose(re + 1j * im, expected, rtol=1e-14, atol=1e-15)
