"""qvCmnPy as the scripts see it: the method table, texts through qvCmn,
the methods computed in the module, the point array and masked-buffer
searches against NumPy and SciPy, and every array check with its message."""

import os

import numpy as np
import pytest
from scipy.signal import argrelmax

import qvCmnPy


def test_method_table_and_texts():
    names = [n for n in qvCmnPy.__dict__ if not n.startswith("_") and n != "error"]
    assert names == ("CopyFile GetDiskFreeSpaceEx AddInt64 StrToIntDef StrToInt FormatFloat FormatEng "
                     "IsoFormatEng FloatToEng IsoFloatToEng IsoSpace EngToFloatDef EngToFloat Trunc1_2_5 IntToBin "
                     "timeGetTime WaitMilliSecond Sleep GetDate SetDate GetTime SetTime SetCurrentThreadPriority "
                     "SetIncrementalValue MakePointArray MaskedBuf2GetPointsWithMask MaskedBuf2GetMinMax "
                     "MaskedBufGetPointsWithMask MaskedBufGetMinMax MaskedBufGetEdge MaskedBufGetPeaks Lock Unlock "
                     "Test8087IntP Test8087FloatP Get8087CWP").split()
    assert qvCmnPy.StrToInt.__doc__ == "function StrToInt(IntStr: PChar): Integer;"
    assert qvCmnPy.Get8087CWP.__doc__ == "function Get8087CWP: WORD; stdcall;"


def test_texts_and_numbers_through_qvcmn():
    assert qvCmnPy.StrToInt("12x") == 0
    assert qvCmnPy.StrToInt("12x", 5) == 5
    assert qvCmnPy.StrToIntDef("-42") == -42
    assert qvCmnPy.EngToFloat("bad") == 0.0
    assert qvCmnPy.EngToFloatDef("bad", 2.5) == 2.5
    assert qvCmnPy.IntToBin(5, 4) == "0101"
    assert qvCmnPy.Trunc1_2_5(7.3) == 10.0 and qvCmnPy.Trunc1_2_5(1.7) == 2.0
    assert qvCmnPy.EngToFloat(qvCmnPy.FloatToEng(1.5e6)) == 1.5e6
    assert isinstance(qvCmnPy.FormatFloat("0.00", 1.234), str)


def test_probes_and_lock():
    assert qvCmnPy.Test8087IntP(7, 2) == 3
    assert qvCmnPy.Test8087IntP(7, 0) == 123
    assert qvCmnPy.Test8087FloatP(1.0, 4.0) == 0.25
    assert 0 <= qvCmnPy.Get8087CWP() <= 0xFFFF
    assert qvCmnPy.Lock(1000) == 0
    assert qvCmnPy.Unlock() is None


def test_add_int64_carries_the_low_word():
    data_hi, data_lo = np.array([0, -1, 5], np.int32), np.array([-1, -1, 7], np.int32)
    total_hi, total_lo = np.array([0, 0, -6], np.int32), np.array([1, 1, 3], np.int32)
    total = np.zeros(3)
    qvCmnPy.AddInt64(data_hi, data_lo, total_hi, total_lo, total)
    assert list(total_hi) == [1, 0, -1] and list(total_lo) == [0, 0, 10]
    assert list(total) == [4294967296.0, 0.0, -(2**32) + 10.0]


def longs(n):
    return np.zeros(n, np.int32)


@pytest.mark.parametrize("arrays,message", [
    ((longs(0), longs(0), longs(0), longs(0), np.zeros(0)), "length of DataHi must be 1 or more"),
    ((np.zeros(1), longs(1), longs(1), longs(1), np.zeros(1)), "array must be one-dimensional and of type LONG"),
    ((longs(2), longs(1), longs(2), longs(2), np.zeros(2)), "length of DataLo must be equal to length of DataHi"),
    ((longs(2), longs(2), longs(3), longs(2), np.zeros(2)), "length of TotalHi must be equal to length of DataHi"),
    ((longs(2), longs(2), longs(2), longs(4)[::2], np.zeros(2)), "array must be contiguous"),
    ((longs(2), longs(2), longs(2), longs(1), np.zeros(2)), "length of TotalLo must be equal to length of DataHi"),
    ((longs(2), longs(2), longs(2), longs(2), longs(2)), "array must be one-dimensional and of type DOUBLE"),
    ((longs(2), longs(2), longs(2), longs(2), np.zeros(3)), "length of Total must be equal to length of DataHi"),
])
def test_add_int64_messages(arrays, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        qvCmnPy.AddInt64(*arrays)


def test_set_incremental_value():
    d = np.zeros(3)
    qvCmnPy.SetIncrementalValue(d, 10)
    assert list(d) == [10.0, 11.0, 12.0]
    i = longs(4)
    qvCmnPy.SetIncrementalValue(i)
    assert list(i) == [0, 1, 2, 3]
    wrapped = longs(2)
    qvCmnPy.SetIncrementalValue(wrapped, 2**31 - 1)
    assert list(wrapped) == [2**31 - 1, -2**31]
    for bad, message in [(np.zeros(0), "length of Data must be 1 or more"),
                         (np.zeros(3, np.float32), "array must be one-dimensional and of type LONG/DOUBLE"),
                         (np.zeros((2, 2)), "array must be one-dimensional and of type LONG/DOUBLE"),
                         (np.zeros(6)[::2], "array must be contiguous")]:
        with pytest.raises(ValueError, match="^" + message + "$"):
            qvCmnPy.SetIncrementalValue(bad)


@pytest.mark.parametrize("args,count", [((0, 100), 101), ((0, 100, 20), 21), ((5, 7, 3), 4), ((0, 3, -2), 4)])
def test_make_point_array_sizes_and_values(args, count):
    points = qvCmnPy.MakePointArray(*args)
    assert points.dtype == np.int32 and len(points) == count
    start, span = args[0], args[1]
    n = count - 1
    np.testing.assert_array_equal(points, start + (np.arange(n + 1) * span) // n)


@pytest.mark.parametrize("data_num", [0, -5])
def test_make_point_array_refuses_no_data(data_num):
    with pytest.raises(ValueError, match="^dataNum must be 1 or more$"):
        qvCmnPy.MakePointArray(0, data_num)


def masked_data(n=400, seed=4):
    rng = np.random.default_rng(seed)
    data = np.round(rng.standard_normal(n), 2)
    mask = np.where(rng.random(n) < 0.3, 1, 0).astype(np.int32)
    return data, mask


def test_min_max_against_numpy_masked_arrays():
    data, mask = masked_data()
    masked = np.ma.array(data[50:301], mask=mask[50:301] != 0)
    n_min, n_max, v_min, v_max = qvCmnPy.MaskedBufGetMinMax(len(data), data, mask, 50, 300)
    assert (n_min, n_max) == (50 + masked.argmin(), 50 + masked.argmax())
    assert (v_min, v_max) == (masked.min(), masked.max())
    highs = data + 1.0
    n_min, n_max, v_min, v_max = qvCmnPy.MaskedBuf2GetMinMax(len(data), data, highs, mask, 50, 300)
    assert (n_max, v_max) == (50 + masked.argmax(), masked.max() + 1.0)


def test_peaks_against_scipy():
    x = np.arange(300)
    data = sum(h * np.exp(-((x - c) / 5.0) ** 2) for c, h in [(40, 2.0), (120, 6.0), (200, 4.0), (260, 3.0)])
    n_peaks, peaks = np.full(3, -9, np.int32), np.zeros(3)
    qvCmnPy.MaskedBufGetPeaks(300, data, longs(300), 0, 299, 10, 3, n_peaks, peaks)
    maxima = argrelmax(data)[0]
    expected = maxima[np.argsort(-data[maxima])][:3]
    assert list(n_peaks) == list(expected)
    np.testing.assert_array_equal(peaks, data[expected])


def test_points_with_mask_reduce_each_cell():
    data, mask = masked_data(100)
    mask[:] = 0
    points = qvCmnPy.MakePointArray(0, 100, 10)
    lows, highs, masks = np.zeros(10), np.zeros(10), longs(10)
    qvCmnPy.MaskedBufGetPointsWithMask(100, data, mask, 0, 9, 1, 10, points, lows, highs, masks)
    np.testing.assert_array_equal(lows, data.reshape(10, 10).min(axis=1))
    np.testing.assert_array_equal(highs, data.reshape(10, 10).max(axis=1))
    lows2, highs2 = np.zeros(10), np.zeros(10)
    qvCmnPy.MaskedBuf2GetPointsWithMask(100, data, data + 1, mask, 0, 9, 1, 10, list(points), lows2, highs2, masks)
    np.testing.assert_array_equal(highs2, data.reshape(10, 10).max(axis=1) + 1)


def test_edge_is_found():
    data = np.concatenate([np.zeros(20), np.ones(20)])
    n_edge, edge = qvCmnPy.MaskedBufGetEdge(40, data, longs(40), 0, 39, 0, 0.5)
    assert 19 <= n_edge <= 20


D, L = np.zeros, longs
LENGTH_CASES = [
    ("MaskedBufGetMinMax", lambda: (10, D(9), L(10), 0, 9), "length of BufData must be XNum or more"),
    ("MaskedBufGetMinMax", lambda: (10, D(10), L(9), 0, 9), "length of BufMask must be XNum or more"),
    ("MaskedBuf2GetMinMax", lambda: (10, D(9), D(10), L(10), 0, 9), "length of BufDataMin must be XNum or more"),
    ("MaskedBuf2GetMinMax", lambda: (10, D(10), D(9), L(10), 0, 9), "length of BufDataMax must be XNum or more"),
    ("MaskedBufGetEdge", lambda: (10, D(9), L(10), 0, 9, 0, 0.5), "length of BufData must be XNum or more"),
    ("MaskedBufGetPeaks", lambda: (10, D(10), L(10), 0, 9, 1, 3, L(2), D(3)),
     "length of nPeaks must be PeakNum or more"),
    ("MaskedBufGetPeaks", lambda: (10, D(10), L(10), 0, 9, 1, 3, L(3), D(2)),
     "length of Peaks must be PeakNum or more"),
    ("MaskedBufGetPointsWithMask", lambda: (10, D(10), L(10), 0, 4, 1, 5, L(6), D(5), D(4), L(5)),
     "length of Data must be PointNum or more"),
    ("MaskedBufGetPointsWithMask", lambda: (10, D(10), L(10), 0, 4, 1, 5, L(6), D(4), D(5), L(5)),
     "length of Data must be PointNum or more"),
    ("MaskedBufGetPointsWithMask", lambda: (10, D(10), L(10), 0, 4, 1, 5, L(6), D(5), D(5), L(4)),
     "length of Mask must be PointNum or more"),
    ("MaskedBufGetPointsWithMask", lambda: (10, D(10), L(10), 0, 4, 1, 5, L(5), D(5), D(5), L(5)),
     "length of Points must be PointNum+1 or more"),
    ("MaskedBuf2GetPointsWithMask", lambda: (10, D(10), D(10), L(10), 0, 4, 1, 5, L(6), D(4), D(5), L(5)),
     "length of DataMin must be PointNum or more"),
    ("MaskedBuf2GetPointsWithMask", lambda: (10, D(10), D(10), L(10), 0, 4, 1, 5, L(6), D(5), D(4), L(5)),
     "length of DataMax must be PointNum or more"),
    # Types of every array before any length.
    ("MaskedBufGetPointsWithMask", lambda: (10, D(1), L(10), 0, 4, 1, 5, L(6), D(5), L(5), L(5)),
     "array must be one-dimensional and of type DOUBLE"),
    ("MaskedBufGetPeaks", lambda: (10, D(1), L(10), 0, 9, 1, 3, L(3), D(6)[::2]), "array must be contiguous"),
    ("MaskedBufGetMinMax", lambda: (10, D(10), D(10), 0, 9), "array must be one-dimensional and of type LONG"),
]


@pytest.mark.parametrize("name,make,message", LENGTH_CASES)
def test_array_messages(name, make, message):
    with pytest.raises(ValueError, match="^" + message.replace("+", r"\+") + "$"):
        getattr(qvCmnPy, name)(*make())


@pytest.fixture
def drive_c(tmp_path, monkeypatch):
    """Drive C: as a temporary folder."""
    (tmp_path / "C").mkdir()
    monkeypatch.setenv("TAVIK_DRIVES", str(tmp_path))
    return tmp_path / "C"


def test_disk_free_space_of_a_drive_path(drive_c):
    stats = os.statvfs(drive_c)
    ok, caller_free, total, total_free = qvCmnPy.GetDiskFreeSpaceEx("C:\\")
    assert ok == 1
    assert total == float(stats.f_frsize * stats.f_blocks)
    assert 0.0 <= caller_free <= total_free <= total
    assert qvCmnPy.GetDiskFreeSpaceEx("no drive path") == (0, 0.0, 0.0, 0.0)
    assert qvCmnPy.GetDiskFreeSpaceEx("Q:\\") == (0, 0.0, 0.0, 0.0)


def test_copy_file_between_drive_paths(drive_c):
    (drive_c / "a.txt").write_bytes(b"data")
    assert qvCmnPy.CopyFile("C:\\a.txt", "C:\\b.txt", 1) == 0
    assert (drive_c / "b.txt").read_bytes() == b"data"
    assert qvCmnPy.CopyFile("C:\\a.txt", "C:\\b.txt", 1) != 0
    assert qvCmnPy.CopyFile("C:\\missing.txt", "C:\\c.txt", 0) == -250
