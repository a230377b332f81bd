"""The trace operations against NumPy formulas: ranges clamped, wrapped or
swapped, resampling, sorting FFT-ordered spectra, holds and re-gridding."""

import numpy as np
import pytest

import qvCalcUtilPy as cu

N = 1001
RNG = np.random.default_rng(61)


def trace(n=N):
    return RNG.normal(size=n)


def wrapped(start, stop, n=N):
    """The points of a range under the wrapping rule, as a boolean mask."""
    start, stop = np.clip([start, stop], 0, n - 1)
    points = np.zeros(n, dtype=bool)
    if stop < start:
        points[:stop + 1] = True
        points[start:] = True
    else:
        points[start:stop + 1] = True
    return points


RANGES = [(900, 100), (100, 900), (-5, 5000), (0, 0), (5000, -5), (1000, 1000), (500, 499)]


@pytest.mark.parametrize("start,stop", RANGES)
def test_copy_and_set_cover_the_range(start, stop):
    src, dst = trace(), trace()
    before = dst.copy()
    cu.CopyData(start, stop, src, dst)
    points = wrapped(start, stop)
    np.testing.assert_array_equal(dst, np.where(points, src, before))

    values = trace()
    expected = np.where(points, 7.5, values)
    assert cu.SetData(start, stop, values, 7.5) is None
    np.testing.assert_array_equal(values, expected)


def test_copy_900_to_100_copies_both_ends_only():
    src, dst = np.arange(N, dtype=np.float64), np.full(N, -1.0)
    cu.CopyData(900, 100, src, dst)
    assert np.all(dst[:101] == src[:101]) and np.all(dst[900:] == src[900:])
    assert np.all(dst[101:900] == -1.0)


def test_set_data_with_range_beyond_both_ends_fills_everything():
    values = trace()
    cu.SetData(-5, 5000, values, 3.0)
    assert np.all(values == 3.0)


def test_copy_data_copies_long_arrays_and_refuses_mixed_types():
    src, dst = np.arange(N, dtype=np.int32), np.zeros(N, dtype=np.int32)
    cu.CopyData(10, 20, src, dst)
    np.testing.assert_array_equal(dst, np.where(wrapped(10, 20), src, 0))
    with pytest.raises(ValueError, match="^must be same type$"):
        cu.CopyData(0, 10, np.zeros(N), np.zeros(N, dtype=np.int32))


@pytest.mark.parametrize("count", [0, 1, 3, -2])
def test_average(count):
    data, rslt = trace(), trace()
    points = wrapped(900, 100)
    new = (count * rslt + data) / (count + 1) if count > 0 else data
    expected = np.where(points, new, rslt)
    cu.AverageData(900, 100, float(count), data, rslt)
    np.testing.assert_allclose(rslt, expected, rtol=1e-15)


def test_average_count_one_is_the_mean():
    data, rslt = np.full(5, 4.0), np.full(5, 2.0)
    cu.AverageData(0, 4, 1.0, data, rslt)
    np.testing.assert_array_equal(rslt, np.full(5, 3.0))


def test_max_and_min_hold():
    data = np.array([1.0, 5.0, np.nan, 2.0, 3.0])
    rslt = np.array([2.0, 4.0, 1.0, np.nan, 3.0])
    hi = rslt.copy()
    cu.MaxholdData(0, 4, data, hi)
    # rslt keeps its value only where rslt >= data: a NaN on either side is replaced.
    np.testing.assert_array_equal(hi, [2.0, 5.0, np.nan, 2.0, 3.0])
    lo = rslt.copy()
    cu.MinholdData(0, 4, data, lo)
    np.testing.assert_array_equal(lo, [1.0, 4.0, 1.0, np.nan, 3.0])

    data, rslt = trace(), trace()
    expected = np.where(wrapped(700, 30), np.maximum(rslt, data), rslt)
    cu.MaxholdData(700, 30, data, rslt)
    np.testing.assert_array_equal(rslt, expected)


def test_sort_turning_512():
    raw, binned = trace(1024), np.zeros(1024)
    cu.SortFDomainData(0, 1023, 512, raw, binned)
    np.testing.assert_array_equal(binned, np.fft.fftshift(raw))
    assert binned[512] == raw[0] and binned[1023] == raw[511]
    assert binned[0] == raw[512] and binned[511] == raw[1023]


@pytest.mark.parametrize("start,stop,turning,m,k", [
    (1023, 0, 512, 1024, 1024),   # swapped range
    (100, 300, 200, 64, 400),     # short spectrum: points without a source keep their values
    (-10, 10000, 0, 9, 20),       # odd length, DC at index 0
    (0, 19, 30, 8, 20),           # turning beyond the trace
])
def test_sort_by_formula(start, stop, turning, m, k):
    raw, binned = trace(m), trace(k)
    expected = binned.copy()
    lo, hi = sorted(np.clip([start, stop], 0, k - 1))
    for p in range(lo, hi + 1):
        j = p - turning if p >= turning else p - turning + m
        if (p >= turning and j < m // 2) or (p < turning and j >= m // 2 and j >= 0):
            expected[p] = raw[j]
    cu.SortFDomainData(start, stop, turning, raw, binned)
    np.testing.assert_array_equal(binned, expected)


def test_sort_refuses_a_negative_turning_point():
    binned = np.zeros(8)
    with pytest.raises(ValueError, match="^out of range$"):
        cu.SortFDomainData(0, 7, -1, np.ones(8), binned)
    assert np.all(binned == 0)


def test_coordination_3_to_6():
    src, dst = np.array([1.0, 3.0, 7.0]), np.zeros(6)
    cu.Coordination(src, dst)
    np.testing.assert_array_equal(dst, [1.0, 2.0, 3.0, 5.0, 7.0, 9.0])


@pytest.mark.parametrize("m,k", [(10, 4), (1, 5), (7, 7), (5, 13)])
def test_coordination_by_formula(m, k):
    src, dst = trace(m), np.zeros(k)
    x = m / k * np.arange(k)
    j = np.minimum(x.astype(int), m - 1)
    if m == 1:
        expected = np.full(k, src[0])
    else:
        nxt = np.where(j + 1 < m, src[np.minimum(j + 1, m - 1)], 2 * src[j] - src[j - 1])
        expected = src[j] + (nxt - src[j]) * (x - j)
    cu.Coordination(src, dst)
    np.testing.assert_allclose(dst, expected, rtol=1e-14, atol=1e-14)


def test_coordination_from_empty_leaves_dst():
    dst = np.array([4.0, 5.0])
    cu.Coordination(np.zeros(0), dst)
    np.testing.assert_array_equal(dst, [4.0, 5.0])


@pytest.mark.parametrize("offset", [-3, 0, 4, 9, 20])
def test_copy_offset(offset):
    src, dst = trace(6), trace(10)
    expected = dst.copy()
    for i in range(6):
        if 0 <= offset + i < 10:
            expected[offset + i] = src[i]
    cu.CopyOffset(offset, src, dst)
    np.testing.assert_array_equal(dst, expected)


def test_copy_data_mask():
    sd, sm = trace(), RNG.integers(-1, 1, N).astype(np.int32)
    dd, dm = trace(), np.full(N, 5, dtype=np.int32)
    points = wrapped(950, 20)
    ed, em = np.where(points, sd, dd), np.where(points, sm, dm)
    cu.CopyDataMask(950, 20, sd, sm, dd, dm)
    np.testing.assert_array_equal(dd, ed)
    np.testing.assert_array_equal(dm, em)


def rescale_expected(s0, sr, sd, sm, d0, dr, n):
    pos = (np.arange(n) * dr + (d0 - s0)) / sr
    j = np.trunc(pos).astype(int)
    inside = (j >= 0) & (j < len(sd))
    jj = np.clip(j, 0, len(sd) - 1)
    return sd[jj], np.where(inside, sm[jj], -1)


@pytest.mark.parametrize("s0,sr,d0,dr,n", [
    (1e9, 1e3, 1e9, 1e3, 50),          # equal grids
    (1e9, 1e3, 1e9 - 3.5e3, 1e3, 50),  # starts 3.5 bins before the source
    (1e9, 1e3, 1e9 + 20e3, 1.7e3, 50),  # coarser and past the end
    (0.0, 2.0, -1.5, 0.5, 20),          # less than one bin below still lands on point 0
])
def test_rescale(s0, sr, d0, dr, n):
    sd, sm = trace(40), RNG.integers(-1, 1, 40).astype(np.int32)
    dd, dm = np.zeros(n), np.zeros(n, dtype=np.int32)
    ed, em = rescale_expected(s0, sr, sd, sm, d0, dr, n)
    cu.ReScaleData(s0, sr, sd, sm, d0, dr, dd, dm)
    np.testing.assert_array_equal(dd, ed)
    np.testing.assert_array_equal(dm, em)


def test_rescale_equal_grids_copies_values_and_masks():
    sd, sm = trace(30), np.array([0, -1, 0] * 10, dtype=np.int32)
    dd, dm = np.zeros(30), np.zeros(30, dtype=np.int32)
    cu.ReScaleData(5.0, 0.25, sd, sm, 5.0, 0.25, dd, dm)
    np.testing.assert_array_equal(dd, sd)
    np.testing.assert_array_equal(dm, sm)


def test_rescale_from_an_empty_source_leaves_dst():
    dd, dm = np.ones(4), np.zeros(4, dtype=np.int32)
    cu.ReScaleData(0.0, 1.0, np.zeros(0), np.zeros(0, dtype=np.int32), 0.0, 1.0, dd, dm)
    assert np.all(dd == 1.0) and np.all(dm == 0)


D = np.zeros(4)
L = np.zeros(4, dtype=np.int32)
DOUBLE = "array must be one-dimensional and of type DOUBLE"
LONG_LOWER = "array must be one-dimensional and of type Long"
ONE_DIM = "array must be one-dimensional"


@pytest.mark.parametrize("call,message", [
    (lambda: cu.SetData(0, 1, np.zeros(4, dtype=np.float32), 1.0), DOUBLE),
    (lambda: cu.SetData(0, 1, np.zeros((2, 2)), 1.0), DOUBLE),
    (lambda: cu.SetData(0, 1, np.zeros(8)[::2], 1.0), "array must be contiguous"),
    (lambda: cu.AverageData(0, 1, 1.0, D, np.zeros(5)), "must be same length"),
    (lambda: cu.MaxholdData(0, 1, D, L), DOUBLE),
    (lambda: cu.Coordination(D[::2], D), "array must be contiguous"),
    (lambda: cu.CopyData(0, 1, np.zeros((2, 2)), np.zeros((2, 2))), ONE_DIM),
    (lambda: cu.CopyData(0, 1, D, np.zeros(5)), "must be same length"),
    (lambda: cu.CopyData(0, 1, D, D[::-1]), "array must be contiguous"),
    (lambda: cu.CopyDataMask(0, 1, D, D, D, L), ONE_DIM),
    (lambda: cu.CopyDataMask(0, 1, D, L, D, np.zeros(3, dtype=np.int32)), "must be same length"),
    (lambda: cu.ReScaleData(0.0, 1.0, D, D, 0.0, 1.0, D, L), LONG_LOWER),
    (lambda: cu.ReScaleData(0.0, 1.0, D, L, 0.0, 1.0, np.zeros(3), L), "must be same length"),
])
def test_argument_errors(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_read_only_output_is_refused_and_nothing_written():
    values = np.zeros(4)
    values.setflags(write=False)
    with pytest.raises(ValueError, match="^array must be writeable$"):
        cu.SetData(0, 3, values, 1.0)
    assert np.all(values == 0)


def test_non_array_arguments_are_the_parsers_error():
    with pytest.raises(TypeError):
        cu.SetData(0, 1, [1.0, 2.0], 1.0)
