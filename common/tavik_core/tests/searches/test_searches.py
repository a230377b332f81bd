"""The masked-buffer searches against NumPy (masked argmin/argmax, first
occurrence), SciPy (argrelmax) and exact integer arithmetic, on random data."""
import ctypes
import os

import numpy as np
import pytest
from scipy.signal import argrelmax

LIB = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "tavik_core_probe.so"))
I32 = np.ctypeslib.ndpointer(np.int32, flags="C_CONTIGUOUS")
F64 = np.ctypeslib.ndpointer(np.float64, flags="C_CONTIGUOUS")
I32_OR_NULL = ctypes.c_void_p
c_int = ctypes.c_int32

LIB.probe_MaskedBufGetMinMax.argtypes = [c_int, F64, I32_OR_NULL, c_int, c_int, I32, F64]
LIB.probe_MaskedBuf2GetMinMax.argtypes = [c_int, F64, F64, I32_OR_NULL, c_int, c_int, I32, F64]
LIB.probe_MaskedBufGetPeaks.argtypes = [c_int, F64, I32_OR_NULL, c_int, c_int, c_int, c_int,
                                        I32, F64]
LIB.probe_MakePointArray.argtypes = [c_int, c_int, c_int, I32]

RNG = np.random.default_rng(20261216)


def mask_pointer(mask):
    return None if mask is None else mask.ctypes.data_as(ctypes.c_void_p)


def random_case(n):
    mask = (RNG.random(n) < RNG.choice([0.0, 0.3, 0.9])).astype(np.int32) * RNG.choice([1, -1, 7])
    mask = mask.astype(np.int32)
    start = int(RNG.integers(-5, n + 3))
    end = int(RNG.integers(start - 2, n + 6))
    return mask, start, end


def masked_window(values, mask, start, end):
    """Values start..end as a masked array; outside the buffer masked."""
    n = len(values)
    idx = np.arange(start, end + 1)
    inside = (idx >= 0) & (idx < n)
    data = np.zeros(len(idx))
    data[inside] = values[idx[inside]]
    hidden = ~inside
    if mask is not None:
        hidden[inside] |= mask[idx[inside]] != 0
    return np.ma.array(data, mask=hidden)


def expected_minmax(low, high, mask, start, end):
    if end < start:
        return (-1, -1), (0.0, 0.0)
    lo = masked_window(low, mask, start, end)
    hi = masked_window(high, mask, start, end)
    if lo.count() == 0:
        return (-1, -1), (0.0, 0.0)
    i, j = int(np.ma.argmin(lo)), int(np.ma.argmax(hi))
    return (start + i, start + j), (float(lo[i]), float(hi[j]))


@pytest.mark.parametrize("with_mask", [True, False])
def test_minmax_matches_masked_argmin_argmax(with_mask):
    for _ in range(400):
        n = int(RNG.integers(1, 40))
        # Few distinct values, so that ties (first occurrence wins) are common.
        values = RNG.integers(-3, 4, n).astype(np.float64)
        mask, start, end = random_case(n)
        if not with_mask:
            mask = None
        results = np.zeros(2, np.int32)
        out = np.zeros(2)
        LIB.probe_MaskedBufGetMinMax(n, values, mask_pointer(mask), start, end, results, out)
        indexes, extremes = expected_minmax(values, values, mask, start, end)
        assert tuple(results) == indexes, (values, mask, start, end)
        assert tuple(out) == extremes


def test_pair_minmax_searches_min_and_max_buffers():
    for _ in range(400):
        n = int(RNG.integers(1, 40))
        low = RNG.integers(-5, 3, n).astype(np.float64)
        high = low + RNG.integers(0, 4, n)
        mask, start, end = random_case(n)
        results = np.zeros(2, np.int32)
        out = np.zeros(2)
        LIB.probe_MaskedBuf2GetMinMax(n, low, high, mask_pointer(mask), start, end, results, out)
        indexes, extremes = expected_minmax(low, high, mask, start, end)
        assert tuple(results) == indexes, (low, high, mask, start, end)
        assert tuple(out) == extremes


def test_nothing_happens_for_an_empty_buffer():
    results = np.array([11, 12], np.int32)
    out = np.array([1.5, 2.5])
    LIB.probe_MaskedBufGetMinMax(0, np.zeros(1), None, 0, 5, results, out)
    assert tuple(results) == (11, 12) and tuple(out) == (1.5, 2.5)


def expected_peaks(values, mask, start, end, separation, count):
    """Points of start..end that are the strict maximum of their
    +-separation neighbourhood: SciPy's argrelmax over the range padded with
    the edge fill (edge value - 1), masked points as -inf; the count highest."""
    if end < start or separation < 0 or end - start < separation:
        return []
    window = masked_window(values, mask, start, end).filled(-np.inf)
    left = window[0] - 1.0
    right = window[-1] - 1.0
    if separation == 0:
        found = [i for i in range(len(window)) if window[i] != -np.inf]
    else:
        padded = np.concatenate([[left] * separation, window, [right] * separation])
        found = [int(i) - separation for i in argrelmax(padded, order=separation)[0]
                 if separation <= i < separation + len(window)]
    found.sort(key=lambda i: -window[i])
    return [(start + i, float(window[i])) for i in found[:count]]


def test_peaks_match_scipy_argrelmax():
    for _ in range(600):
        n = int(RNG.integers(1, 60))
        values = RNG.normal(size=n)
        mask, start, end = random_case(n)
        if RNG.random() < 0.3:
            mask = None
        separation = int(RNG.integers(0, 6))
        count = int(RNG.integers(1, 6))
        indexes = np.full(count, 99, np.int32)
        peaks = np.zeros(count)
        LIB.probe_MaskedBufGetPeaks(n, values, mask_pointer(mask), start, end, separation, count,
                                    indexes, peaks)
        expected = expected_peaks(values, mask, start, end, separation, count)
        got = [(int(i), float(v)) for i, v in zip(indexes, peaks) if i != -1]
        assert got == expected, (values, mask, start, end, separation, count)
        assert all(i == -1 for i in indexes[len(expected):])


def expected_point_array(start, span, count):
    """Python's exact integer floor of i * span / count; all zeros when an
    index leaves 32 bits."""
    if count == 0 or span == 0:
        return [0] * (count + 1)
    values = [start + (i * span) // count for i in range(count)] + [start + span]
    if any(not -2**31 <= v < 2**31 for v in values):
        return [0] * (count + 1)
    return values


def test_point_array_matches_exact_integer_floor():
    for _ in range(300):
        start = int(RNG.integers(-1000, 1000))
        span = int(RNG.integers(-50, 5000))
        count = int(RNG.integers(0, 700))
        points = np.full(count + 1, 7, np.int32)
        LIB.probe_MakePointArray(start, span, count, points)
        assert points.tolist() == expected_point_array(start, span, count)


@pytest.mark.parametrize("start, span, count", [
    (0, 118, 14),               # 7 * (118 / 14) lands below 59 in long double
    (0, 2**31 - 1, 3),
    (-2**31, -1, 7),
    (2**31 - 10, 100, 4),       # the end bound leaves 32 bits: all zeros
    (-2**31, -2**31, 1),        # the end bound leaves 32 bits: all zeros
    (10, 100, 4),
    (0, 3, 4),
])
def test_point_array_edges(start, span, count):
    points = np.full(count + 1, 7, np.int32)
    LIB.probe_MakePointArray(start, span, count, points)
    assert points.tolist() == expected_point_array(start, span, count)
