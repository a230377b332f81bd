"""The family-A build options: the 4096-point grid, the default set-ups, and
the two shapes of the family's libraries, against their definitions."""

import numpy as np
import pytest

from conftest import bin_frequencies, filter_blocks, ptr, random_iq, table

CORRECTION, FILTER, WRITE_BACK = 1, 2, 4
TS, PERIOD = 1.0e-6, 4.0e-6  # 4 samples per symbol


def test_a_filter_built_first_sets_the_largest_grid(fsp, fsp_grid4096, fsp_grid4096_flat):
    for lib, grid in ((fsp, 1024), (fsp_grid4096, 4096), (fsp_grid4096_flat, 4096)):
        assert lib.probeBuildFilterTable(b"nyquist", 0.3, TS, PERIOD) == 1
        assert lib.probeGridSize() == grid
        valid, h = table(lib.probeFilter, grid)
        f = bin_frequencies(grid) * (PERIOD / TS) / grid
        f[grid // 2] = -(grid // 2) * (PERIOD / TS) / grid
        a = np.abs(f)
        expected = np.where(a <= 0.35, 1.0, np.where(a >= 0.65, 0.0,
                            0.5 * (1 + np.cos(np.pi / 0.3 * (a - 0.35)))))
        assert valid == 1
        np.testing.assert_allclose(h, expected, atol=1e-12)


def test_default_set_up_of_the_largest_grid_has_no_correction(fsp_grid4096):
    # The largest grid is set up with the correction off: nothing changes.
    x = random_iq(4096 + 100, 5)
    result, out, _ = filter_blocks(fsp_grid4096, x, CORRECTION, 1)
    assert result == 0
    assert fsp_grid4096.probeGridSize() == 4096
    assert fsp_grid4096.probeCorrection(None, None) == 0
    np.testing.assert_allclose(out, x, atol=1e-12)


@pytest.mark.parametrize("build,grid", [("fsp_grid4096", 4096), ("fsp_grid4096_flat", 1024)])
def test_a_short_first_record_of_the_gsm_builds_fails_like_every_later_one(request, build, grid):
    # The default grid is set up, the record is shorter than it: -1 with
    # the outputs and the record untouched, on the first call and after.
    lib = request.getfixturevalue(build)
    x = random_iq(grid - 24, 6)
    for call in range(2):
        result, out, after = filter_blocks(lib, x, CORRECTION | WRITE_BACK, 1)
        assert result == -1, call
        assert lib.probeGridSize() == grid
        assert np.all(np.isnan(out.real)), call
        np.testing.assert_array_equal(after, x)


def test_default_set_up_of_the_flat_build_is_the_1024_point_correction(fsp_grid4096_flat):
    x = random_iq(3000, 7)
    result, out, _ = filter_blocks(fsp_grid4096_flat, x, CORRECTION, 1)
    assert result == 0
    assert fsp_grid4096_flat.probeGridSize() == 1024
    valid, c = table(fsp_grid4096_flat.probeCorrection, 1024)
    assert valid == 1
    np.testing.assert_array_equal(c, np.ones(1024))
    np.testing.assert_allclose(out, x, atol=1e-12)


def test_filtering_on_the_4096_grid_equals_circular_filtering_of_one_block(fsp_grid4096):
    # L = N: one block; the output is the block's circular product with conj(H).
    assert fsp_grid4096.probeBuildFilterTable(b"nyquist", 0.5, TS, PERIOD) == 1
    _, h = table(fsp_grid4096.probeFilter, 4096)
    x = random_iq(4096, 8)
    result, out, _ = filter_blocks(fsp_grid4096, x, FILTER, 1)
    assert result == 0
    np.testing.assert_allclose(out, np.fft.ifft(np.fft.fft(x) * np.conj(h)), atol=1e-12)


def test_phases_and_write_back_on_the_4096_grid(fsp_grid4096):
    # P = 4 on a bin-centred tone: phase j is the tone j/4 sample later; P = 0
    # with write-back filters in place and leaves the outputs.
    n, k = 4096 * 3, 40
    t = np.arange(n)
    x = np.exp(2j * np.pi * k * t / 4096)
    result, out, _ = filter_blocks(fsp_grid4096, x, 0, 4)
    assert result == 0
    expected = np.exp(2j * np.pi * k * (np.repeat(t, 4) + np.tile(np.arange(4) / 4, n)) / 4096)
    np.testing.assert_allclose(out, expected, atol=1e-9)
    assert fsp_grid4096.probeBuildFilterTable(b"rect", 2 * 0.25 * 4, TS, PERIOD) == 1
    y = random_iq(n, 9)
    _, separate, _ = filter_blocks(fsp_grid4096, y, FILTER, 1)
    result, untouched, after = filter_blocks(fsp_grid4096, y, FILTER | 4, 0, out_len=8)
    assert result == 0 and np.all(np.isnan(untouched.real))
    np.testing.assert_allclose(after, separate, atol=1e-12)


@pytest.mark.parametrize("width", [0.5, 1.0, 1.3])
def test_rect_table(fsp, width):
    assert fsp.probeBuildFilterTable(b"rect", width, TS, PERIOD) == 1
    _, h = table(fsp.probeFilter, 1024)
    f = bin_frequencies(1024) * (PERIOD / TS) / 1024
    f[512] = -512 * (PERIOD / TS) / 1024
    np.testing.assert_array_equal(h, (2 * np.abs(f) < width).astype(float))


# With the library's parameter, s = T / sampling interval = 4, the grid's
# bins reach |x| = s/2 only: every bin is 1. Smaller parameters put the
# cosine transition and the stop band on the grid.
@pytest.mark.parametrize("s", [PERIOD / TS, 0.8, 0.5, 0.3])
def test_rc_window_table(fsp, s):
    assert fsp.probeBuildFilterTable(b"RCwin", s, TS, PERIOD) == 1
    _, h = table(fsp.probeFilter, 1024)
    a = np.abs(bin_frequencies(1024) * (PERIOD / TS) / 1024)
    a[512] = 512 * (PERIOD / TS) / 1024
    expected = np.where(a <= 1.5 * s, 1.0, np.where(a >= 3.75 * s, 0.0,
                        (1 + np.cos(np.pi * (a - 1.5 * s) / (2.25 * s))) / 2))
    np.testing.assert_allclose(h, expected, atol=1e-12)
    if s == PERIOD / TS:
        np.testing.assert_array_equal(h, np.ones(1024))
