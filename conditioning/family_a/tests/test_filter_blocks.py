"""The family-A block filter, its tables and the table product against NumPy."""

import numpy as np
import pytest

from conftest import bin_frequencies, filter_blocks, ptr, random_iq, table

CORRECTION, FILTER, WRITE_BACK = 1, 2, 4


def linear_phase_degrees(grid, delay):
    """Phase (degrees) of a table that delays by `delay` samples: the
    correction removes +phase, so the table is e^(-j 2 pi f delay / N)."""
    return 360.0 * bin_frequencies(grid) * delay / grid


@pytest.mark.parametrize("grid", [256, 1024])
@pytest.mark.parametrize("n", [None, 1, 3000])  # n = N, N + 1, several blocks
@pytest.mark.parametrize("flags", [0, CORRECTION | FILTER])
def test_unit_tables_give_the_input_back(fsp, grid, n, flags):
    assert fsp.probeBuildCorrectionTable(None, None, grid) == 0
    length = grid if n is None else (grid + 1 if n == 1 else n)
    x = random_iq(length, 1)
    result, out, after = filter_blocks(fsp, x, flags, 1)
    assert result == 0
    np.testing.assert_allclose(out, x, atol=1e-12)
    np.testing.assert_array_equal(after, x)


@pytest.mark.parametrize("grid,n", [(256, 1000), (1024, 3000), (1024, 1500)])
@pytest.mark.parametrize("delay", [5, -7, 255 // 4])
def test_linear_phase_shifts_the_interior_and_wraps_at_the_ends(fsp, grid, n, delay):
    if abs(delay) >= grid // 4:
        pytest.skip("a delay below N/4 only")
    phase = linear_phase_degrees(grid, delay)
    assert fsp.probeBuildCorrectionTable(None, ptr(phase), grid) == 0
    x = random_iq(n, 2)
    result, out, _ = filter_blocks(fsp, x, CORRECTION, 1)
    assert result == 0
    t = np.arange(n)
    if delay >= 0:
        # Interior: x delayed; the first samples wrap within the first block.
        expected = np.where(t >= delay, x[(t - delay) % n], x[(grid - delay + t) % grid])
    else:
        # Interior: x advanced; the last samples wrap within the last block.
        last = n - grid
        expected = np.where(t < n + delay, x[(t - delay) % n], x[last + (t - last - delay) % grid])
    np.testing.assert_allclose(out, expected, atol=1e-10)


@pytest.mark.parametrize("grid,n", [(256, 256), (256, 1000), (1024, 1537), (1024, 4096)])
def test_write_back_equals_the_separate_output(fsp, grid, n):
    rng = np.random.default_rng(3)
    assert fsp.probeBuildCorrectionTable(ptr(rng.uniform(-3, 3, grid)), ptr(rng.uniform(-40, 40, grid)), grid) == 0
    assert fsp.probeBuildFilterTable(b"nyquist", 0.35, 1.0, 4.0) == 1
    x = random_iq(n, 4)
    result, separate, untouched = filter_blocks(fsp, x, CORRECTION | FILTER, 1)
    assert result == 0
    np.testing.assert_array_equal(untouched, x)
    assert not np.allclose(separate, x, atol=1e-3)  # the tables did change the record
    result, out, written = filter_blocks(fsp, x, CORRECTION | FILTER | WRITE_BACK, 1)
    assert result == 0
    np.testing.assert_array_equal(out, separate)
    np.testing.assert_array_equal(written, separate)
    # P = 0: in place only, outputs not touched.
    result, out, written = filter_blocks(fsp, x, CORRECTION | FILTER | WRITE_BACK, 0, out_len=4)
    assert result == 0
    assert np.isnan(out.real).all()
    np.testing.assert_array_equal(written, separate)


@pytest.mark.parametrize("phases", [2, 4])
def test_interpolated_phases_of_a_bin_centred_tone(fsp, phases):
    # No grid yet: the default unit table of 1024 points is built first.
    grid, m, n = 1024, 37, 4196
    t = np.arange(n)
    x = np.exp(2j * np.pi * m * t / grid)
    result, out, _ = filter_blocks(fsp, x, CORRECTION | FILTER, phases)
    assert result == 0
    assert fsp.probeGridSize() == grid
    fine = np.arange(n * phases) / phases
    np.testing.assert_allclose(out, np.exp(2j * np.pi * m * fine / grid), atol=1e-10)


def test_phases_above_the_builds_maximum_are_refused(fsp, fsp_passes):
    x = random_iq(2048, 5)
    assert filter_blocks(fsp, x, 0, 17)[0] == -1
    assert filter_blocks(fsp, x, 0, 16)[0] == 0
    assert filter_blocks(fsp_passes, x, 0, 5)[0] == -1
    result, out, _ = filter_blocks(fsp_passes, x, 0, 4)
    assert result == 0
    np.testing.assert_allclose(out[::4], x, atol=1e-12)


def test_a_short_record_gives_minus_one_with_a_grid_and_zero_without(fsp, fsp_passes):
    x = random_iq(1000, 6)
    for lib in (fsp, fsp_passes):
        result, out, after = filter_blocks(lib, x, CORRECTION | WRITE_BACK, 1)
        assert result == 0  # the grid (1024) was set up by this call
        assert lib.probeGridSize() == 1024
        assert np.isnan(out.real).all()
        np.testing.assert_array_equal(after, x)
    assert filter_blocks(fsp, x, CORRECTION | WRITE_BACK, 1)[0] == -1
    assert filter_blocks(fsp_passes, x, CORRECTION | WRITE_BACK, 1)[0] == 0
    # A correction table of 256 points makes the same record long enough.
    assert fsp.probeBuildCorrectionTable(None, None, 256) == 0
    assert filter_blocks(fsp, x, CORRECTION, 1)[0] == 0


def test_absent_arrays_are_refused(fsp):
    x = np.zeros(1024)
    assert fsp.probeFilterBlocks(None, ptr(x), 0, 1, 1024, ptr(x.copy()), ptr(x.copy())) == -1
    assert fsp.probeFilterBlocks(ptr(x), ptr(x.copy()), 0, 1, 1024, None, ptr(x.copy())) == -1


def test_correction_table_from_gain_and_phase(fsp):
    rng = np.random.default_rng(7)
    gain, phase = rng.uniform(-10, 10, 256), rng.uniform(-180, 180, 256)
    assert fsp.probeBuildCorrectionTable(ptr(gain), ptr(phase), 256) == 0
    valid, c = table(fsp.probeCorrection, 256)
    assert valid == 1 and fsp.probeGridSize() == 256
    np.testing.assert_allclose(np.abs(c), 10 ** (-gain / 20), rtol=1e-12)
    np.testing.assert_allclose(c, 10 ** (-gain / 20) * np.exp(-1j * np.deg2rad(phase)), atol=1e-12)
    # Gain only, phase only.
    assert fsp.probeBuildCorrectionTable(ptr(gain), None, 256) == 0
    np.testing.assert_allclose(table(fsp.probeCorrection, 256)[1], 10 ** (-gain / 20), atol=1e-12)
    assert fsp.probeBuildCorrectionTable(None, ptr(phase), 256) == 0
    np.testing.assert_allclose(table(fsp.probeCorrection, 256)[1], np.exp(-1j * np.deg2rad(phase)), atol=1e-12)
    # 512 points: refused, nothing changed.
    before = table(fsp.probeCorrection, 256)[1]
    assert fsp.probeBuildCorrectionTable(ptr(np.zeros(512)), None, 512) == -1
    assert fsp.probeGridSize() == 256
    np.testing.assert_array_equal(table(fsp.probeCorrection, 256)[1], before)


def raised_cosine(x, alpha):
    a = np.abs(x)
    mid = 0.5 * (1 + np.cos(np.pi / alpha * (a - (1 - alpha) / 2)))
    return np.where(a <= (1 - alpha) / 2, 1.0, np.where(a >= (1 + alpha) / 2, 0.0, mid))


def test_filter_table_on_the_grid_and_its_rebuild_on_another(fsp):
    ts, period, alpha = 1e-6, 3e-6, 0.35
    assert fsp.probeBuildFilterTable(b"nyquist", alpha, ts, period) == 1
    assert fsp.probeGridSize() == 1024  # none was set: the large grid
    for grid in (1024, 256):
        if grid == 256:
            assert fsp.probeBuildCorrectionTable(None, None, 256) == 0  # rebuilds the filter
        valid, h = table(fsp.probeFilter, grid)
        assert valid == 1
        x = bin_frequencies(grid) * (period / ts) / grid
        np.testing.assert_allclose(h, raised_cosine(x, alpha), atol=1e-12)
    # Equal settings: nothing to do; other settings rebuild.
    assert fsp.probeBuildFilterTable(b"nyquist", alpha, ts, period) == 0
    assert fsp.probeBuildFilterTable(b"nyquist", alpha, ts, 2 * period) == 1


@pytest.mark.parametrize("name,parameter,ts,period", [
    (b"nyquist", float("nan"), 1.0, 2.0),   # the row refuses NaN
    (b"constant", -1.0, 1.0, 2.0),          # the row refuses negatives
    (b"nyquist", 0.3, 0.0, 2.0),            # no sampling interval
    (b"nyquist", 0.3, 1.0, 0.0),            # no symbol period
    (b"missing", 0.3, 1.0, 2.0),            # no row
])
def test_refused_filter_builds_leave_the_table(fsp, name, parameter, ts, period):
    assert fsp.probeBuildFilterTable(b"constant", 0.5, 1.0, 2.0) == 1
    assert fsp.probeBuildFilterTable(name, parameter, ts, period) == -1
    valid, h = table(fsp.probeFilter, 1024)
    assert valid == 1
    np.testing.assert_array_equal(h, np.full(1024, 0.5))


def test_disabled_filter_is_not_applied(fsp):
    assert fsp.probeBuildFilterTable(b"constant", 0.5, 1.0, 2.0) == 1
    x = random_iq(2048, 8)
    np.testing.assert_allclose(filter_blocks(fsp, x, FILTER, 1)[1], 0.5 * x, atol=1e-12)
    fsp.probeDisableFilter()
    assert table(fsp.probeFilter, 1024)[0] == 0
    np.testing.assert_allclose(filter_blocks(fsp, x, FILTER, 1)[1], x, atol=1e-12)


def test_installed_filter_table_is_applied_until_the_grid_changes(fsp):
    rng = np.random.default_rng(12)
    h = rng.standard_normal(256) + 1j * rng.standard_normal(256)
    # Refused: a size that is no grid, a size other than the grid, absent arrays.
    assert fsp.probeInstallFilterTable(ptr(h.real.copy()), ptr(h.imag.copy()), 512) == -1
    assert fsp.probeGridSize() == 0
    assert fsp.probeBuildCorrectionTable(None, None, 1024) == 0
    assert fsp.probeInstallFilterTable(ptr(h.real.copy()), ptr(h.imag.copy()), 256) == -1
    assert fsp.probeInstallFilterTable(None, None, 1024) == -1
    assert table(fsp.probeFilter, 1024)[0] == 0
    # On a 256-point grid one block is the circular product with the table.
    assert fsp.probeBuildCorrectionTable(None, None, 256) == 0
    assert fsp.probeInstallFilterTable(ptr(h.real.copy()), ptr(h.imag.copy()), 256) == 0
    valid, installed = table(fsp.probeFilter, 256)
    assert valid == 1
    np.testing.assert_array_equal(installed, h)
    x = random_iq(256, 13)
    result, out, _ = filter_blocks(fsp, x, FILTER, 1)
    assert result == 0
    np.testing.assert_allclose(out, np.fft.ifft(np.fft.fft(x) * h), atol=1e-12)
    # The same grid keeps it; another grid drops it (nothing to rebuild it from).
    assert fsp.probeBuildCorrectionTable(None, None, 256) == 0
    assert table(fsp.probeFilter, 256)[0] == 1
    assert fsp.probeBuildCorrectionTable(None, None, 1024) == 0
    assert table(fsp.probeFilter, 1024)[0] == 0
    # A shape build replaces an installed table.
    assert fsp.probeInstallFilterTable(ptr(np.ones(1024)), ptr(np.zeros(1024)), 1024) == 0
    assert fsp.probeBuildFilterTable(b"constant", 0.5, 1.0, 2.0) == 1
    np.testing.assert_array_equal(table(fsp.probeFilter, 1024)[1], np.full(1024, 0.5))


def test_installed_table_on_no_grid_sets_the_grid(fsp):
    assert fsp.probeInstallFilterTable(ptr(np.full(256, 2.0)), ptr(np.zeros(256)), 256) == 0
    assert fsp.probeGridSize() == 256
    assert table(fsp.probeCorrection, 256)[0] == 0  # no correction table was built
    x = random_iq(600, 14)
    result, out, _ = filter_blocks(fsp, x, CORRECTION | FILTER, 1)
    assert result == 0
    np.testing.assert_allclose(out, 2 * x, atol=1e-12)


def test_multiply_table_over_the_grid(fsp):
    rng = np.random.default_rng(9)
    x = rng.standard_normal(1024) + 1j * rng.standard_normal(1024)
    re, im = x.real.copy(), x.imag.copy()

    def multiply(t_re, t_im, n):
        out_re, out_im = np.full(1024, 7.0), np.full(1024, 7.0)
        fsp.probeMultiplyTable(ptr(re), ptr(im), n, ptr(out_re), ptr(out_im), ptr(t_re), ptr(t_im))
        return out_re + 1j * out_im

    ones, zeros = np.ones(1024), np.zeros(1024)
    # No grid yet: the output is untouched, whatever n says.
    np.testing.assert_array_equal(multiply(ones, zeros, 1024), np.full(1024, 7 + 7j))
    assert fsp.probeBuildCorrectionTable(None, None, 256) == 0
    out = multiply(ones, zeros, 0)  # n is not read: the grid's 256 bins
    np.testing.assert_array_equal(out[:256], x[:256])
    np.testing.assert_array_equal(out[256:], np.full(768, 7 + 7j))
    np.testing.assert_array_equal(multiply(zeros, ones, 256)[:256], 1j * x[:256])
    np.testing.assert_array_equal(re + 1j * im, x)  # the input is not modified
