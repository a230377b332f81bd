import ctypes

import numpy as np
import pytest

from buffers import dp, ip


def random_data(n, seed, masked_share=0.3):
    rng = np.random.default_rng(seed)
    values = rng.standard_normal(n)
    mask = np.where(rng.random(n) < masked_share, rng.integers(1, 4, n), 0).astype(np.int32)
    return values, mask


def point_array(start, span, count):
    return (start + (np.arange(count + 1) * span) // count).astype(np.int32)


def reduce_with_numpy(values, values2, mask, points, min_max):
    """Display points from NumPy: extremes (or sums) of the valid data of each
    point's index range; indexes outside the data read as value 0, masked."""
    n = len(values)

    def at(i):
        inside = 0 <= i < n
        return (values[i] if inside else 0.0, values2[i] if inside else 0.0,
                int(mask[i]) if inside else -1)

    lows, highs, masks = [], [], []
    for k in range(len(points) - 1):
        first, last = int(points[k]), int(points[k + 1]) - 1
        if first >= last or min_max == 0:
            v1, v2, m = at(first)
        else:
            idx = np.arange(first, last + 1)
            inside = (idx >= 0) & (idx < n)
            cell_mask = np.full(len(idx), -1)
            cell_mask[inside] = mask[idx[inside]]
            valid = idx[cell_mask == 0]
            if min_max == -2:
                v1, v2, m = values[valid].sum(), values2[valid].sum(), int(cell_mask.sum())
            elif len(valid):
                v1, v2, m = values[valid].min(), values2[valid].max(), 0
            else:
                v1, v2, m = at(last)
        lows.append(v1)
        highs.append(v2)
        masks.append(m)
    return np.array(lows), np.array(highs), np.array(masks, dtype=np.int32)


def points_with_mask(qvcmn, values, mask, points, p0, p1, min_max, values2=None):
    count = len(points) - 1
    lows = np.full(count, -99.0)
    highs = np.full(count, -99.0)
    masks = np.full(count, -99, dtype=np.int32)
    mask_arg = ip(mask) if mask is not None else None
    if values2 is None:
        rc = qvcmn.MaskedBufGetPointsWithMask(len(values), dp(values), mask_arg, p0, p1, min_max,
                                              count, ip(points), dp(lows), dp(highs), ip(masks))
    else:
        rc = qvcmn.MaskedBuf2GetPointsWithMask(len(values), dp(values), dp(values2), mask_arg, p0,
                                               p1, min_max, count, ip(points), dp(lows),
                                               dp(highs), ip(masks))
    return rc, lows, highs, masks


def test_two_points_of_four_values(qvcmn):
    values = np.array([1, 5, 2, 3, 9, 0, 7, 4], dtype=np.float64)
    rc, lows, highs, masks = points_with_mask(qvcmn, values, None, point_array(0, 8, 2), 0, 1, 1)
    assert rc == 0
    assert list(lows) == [1, 0] and list(highs) == [5, 9] and list(masks) == [0, 0]


@pytest.mark.parametrize("min_max", [1, -1, 0, -2])
@pytest.mark.parametrize("two_buffers", [False, True])
@pytest.mark.parametrize("start,span,count", [
    (0, 1000, 100),   # ten indexes a point
    (0, 1000, 700),   # one or two indexes a point
    (0, 50, 200),     # more points than data
    (-20, 1040, 37),  # beyond both ends of the data
])
def test_display_points_match_numpy(qvcmn, min_max, two_buffers, start, span, count):
    values, mask = random_data(1000, count)
    values2 = values + np.random.default_rng(1).random(1000) if two_buffers else values
    points = point_array(start, span, count)
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask, points, 0, count - 1, min_max,
                                              values2 if two_buffers else None)
    e_lows, e_highs, e_masks = reduce_with_numpy(values, values2, mask, points, min_max)
    assert rc == 0
    np.testing.assert_array_equal(masks, e_masks)
    valid = e_masks == 0 if min_max != -2 else np.ones(count, bool)
    # Masked points carry the values of one index read; only valid ones matter.
    np.testing.assert_allclose(lows[valid], e_lows[valid], rtol=1e-12)
    np.testing.assert_allclose(highs[valid], e_highs[valid], rtol=1e-12)


def test_point_range_is_clipped_and_the_rest_untouched(qvcmn):
    values, mask = random_data(100, 4)
    points = point_array(0, 100, 10)
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask, points, 3, 5, 1)
    e_lows, e_highs, e_masks = reduce_with_numpy(values, values, mask, points, 1)
    assert rc == 0
    np.testing.assert_array_equal(masks[3:6], e_masks[3:6])
    assert set(masks[:3]) | set(masks[6:]) == {-99}
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask, points, -5, 50, 1)
    np.testing.assert_array_equal(masks, e_masks)


def test_reversed_point_range_computes_the_first_index_of_p0(qvcmn):
    values = np.arange(100, dtype=np.float64) * 2
    mask = np.zeros(100, dtype=np.int32)
    mask[40] = 9
    points = point_array(0, 100, 10)
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask, points, 4, 2, 1)
    assert rc == 0
    assert (lows[4], highs[4], masks[4]) == (80.0, 80.0, 9)
    assert set(np.delete(masks, 4)) == {-99}
    # p0 outside the points: nothing at all.
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask, points, 10, 2, 1)
    assert set(masks) == {-99}


@pytest.mark.parametrize("two_buffers", [False, True])
def test_no_data_returns_one_and_writes_nothing(qvcmn, two_buffers):
    values = np.zeros(0)
    points = point_array(0, 8, 2)
    lows = np.full(2, -99.0)
    masks = np.full(2, -99, dtype=np.int32)
    if two_buffers:
        rc = qvcmn.MaskedBuf2GetPointsWithMask(0, dp(values), dp(values), None, 0, 1, 1, 2,
                                               ip(points), dp(lows), dp(lows), ip(masks))
    else:
        rc = qvcmn.MaskedBufGetPointsWithMask(0, dp(values), None, 0, 1, 1, 2, ip(points),
                                              dp(lows), dp(lows), ip(masks))
    assert rc == 1
    assert list(masks) == [-99, -99] and list(lows) == [-99.0, -99.0]


def edge_with_numpy(values, mask, n0, n1, fall, threshold):
    """The first valid point from n0 towards n1 that reaches the threshold and
    whose window of |fall| points in scan direction (clipped at n1) holds no
    valid point back on the other side."""
    n = len(values)
    valid = lambda i: 0 <= i < n and mask[i] == 0
    value = lambda i: values[i] if 0 <= i < n else 0.0
    rising = fall >= 0
    reaches = lambda i: valid(i) and (value(i) >= threshold if rising else value(i) <= threshold)
    back = lambda i: valid(i) and (value(i) < threshold if rising else value(i) > threshold)
    step = 1 if n1 >= n0 else -1
    width = max(abs(fall), 1)
    for i in range(n0, n1 + step, step):
        window_end = min(n1, i + width - 1) if step > 0 else max(n1, i - (width - 1))
        if reaches(i) and not any(back(j) for j in range(i, window_end + step, step)):
            return i, value(i)
    return -1, 0.0


def edge(qvcmn, values, mask, n0, n1, fall, threshold, xnum=None):
    index = ctypes.c_int32(-77)
    found = ctypes.c_double(-77.0)
    qvcmn.MaskedBufGetEdge(len(values) if xnum is None else xnum, dp(values),
                           ip(mask) if mask is not None else None, n0, n1, fall, threshold,
                           ctypes.byref(index), ctypes.byref(found))
    return index.value, found.value


def test_edge_needs_the_window_to_stay_beyond_the_threshold(qvcmn):
    values = np.array([0, 2, 0, 3, 3], dtype=np.float64)
    assert edge(qvcmn, values, None, 0, 4, 2, 1.0) == (3, 3.0)
    assert edge(qvcmn, values, None, 0, 4, 0, 1.0) == (1, 2.0)


def test_edge_over_masked_data_finds_nothing(qvcmn):
    values = np.array([5, 6, 7], dtype=np.float64)
    mask = np.ones(3, dtype=np.int32)
    assert edge(qvcmn, values, mask, 0, 2, 0, 1.0) == (-1, 0.0)


def test_edge_without_data_leaves_the_outputs(qvcmn):
    assert edge(qvcmn, np.ones(3), None, 0, 2, 0, 0.5, xnum=0) == (-77, -77.0)


@pytest.mark.parametrize("fall", [0, 1, 2, 5, -1, -3])
@pytest.mark.parametrize("n0,n1", [(0, 399), (399, 0), (50, 300), (-10, 420), (420, -10)])
def test_edge_matches_numpy(qvcmn, fall, n0, n1):
    rng = np.random.default_rng(abs(fall) * 1000 + n0 + 100)
    values = np.cumsum(rng.standard_normal(400)) * 0.3
    mask = np.where(rng.random(400) < 0.2, 1, 0).astype(np.int32)
    for threshold in np.quantile(values, [0.1, 0.5, 0.9]):
        assert edge(qvcmn, values, mask, n0, n1, fall, threshold) == \
            edge_with_numpy(values, mask, n0, n1, fall, threshold)


INT_MIN, INT_MAX = -2**31, 2**31 - 1


@pytest.mark.parametrize("min_max", [1, -2])
@pytest.mark.parametrize("two_buffers", [False, True])
def test_points_with_bounds_at_the_integer_limits_count_the_points_outside(qvcmn, min_max,
                                                                           two_buffers):
    values, mask = random_data(10, 8)
    values2 = values + 1.0 if two_buffers else None
    expected = points_with_mask(qvcmn, values, mask, np.array([0, 5, 10], np.int32), 0, 1, min_max,
                                values2)
    rc, lows, highs, masks = points_with_mask(qvcmn, values, mask,
                                              np.array([INT_MIN, 5, INT_MAX], np.int32), 0, 1,
                                              min_max, values2)
    assert rc == 0
    np.testing.assert_array_equal(lows, expected[1])
    np.testing.assert_array_equal(highs, expected[2])
    if min_max == -2:
        # Every index outside adds the mask -1: 2^31 before the data, 2^31 - 11 after it.
        outside = np.array([2**31, 2**31 - 11], np.int64)
        np.testing.assert_array_equal(masks, ((expected[3] - outside) % 2**32).astype(np.uint32)
                                      .view(np.int32))
    else:
        np.testing.assert_array_equal(masks, expected[3])


@pytest.mark.parametrize("n0,n1,in_n0,in_n1", [(INT_MIN, INT_MAX, 0, 9), (INT_MAX, INT_MIN, 9, 0)])
def test_edge_with_bounds_at_the_integer_limits_matches_the_in_range_search(qvcmn, n0, n1, in_n0,
                                                                           in_n1):
    values, mask = random_data(10, 9)
    for fall in (0, 2, -2):
        for threshold in (-1.0, 0.0, 1.0):
            assert edge(qvcmn, values, mask, n0, n1, fall, threshold) == \
                edge(qvcmn, values, mask, in_n0, in_n1, fall, threshold)
