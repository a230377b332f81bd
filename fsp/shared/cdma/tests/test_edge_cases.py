"""The edge cases of the CDMA conditioning layer, one row each: grid sizes,
absent arrays, filter names, repeated settings, record lengths and the
interpolation limit."""

import numpy as np
import pytest

from conftest import (CORRECTION, FILTERS, bin_frequencies, filter_blocks, ptr, random_iq, read_table,
                      root_raised_cosine_spectrum, set_rates)


def grid_512_is_refused_and_changes_nothing(lib):
    assert lib.probeSetCorrectionTable(None, None, 256) == 0
    gain = np.full(512, 6.0)
    assert lib.probeSetCorrectionTable(ptr(gain), None, 512) == -1
    assert lib.probeGridSize() == 256
    _, table = read_table(lib.probeCorrection, 256)
    np.testing.assert_array_equal(table, np.ones(256))


def grid_256_after_a_filter_rebuilds_it_on_256_bins(lib):
    set_rates(lib, 4)
    assert lib.probeSetMeasurementFilter(b"root nyquist", 0.3) == 0
    assert lib.probeGridSize() == 1024
    assert lib.probeSetCorrectionTable(None, None, 256) == 0
    enabled, response = read_table(lib.probeSlot, 256, 2)
    assert enabled == 1
    np.testing.assert_allclose(response, root_raised_cosine_spectrum(bin_frequencies(256, 4), 0.3), atol=1e-12)
    valid, product = read_table(lib.probeFilterProduct, 256)
    assert valid == 1
    np.testing.assert_allclose(product, response, atol=1e-15)


def both_arrays_absent_give_a_unit_correction(lib):
    assert lib.probeSetCorrectionTable(None, None, 1024) == 0
    valid, table = read_table(lib.probeCorrection, 1024)
    assert valid == 1
    np.testing.assert_array_equal(table, np.ones(1024))


def equalizer_suffix_then_the_plain_name(lib):
    set_rates(lib, 4)
    assert lib.probeSetMeasurementFilter(b"root nyquist+Equalizer", 0.2) == 0
    assert lib.probeSlot(1, None, None) == 1
    assert lib.probeSlot(2, None, None) == 1
    assert lib.probeDelayCorrection() == -1431.0
    assert lib.probeSetMeasurementFilter(b"root nyquist", 0.2) == 0
    assert lib.probeSlot(1, None, None) == 0
    assert lib.probeSlot(2, None, None) == 1
    assert lib.probeDelayCorrection() == 0.0
    # The installed product is the measurement filter alone again.
    _, response = read_table(lib.probeSlot, 1024, 2)
    _, product = read_table(lib.probeFilterProduct, 1024)
    np.testing.assert_array_equal(product, response)


def none_is_refused_and_leaves_no_filter(lib):
    set_rates(lib, 4)
    assert lib.probeSetMeasurementFilter(b"root nyquist+Equalizer", 0.2) == 0
    assert lib.probeSetMeasurementFilter(b"None", 0.2) == -1
    assert lib.probeSlot(1, None, None) == 0
    assert lib.probeSlot(2, None, None) == 0
    valid, _ = read_table(lib.probeFilterProduct, 1024)
    assert valid == 0
    # Filtering now only applies the (unit) correction.
    x = random_iq(1024, 1)
    result, out, _ = filter_blocks(lib, x, CORRECTION | FILTERS, 1)
    assert result == 0
    np.testing.assert_allclose(out, x, atol=1e-12)


def a_repeated_filter_does_no_work(lib):
    set_rates(lib, 4)
    assert lib.probeSetMeasurementFilter(b"cdma2k1x+Equalizer", 0.2) == 0
    fills = lib.probeResponseFills()
    assert fills == 2
    assert lib.probeSetMeasurementFilter(b"cdma2k1x+Equalizer", 0.2) == 0
    assert lib.probeResponseFills() == fills
    # Another parameter is new work for slot 2 only.
    assert lib.probeSetMeasurementFilter(b"cdma2k1x+Equalizer", 0.3) == 0
    assert lib.probeResponseFills() == fills + 1


def circular_delay_table(lib, grid, delay):
    """A correction that delays each block circularly by `delay` samples."""
    f = np.where(np.arange(grid) < grid // 2, np.arange(grid), np.arange(grid) - grid)
    assert lib.probeSetCorrectionTable(None, ptr(360.0 * f * delay / grid), grid) == 0


def n_equal_to_the_grid_is_one_block(lib):
    grid, delay = 256, 40
    circular_delay_table(lib, grid, delay)
    x = random_iq(grid, 2)
    result, out, _ = filter_blocks(lib, x, CORRECTION, 1)
    assert result == 0
    np.testing.assert_allclose(out, np.roll(x, delay), atol=1e-12)


def n_one_above_the_grid_overlaps_by_n_minus_one(lib):
    grid, delay = 256, 40
    circular_delay_table(lib, grid, delay)
    x = random_iq(grid + 1, 3)
    result, out, _ = filter_blocks(lib, x, CORRECTION, 1)
    assert result == 0
    overlap = grid - 1  # the second block starts at sample 1
    first_block = np.roll(x[:grid], delay)
    second_block = np.roll(x[1:], delay)
    split = grid - overlap // 2
    expected = np.concatenate([first_block[:split], second_block[split - 1:]])
    np.testing.assert_allclose(out, expected, atol=1e-12)


def sixteen_phases_pass_and_seventeen_fail(lib):
    x = random_iq(2048, 4)
    result, out, _ = filter_blocks(lib, x, CORRECTION, 16)
    assert result == 0
    np.testing.assert_allclose(out[::16], x, atol=1e-12)
    result, out, after = filter_blocks(lib, x, CORRECTION, 17)
    assert result == -1
    assert np.isnan(out.real).all()
    np.testing.assert_array_equal(after, x)


def short_records_before_and_after_the_grid(lib):
    x = random_iq(1000, 5)
    # No grid yet: the unit correction of 1024 points is built, nothing filtered.
    result, out, after = filter_blocks(lib, x, CORRECTION, 1)
    assert result == 0 and lib.probeGridSize() == 1024
    assert np.isnan(out.real).all()
    result, out, after = filter_blocks(lib, x, CORRECTION, 1)
    assert result == -1
    np.testing.assert_array_equal(after, x)


def a_rate_not_above_zero_is_refused(lib):
    assert lib.probeSetSymbolRate(0.0) == -1
    assert lib.probeSetSymbolRate(-1.0) == -1
    assert lib.probeSetSymbolRate(float("nan")) == -1


CASES = [grid_512_is_refused_and_changes_nothing, grid_256_after_a_filter_rebuilds_it_on_256_bins,
         both_arrays_absent_give_a_unit_correction, equalizer_suffix_then_the_plain_name,
         none_is_refused_and_leaves_no_filter, a_repeated_filter_does_no_work, n_equal_to_the_grid_is_one_block,
         n_one_above_the_grid_overlaps_by_n_minus_one, sixteen_phases_pass_and_seventeen_fail,
         short_records_before_and_after_the_grid, a_rate_not_above_zero_is_refused]


@pytest.mark.parametrize("case", CASES, ids=[case.__name__ for case in CASES])
def test_edge_case(cdma, case):
    case(cdma)


def test_a_kept_measurement_filter_comes_back_after_a_switch(cdma_keeping):
    lib = cdma_keeping
    set_rates(lib, 4)
    f = bin_frequencies(1024, 4)
    assert lib.probeRestoreMeasurementFilter() == -1  # nothing kept yet
    assert lib.probeSetMeasurementFilter(b"root nyquist+Equalizer", 0.2) == 0
    # The analysis's own filter, not kept.
    assert lib.probeSwitchMeasurementFilter(b"root nyquist", 0.175) == 0
    assert lib.probeSlot(1, None, None) == 0 and lib.probeDelayCorrection() == 0.0
    np.testing.assert_allclose(read_table(lib.probeSlot, 1024, 2)[1], root_raised_cosine_spectrum(f, 0.175),
                               atol=1e-12)
    # The caller's again, suffix and all.
    assert lib.probeRestoreMeasurementFilter() == 0
    assert lib.probeSlot(1, None, None) == 1 and lib.probeDelayCorrection() == -1431.0
    np.testing.assert_allclose(read_table(lib.probeSlot, 1024, 2)[1], root_raised_cosine_spectrum(f, 0.2),
                               atol=1e-12)
    # A refused name is kept as well: restoring it is refused again.
    assert lib.probeSetMeasurementFilter(b"None", 0.2) == -1
    assert lib.probeSwitchMeasurementFilter(b"root nyquist", 0.175) == 0
    assert lib.probeRestoreMeasurementFilter() == -1
    assert lib.probeSlot(2, None, None) == 0


def test_a_library_that_keeps_no_filter_has_none_to_restore(cdma):
    set_rates(cdma, 4)
    assert cdma.probeSetMeasurementFilter(b"root nyquist", 0.2) == 0
    assert cdma.probeRestoreMeasurementFilter() == -1
    assert cdma.probeSlot(2, None, None) == 1
