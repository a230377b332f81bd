import ctypes

import numpy as np
import pytest

from buffers import dp, ip


def outs():
    return ctypes.c_int32(-7), ctypes.c_int32(-7), ctypes.c_double(-7.0), ctypes.c_double(-7.0)


def min_max_with_numpy(lows, highs, mask, n0, n1):
    idx = np.arange(max(n0, 0), min(n1, len(lows) - 1) + 1)
    valid = idx[mask[idx] == 0]
    if not len(valid):
        return -1, -1, 0.0, 0.0
    i_min = valid[np.argmin(lows[valid])]  # first occurrence, as the search
    i_max = valid[np.argmax(highs[valid])]
    return i_min, i_max, lows[i_min], highs[i_max]


@pytest.mark.parametrize("n0,n1", [(0, 999), (100, 400), (-50, 2000), (500, 500)])
@pytest.mark.parametrize("two_buffers", [False, True])
def test_min_max_matches_numpy(qvcmn, n0, n1, two_buffers):
    rng = np.random.default_rng(n0 + 100)
    lows = np.round(rng.standard_normal(1000), 2)  # ties: the first one wins
    highs = lows + rng.random(1000) if two_buffers else lows
    mask = np.where(rng.random(1000) < 0.3, 1, 0).astype(np.int32)
    n_min, n_max, v_min, v_max = outs()
    refs = [ctypes.byref(x) for x in (n_min, n_max, v_min, v_max)]
    if two_buffers:
        qvcmn.MaskedBuf2GetMinMax(1000, dp(lows), dp(highs), ip(mask), n0, n1, *refs)
    else:
        qvcmn.MaskedBufGetMinMax(1000, dp(lows), ip(mask), n0, n1, *refs)
    got = (n_min.value, n_max.value, v_min.value, v_max.value)
    assert got == min_max_with_numpy(lows, highs, mask, n0, n1)


def test_min_max_without_data_leaves_the_outputs(qvcmn):
    data = np.ones(4)
    n_min, n_max, v_min, v_max = outs()
    qvcmn.MaskedBufGetMinMax(0, dp(data), None, 0, 3, ctypes.byref(n_min), ctypes.byref(n_max),
                             ctypes.byref(v_min), ctypes.byref(v_max))
    assert (n_min.value, n_max.value, v_min.value, v_max.value) == (-7, -7, -7.0, -7.0)


def test_peaks_come_highest_first(qvcmn):
    x = np.arange(200)
    data = sum(h * np.exp(-((x - c) / 4.0) ** 2) for c, h in [(30, 3.0), (90, 5.0), (150, 4.0)])
    indexes = np.full(4, -9, dtype=np.int32)
    values = np.full(4, -9.0)
    qvcmn.MaskedBufGetPeaks(200, dp(data), None, 0, 199, 10, 3, ip(indexes), dp(values))
    assert list(indexes) == [90, 150, 30, -9]  # only PeakNum entries written
    np.testing.assert_array_equal(values[:3], data[[90, 150, 30]])


def test_peaks_skip_masked_points_and_need_data(qvcmn):
    data = np.array([0, 1, 9, 3, 0, 2, 5, 2, 0], dtype=np.float64)
    mask = np.zeros(9, dtype=np.int32)
    mask[2] = 1
    indexes = np.full(4, -9, dtype=np.int32)
    values = np.zeros(4)
    qvcmn.MaskedBufGetPeaks(9, dp(data), ip(mask), 0, 8, 1, 4, ip(indexes), dp(values))
    assert list(indexes) == [6, 3, 1, -1]
    assert list(values[:3]) == [5.0, 3.0, 1.0]
    indexes[:] = -9
    qvcmn.MaskedBufGetPeaks(0, dp(data), None, 0, 8, 1, 4, ip(indexes), dp(values))
    assert list(indexes) == [-9] * 4


@pytest.mark.parametrize("start,span,count", [(0, 1000, 100), (5, 7, 3), (10, 3, 8), (0, 0, 4),
                                              (3, 10, 0)])
def test_make_point_array(qvcmn, start, span, count):
    points = np.full(count + 2, -9, dtype=np.int32)
    qvcmn.MakePointArray(start, span, count, ip(points))
    if count == 0 or span == 0:
        expected = np.zeros(count + 1, dtype=np.int32)
    else:
        expected = start + (np.arange(count + 1) * span) // count
    np.testing.assert_array_equal(points[:count + 1], expected)
    assert points[count + 1] == -9
