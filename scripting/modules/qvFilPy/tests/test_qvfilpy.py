"""qvFilPy as the scripts see it: saved frame files written here with struct,
held side by side in buffers 2 to 9 of qvFilC and read back against NumPy;
every array check in its order; buffers 0, 1 and 10 refused."""

import ctypes
import os

import numpy as np
import pytest
import qvFilPy

import saved_frame_writer as sfw

BUFFERS = range(2, 10)


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("frames")
    return {buf: sfw.write(folder / ("f%d.iqt" % buf), frames=3 + buf % 3, seed=buf) for buf in BUFFERS}


def test_method_table_names_and_texts():
    names = [n for n in qvFilPy.__dict__ if not n.startswith("_") and n != "error"]
    assert names == ("FilGetHeader FilGetTriggerPosition FilGetFrameHeader FilGetLData FilGetPointsWithMask "
                     "FilGetMinMax FilGetEdge FilGetPeaks FilGetLFlatness FilCalcFrameMinMax FilSaveHeaderToBuf "
                     "FilSaveHeader FilSaveFrame FilSaveFlatness FilSaveDateTime").split()
    assert qvFilPy.FilGetLData.__doc__ == ("function FilGetData(Buf: Integer; SourceName, FormatName: PChar; "
                                           "Z: Integer; Data: PDoubleArray; var TimeStamp: Double): Integer;")
    assert qvFilPy.FilSaveDateTime.__doc__ == ("function FilSaveDateTime(Buf: Integer; SourceName: PChar; "
                                               "EndZ: Integer; Name: PChar): Integer;")
    assert qvFilPy.error.__name__ == "error" and qvFilPy.error.__module__ == "qvFilPy"


def test_buffers_side_by_side_give_the_written_samples(files):
    # Interleaved: each buffer keeps its own file.
    for z in (0, -1):
        for buf, f in files.items():
            i, q = f.frame(z)
            for fmt, expected in (("TimeN", i), ("TimeU", q)):
                data = np.full(1100, 7.0)
                status, _ = qvFilPy.FilGetLData(buf, f.name, fmt, z, 1100, data)
                assert status & 1 == 0, (buf, z, fmt)
                np.testing.assert_array_equal(data[:1024], expected)
                assert (data[1024:] == 7.0).all(), "nothing beyond the frame"


def test_header_values(files):
    f = files[4]
    assert qvFilPy.FilGetHeader(4, f.name, "", "FFTPoints") == "1024"
    assert qvFilPy.FilGetHeader(4, f.name, "", "ValidFrames") == str(len(f.i))
    assert qvFilPy.FilGetHeader(4, f.name, "", "Type") == "KTV5210AIQT"


def test_extremes_peaks_and_edges_against_numpy(files):
    for buf in (2, 9):
        f = files[buf]
        i, _ = f.frame(-1)
        values = i.astype(float)
        assert qvFilPy.FilGetMinMax(buf, f.name, "TimeN", -1, 0, 1023) == (
            int(np.argmin(values)), int(np.argmax(values)), values.min(), values.max())
        assert qvFilPy.FilGetMinMax(buf, f.name, "TimeN", -1, 100, 300) == (
            100 + int(np.argmin(values[100:301])), 100 + int(np.argmax(values[100:301])),
            values[100:301].min(), values[100:301].max())
        for n0, n1, separation, count in ((0, 1023, 5, 8), (300, 900, 20, 4)):
            indexes, peaks = np.full(count, -9, np.int32), np.zeros(count)
            assert qvFilPy.FilGetPeaks(buf, f.name, "TimeN", -1, n0, n1, separation, count, indexes, peaks) is None
            expected = sfw.expected_peaks(values, n0, n1, separation, count)
            assert [(int(k), float(v)) for k, v in zip(indexes, peaks) if k != -1] == expected
        for n0, n1, fall, threshold in ((0, 1023, 1, 29000.0), (10, 1023, -1, -29000.0), (900, 5, 1, 0.0),
                                        (0, 1023, 1, 1e9)):
            assert qvFilPy.FilGetEdge(buf, f.name, "TimeN", -1, n0, n1, fall, threshold) == \
                sfw.expected_edge(values, n0, n1, fall, threshold)


def test_flatness_is_the_written_table(files):
    f = files[3]
    ampl, phase = np.zeros(1024), np.zeros(1024)
    assert qvFilPy.FilGetLFlatness(3, f.name, 1024, ampl, phase) is None
    np.testing.assert_allclose(ampl, f.ampl_code / 128.0, rtol=0, atol=1e-12)
    np.testing.assert_allclose(phase, -f.phase_code / 128.0, rtol=0, atol=1e-12)


def test_a_long_header_comes_back_whole(tmp_path):
    f = sfw.write(tmp_path / "long.iqt", frames=2, seed=11, comment_length=3000)
    text = qvFilPy.FilSaveHeaderToBuf(5, f.name, -1, 0)
    # What the library prepares for the range, asked directly in another buffer.
    lib = ctypes.CDLL(os.path.join(os.path.dirname(qvFilPy.__file__), "qvFilC.so"))
    size = lib.FilGetHeaderSize(6, f.name.encode(), -1, 0)
    buffer = ctypes.create_string_buffer(size + 1)
    lib.FilSaveHeaderToBuf(6, f.name.encode(), buffer)
    assert len(text) == size > 3000
    assert text == buffer.value.decode("latin-1")
    assert f.lines[-1] in text


def test_frame_header_and_trigger_position_come_back(files):
    f = files[2]
    result, ticks, date_time = qvFilPy.FilGetFrameHeader(2, f.name, 0)
    assert result & 1 == 0 and isinstance(ticks, int) and date_time.startswith("2026/12/17")
    out_pos, pos = qvFilPy.FilGetTriggerPosition(2, f.name, 0)
    assert isinstance(out_pos, int) and isinstance(pos, int)


def test_saves_report_the_library_status(files, tmp_path):
    f = files[7]
    target = tmp_path / "copy.iqt"
    assert qvFilPy.FilSaveHeader(7, f.name, -1, 0, str(target)) == 0
    assert qvFilPy.FilSaveFrame(7, f.name, -1, 0, str(target)) == 0
    assert qvFilPy.FilSaveFlatness(7, f.name, str(target)) == 0
    data = np.zeros(1024)
    qvFilPy.FilGetLData(8, str(target), "TimeU", -1, 1024, data)
    np.testing.assert_array_equal(data, f.frame(-1)[1])
    assert qvFilPy.FilSaveFrame(7, f.name, -50, 0, str(tmp_path / "x.iqt")) < 0, "a range leaving the file"


DOUBLES, LONGS = np.zeros(2048), np.zeros(2048, np.int32)
GAPPED = np.zeros(4096)[::2]


@pytest.mark.parametrize("call, message", [
    (lambda n: qvFilPy.FilGetLData(1, n, "TimeN", 0, 1024, LONGS), "array must be one-dimensional and of type DOUBLE"),
    (lambda n: qvFilPy.FilGetLData(1, n, "TimeN", 0, 1024, DOUBLES[:10]), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilGetLData(10, n, "TimeN", 0, 1024, DOUBLES), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilGetLData(3, n, "TimeN", 0, 1024, GAPPED), "array must be contiguous"),
    (lambda n: qvFilPy.FilGetLData(3, n, "TimeN", 0, 512, DOUBLES), "len must be 1024 or more"),
    (lambda n: qvFilPy.FilGetLData(3, n, "TimeN", 0, 1023, DOUBLES), "len must be 1024 or more"),
    (lambda n: qvFilPy.FilGetLData(3, n, "TimeN", 0, 2048, DOUBLES[:2047]), "length of Data must be len or more"),
    (lambda n: qvFilPy.FilGetHeader(1, n, "", "Span"), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilGetHeader(0, n, "", "Span"), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilCalcFrameMinMax(10, n, 0, 0), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilSaveHeaderToBuf(1, n, 0, 0), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilGetPointsWithMask(3, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(101, np.int32),
                                            DOUBLES, DOUBLES, DOUBLES), "array must be one-dimensional and of type LONG"),
    (lambda n: qvFilPy.FilGetPointsWithMask(1, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(101, np.int32),
                                            DOUBLES, DOUBLES[:5], LONGS), "Buf must be from 2 to 9"),
    (lambda n: qvFilPy.FilGetPointsWithMask(3, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(101, np.int32),
                                            DOUBLES[:99], DOUBLES, LONGS), "length of DataMin must be PointNum or more"),
    (lambda n: qvFilPy.FilGetPointsWithMask(3, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(101, np.int32),
                                            DOUBLES, DOUBLES[:99], LONGS), "length of DataMax must be PointNum or more"),
    (lambda n: qvFilPy.FilGetPointsWithMask(3, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(101, np.int32),
                                            DOUBLES, DOUBLES, LONGS[:99]), "length of Mask must be PointNum or more"),
    (lambda n: qvFilPy.FilGetPointsWithMask(3, n, "TimeN", 0, 0, 100, 0, 100, np.zeros(100, np.int32),
                                            DOUBLES, DOUBLES, LONGS), "length of Points must be PointNum+1 or more"),
    (lambda n: qvFilPy.FilGetPeaks(3, n, "TimeN", 0, 0, 100, 1, 8, DOUBLES, DOUBLES),
     "array must be one-dimensional and of type LONG"),
    (lambda n: qvFilPy.FilGetPeaks(3, n, "TimeN", 0, 0, 100, 1, 8, LONGS[:7], DOUBLES),
     "length of nPeaks must be PeakNum or more"),
    (lambda n: qvFilPy.FilGetPeaks(3, n, "TimeN", 0, 0, 100, 1, 8, LONGS, DOUBLES[:7]),
     "length of Peaks must be iPeakNum or more"),
    (lambda n: qvFilPy.FilGetLFlatness(3, n, 1024, DOUBLES, GAPPED), "array must be contiguous"),
    (lambda n: qvFilPy.FilGetLFlatness(3, n, 1000, DOUBLES, DOUBLES), "len must be 1024 or more"),
    (lambda n: qvFilPy.FilGetLFlatness(3, n, 1024, DOUBLES[:1023], DOUBLES), "length of Ampl must be len or more"),
    (lambda n: qvFilPy.FilGetLFlatness(3, n, 1024, DOUBLES, DOUBLES[:1023]), "length of Phase must be len or more"),
])
def test_array_and_buffer_checks_in_their_order(files, call, message):
    before = DOUBLES.copy(), LONGS.copy()
    with pytest.raises(ValueError) as raised:
        call(files[3].name)
    assert str(raised.value) == message
    assert (DOUBLES == before[0]).all() and (LONGS == before[1]).all(), "nothing was called"


def test_buffers_two_and_nine_pass(files):
    for buf in (2, 9):
        assert qvFilPy.FilGetHeader(buf, files[buf].name, "", "FFTPoints") == "1024"


def test_points_as_a_list_or_an_array_give_the_same_display_points(files):
    f = files[5]
    count = 100
    points = [k * 10 for k in range(count + 1)]
    results = []
    for given in (np.array(points, np.int32), list(points)):
        low, high, mask = np.zeros(count), np.zeros(count), np.full(count, 5, np.int32)
        result, _ = qvFilPy.FilGetPointsWithMask(5, f.name, "TimeN", 0, 0, count, 0, count, given, low, high, mask)
        assert result & 1 == 0
        results.append((low, high, mask))
    for a, b in zip(*results):
        np.testing.assert_array_equal(a, b)
    i, _ = f.frame(0)
    # Without min/max, display point k is the sample at Points[k].
    np.testing.assert_array_equal(results[0][0], i[points[:-1]])
    with pytest.raises(ValueError, match="length of Points must be PointNum\\+1 or more"):
        qvFilPy.FilGetPointsWithMask(5, f.name, "TimeN", 0, 0, count, 0, count, [0] * count, low, high, mask)
