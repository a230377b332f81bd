"""qvFilC through ctypes: saved frame files written here with struct, held
side by side in buffers 0, 1 and 2 and read back against NumPy; damaged
files and buffer numbers outside 0 to 9 give failure values."""

import ctypes
import os
import struct

import numpy as np
import pytest

import qvFilC_signatures

LIB = qvFilC_signatures.typed(
    ctypes.CDLL(os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "qvFilC.so")))
c_int32, c_double = ctypes.c_int32, ctypes.c_double

LEVEL, OFFSET, GAIN = -10.0, 2.5, 0.75


def write_file(path, points, frames, seed, reverse="Off", extra=()):
    """A saved file: header lines, then frame records of seeded words, ticks
    1000 + record; returns the words in record order (oldest first)."""
    rng = np.random.default_rng(seed)
    words = rng.integers(0, 2 ** 32, size=(frames, points), dtype=np.uint64).astype(np.uint32)
    lines = ["Type=KTV5210AIQT", "FrameReverse=" + reverse, "FFTPoints=%d" % points, "Bins=801",
             "MaxInputLevel=%g" % LEVEL, "LevelOffset=%g" % OFFSET, "CenterFrequency=1G", "Span=10M",
             "BlockSize=%d" % frames, "ValidFrames=%d" % frames, "FramePeriod=1m", "UnitPeriod=1u",
             "FrameLength=1m", "DateTime=2026/12/17@3:00:00", "GainOffset=%g" % GAIN, "IOffset=0", "QOffset=0",
             *extra]
    text = "".join(line + "\r\n" for line in lines).encode("latin-1")
    raw = b"4%04d" % len(text) + text
    for r in range(frames):
        raw += struct.pack("<HHHhhHiHhI", 16, 0, 0, -1, -1, 801, 64000, 0, 0, 1000 + r)
        raw += words[r].astype("<u4").tobytes()
    path.write_bytes(raw)
    return words


def halves(words):
    return (words >> 16).astype(np.uint16).astype(np.int16), (words & 0xFFFF).astype(np.uint16).astype(np.int16)


def get_data(buf, name, fmt, z, points=1024):
    data = np.full(points, 123.0)
    stamp = c_double(9)
    status = LIB.FilGetData(buf, name, fmt, z, data.ctypes.data, ctypes.byref(stamp))
    return status, data, stamp.value


def header(buf, name, key, fmt=b""):
    out = ctypes.create_string_buffer(1024)
    LIB.FilGetHeader(buf, name, fmt, key, out)
    return out.value.decode("latin-1")


@pytest.fixture
def files(tmp_path):
    made = {}
    for buf, (points, frames, seed) in enumerate([(1024, 4, 1), (256, 3, 2), (16, 6, 3)]):
        path = tmp_path / ("f%d.iqt" % buf)
        made[buf] = (str(path).encode(), points, frames, write_file(path, points, frames, seed))
    return made


def test_three_buffers_side_by_side_against_numpy(files):
    # Interleaved requests: each buffer keeps its own file.
    for z in (0, -1):
        for buf, (name, points, frames, words) in files.items():
            i, q = halves(words[frames - 1 + z])
            status, got, stamp = get_data(buf, name, b"TimeN", z, 1024)
            assert status & 1 == 0, buf
            assert np.array_equal(got[:points], i) and np.all(got[points:] == 123.0), buf
            assert stamp == pytest.approx(z * 1e-6)
            _, got, _ = get_data(buf, name, b"TimeU", z)
            assert np.array_equal(got[:points], q)
            power = np.where((np.abs(i) < 1) & (np.abs(q) < 1), 0.5, i.astype(float) ** 2 + q.astype(float) ** 2)
            _, got, _ = get_data(buf, name, b"TimeAmpl", z)
            assert np.allclose(got[:points], 10 * np.log10(power) + GAIN + LEVEL + OFFSET)
            assert header(buf, name, b"ZNum") == str(frames)
            assert header(buf, name, b"xnum") == str(points)
            assert header(buf, name, b"ReferenceLevel") == "-10"
            assert header(buf, name, b"YUnit", b"TimeAmpl") == "dBm"
            assert header(buf, name, b"DateTime") == "2026/12/17 3:00:00"


def test_frames_outside_the_file_give_fill_values(files):
    name, points, frames, _ = files[1]
    for z in (1, -frames):
        status, got, stamp = get_data(1, name, b"TimeAmpl", z)
        assert status == 1 and stamp == 0
        assert np.all(got[:points] == LEVEL + OFFSET - 200)
    ticks = ctypes.c_uint32(5)
    text = ctypes.create_string_buffer(1024)
    assert LIB.FilGetFrameHeader(1, name, 1, ctypes.byref(ticks), text) == 1 and ticks.value == 0


def test_min_max_of_a_whole_frame_against_numpy(files):
    name, points, frames, words = files[0]
    i, q = halves(words[frames - 1])
    power = i.astype(np.int64) ** 2 + q.astype(np.int64) ** 2
    out = (c_int32 * 2)()
    values = (c_double * 2)()
    for prepared in (False, True):
        if prepared:
            LIB.FilCalcFrameMinMax(0, name, 1 - frames, 0)
        LIB.FilGetMinMax(0, name, b"TimeAmpl", 0, 0, points - 1, ctypes.byref(out, 0), ctypes.byref(out, 4),
                         ctypes.byref(values, 0), ctypes.byref(values, 8))
        assert (out[0], out[1]) == (int(np.argmin(power)), int(np.argmax(power)))


def test_reversed_file_numbers_its_first_record_newest(tmp_path):
    path = tmp_path / "rev.iqt"
    words = write_file(path, 64, 3, 9, reverse="On")
    status, got, _ = get_data(2, str(path).encode(), b"TimeN", 0)
    assert status & 1 == 0 and np.array_equal(got[:64], halves(words[0])[0])


def test_range_saved_again_and_a_long_header_whole(files, tmp_path):
    name, points, frames, words = files[0]
    long_name = tmp_path / "long.iqt"
    write_file(long_name, 16, 2, 5, extra=["Note%02d=%s" % (k, "x" * 40) for k in range(30)])
    size = LIB.FilGetHeaderSize(3, str(long_name).encode(), -1, 0)
    assert size > 1500
    buf = ctypes.create_string_buffer(b"\xAA" * (size + 8))
    LIB.FilSaveHeaderToBuf(3, str(long_name).encode(), buf)
    assert len(buf.value) == size and buf.raw[size] == 0 and buf.raw[size + 1] == 0xAA
    out = str(tmp_path / "again.iqt").encode()
    assert LIB.FilSaveHeader(0, name, -2, -1, out) == 0
    assert LIB.FilSaveFrame(0, name, -2, -1, out) == 0
    assert LIB.FilSaveFrame(0, name, 1, 0, out) == -200
    status, got, _ = get_data(4, out, b"TimeN", 0)
    assert status & 1 == 0 and np.array_equal(got[:points], halves(words[frames - 2])[0])
    assert header(4, out, b"ValidFrames") == "2"


def test_flatness_of_a_file_without_one_is_zero(files):
    name, points, _, _ = files[2]
    ampl, phase = np.full(1024, 5.0), np.full(1024, 5.0)
    LIB.FilGetFlatness(2, name, ampl.ctypes.data, phase.ctypes.data)
    assert np.all(ampl[:points] == 0) and np.all(phase[:points] == 0) and ampl[points] == 5.0


def damaged(raw):
    header_end = 5 + int(raw[1:5])
    return {
        "short header": raw[:30],
        "wrong digit count": b"3" + raw[1:],
        "truncated frame": raw[:-3],
        "FFTPoints 4096": raw[:header_end].replace(b"FFTPoints=1024", b"FFTPoints=4096") + raw[header_end:],
        "missing": None,
    }


@pytest.mark.parametrize("case", ["short header", "wrong digit count", "truncated frame", "FFTPoints 4096",
                                  "missing"])
def test_damaged_files_give_failure_values(files, tmp_path, case):
    raw = open(files[0][0], "rb").read()
    path = tmp_path / "damaged.iqt"
    content = damaged(raw)[case]
    if content is not None:
        path.write_bytes(content)
    name = str(path).encode()
    status, got, stamp = get_data(5, name, b"TimeN", 0)
    assert status == 1 and stamp == 0 and np.all(got == 123.0)
    assert header(5, name, b"ZNum") == ""
    assert LIB.FilGetHeaderSize(5, name, 0, 0) == 0
    assert LIB.FilSaveFrame(5, name, 0, 0, str(tmp_path / "x.iqt").encode()) == -200


@pytest.mark.parametrize("buf", [-1, 10])
def test_buffers_outside_0_to_9_are_refused(files, buf):
    status, got, _ = get_data(buf, files[0][0], b"TimeN", 0)
    assert status == 1 and np.all(got == 123.0)
    assert header(buf, files[0][0], b"ZNum") == ""


INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


def points_with_mask(name, fmt, z, first, last, min_max):
    points = (c_int32 * 2)(first, last)
    low, high, mask, stamp = (c_double * 1)(), (c_double * 1)(), (c_int32 * 1)(), c_double()
    status = LIB.FilGetPointsWithMask(2, name, fmt, z, 0, 0, min_max, 1, points, low, high, mask, ctypes.byref(stamp))
    return [status, low[0], high[0], mask[0]]


def peaks(name, fmt, z, first, last):
    found, values = (c_int32 * 3)(), (c_double * 3)()
    LIB.FilGetPeaks(2, name, fmt, z, first, last, 1, 3, found, values)
    return list(found) + list(values)


def min_max(name, fmt, z, first, last):
    out, values = (c_int32 * 2)(), (c_double * 2)()
    LIB.FilGetMinMax(2, name, fmt, z, first, last, ctypes.byref(out, 0), ctypes.byref(out, 4),
                     ctypes.byref(values, 0), ctypes.byref(values, 8))
    return [out[0], out[1], values[0], values[1]]


def edge(name, fmt, z, first, last):
    index, value = c_int32(), c_double()
    LIB.FilGetEdge(2, name, fmt, z, first, last, 2, -30.0, ctypes.byref(index), ctypes.byref(value))
    return [index.value, value.value]


# Each search over INT_MIN .. INT_MAX against the same search over the
# record's own samples (the newest frame's 16, or from frame -2 on the 48 of
# the three newest frames): samples outside the record are masked, so both
# give the same answer; the wide one must not walk the range.
RANGE_CALLS = [
    ("points, sums", lambda name, z, a, b: points_with_mask(name, b"TimeAmpl", z, a, b + 1, -2)),
    ("points, extremes", lambda name, z, a, b: points_with_mask(name, b"TimeAmpl", z, a, b + 1, 1)),
    ("peaks", lambda name, z, a, b: peaks(name, b"TimeAmpl", z, a, b)),
    ("min and max", lambda name, z, a, b: min_max(name, b"TimeAmpl", z, a, b)),
    ("edge", lambda name, z, a, b: edge(name, b"TimeN", z, a, b)),
]


@pytest.mark.parametrize("call", [c[1] for c in RANGE_CALLS], ids=[c[0] for c in RANGE_CALLS])
@pytest.mark.parametrize("z,samples", [(0, 16), (-2, 48)])
def test_ranges_beyond_the_record_answer_as_the_record(files, call, z, samples):
    name = files[2][0]
    wide, own = call(name, z, INT_MIN, INT_MAX - 1), call(name, z, 0, samples - 1)
    assert wide == pytest.approx(own, rel=1e-12, abs=1e-9)


def test_a_frame_number_without_a_negation_is_no_frame(files):
    name = files[2][0]
    ticks, text = ctypes.c_uint32(5), ctypes.create_string_buffer(b"x" * 255)
    assert LIB.FilGetFrameHeader(2, name, INT_MIN, ctypes.byref(ticks), text) == 1
    assert ticks.value == 0 and text.value == b""
    status, got, _ = get_data(2, name, b"TimeAmpl", INT_MIN)
    assert status == 1 and np.all(got[:16] == LEVEL + OFFSET - 200)


@pytest.mark.parametrize("target", [b"C:\\..\\..\\..\\tmp\\x.iqt", b"C:/temp/../../x.iqt", b"Z:\\x.iqt", b"1:\\x.iqt"])
def test_drive_paths_on_no_drive_are_refused(files, tmp_path, monkeypatch, target):
    drives = tmp_path / "drives"
    (drives / "C" / "temp").mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(drives))
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    name = files[2][0]
    assert LIB.FilSaveHeader(2, name, -1, 0, target) == -200
    assert LIB.FilSaveFrame(2, name, -1, 0, target) == -200
    assert LIB.FilSaveFlatness(2, name, target) == -200
    assert LIB.FilSaveDateTime(2, name, 0, target) == -200
    literal = [] if b"/" in target else [target.decode()]
    # A file of that literal name in the current folder is not read either.
    for kept in literal:
        (work / kept).write_bytes(open(name, "rb").read())
    status, _, _ = get_data(6, target, b"TimeN", 0)
    assert status == 1
    assert sorted(os.listdir(work)) == literal and not (tmp_path / "x.iqt").exists()
    # The same file on drive C: is written below its root.
    assert LIB.FilSaveFrame(2, name, -1, 0, b"C:\\temp\\..\\x.iqt") == 0
    assert (drives / "C" / "x.iqt").stat().st_size == 2 * (24 + 4 * 16)
