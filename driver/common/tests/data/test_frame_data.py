"""The frame data of a run on the simulated card against NumPy's evaluation
of the card's frames: slots of the newest-first numbering, every format
letter, invalid frames, and frame records read back with struct."""

import ctypes
import os
import struct
import sys

import numpy as np
import pytest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "run"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "common", "tavik_core", "tests", "searches"))
from test_run_frames import POINTS, SEED, frame_words, halves, load_run_probe  # noqa: E402
from test_searches import expected_peaks, expected_point_array  # noqa: E402

LIB = load_run_probe("driver_data_probe.so")
LIB.DataProbeOpen.restype = ctypes.c_void_p
LIB.DataProbeOpen.argtypes = [ctypes.c_void_p]
LIB.DataProbeClose.argtypes = [ctypes.c_void_p]
LIB.DataProbeGetData.restype = ctypes.c_uint32
LIB.DataProbeGetData.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32,
                                 ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double)]
LIB.DataProbeSlot.restype = ctypes.c_int32
LIB.DataProbeSlot.argtypes = [ctypes.c_void_p, ctypes.c_int32]
LIB.DataProbeFrameHeader.restype = ctypes.c_uint32
LIB.DataProbeFrameHeader.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32,
                                     ctypes.POINTER(ctypes.c_uint32)]
LIB.DataProbeSaveFrame.restype = ctypes.c_int32
LIB.DataProbeSaveFrame.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                   ctypes.c_char_p]

LIB.DataProbeHeader.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                ctypes.c_char_p]
LIB.DataProbeSetTrigger.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32]
for name in ("DataProbeSaveHeader", "DataProbeSaveFrame"):
    getattr(LIB, name).restype = ctypes.c_int32
LIB.DataProbeSaveHeader.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                    ctypes.c_char_p]
LIB.DataProbeSaveFlatness.restype = ctypes.c_int32
LIB.DataProbeSaveFlatness.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
LIB.DataProbeCalBase.restype = ctypes.c_int32
LIB.DataProbeCalBase.argtypes = [ctypes.c_void_p]
LIB.DataProbeSaveDateTime.restype = ctypes.c_int32
LIB.DataProbeSaveDateTime.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p]

I32P = ctypes.POINTER(ctypes.c_int32)
F64P = ctypes.POINTER(ctypes.c_double)
LIB.DataProbePoints.restype = ctypes.c_uint32
LIB.DataProbePoints.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_int32] * 5 + [
    ctypes.c_void_p] * 5
LIB.DataProbeMinMax.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_int32] * 3 + [ctypes.c_void_p] * 2
LIB.DataProbeEdge.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_int32] * 4 + [
    ctypes.c_double, I32P, F64P]
LIB.DataProbePeaks.argtypes = [ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_int32] * 5 + [ctypes.c_void_p] * 2

BLOCK_SIZE, BLOCK_NUM = 10, 5


class Data:
    def __init__(self):
        self.session = LIB.RunProbeOpen(SEED, BLOCK_SIZE, BLOCK_NUM, 0)
        assert self.session
        codes = (ctypes.c_int32 * 64)()
        LIB.RunProbeFirstBlock(self.session, codes, 64)
        self.handle = LIB.DataProbeOpen(self.session)
        assert self.handle
        out = (ctypes.c_int32 * 4)()
        LIB.RunProbeBlock(self.session, out)
        self.block = dict(zip(["first", "last", "last_written", "wrapped"], out))
        # The acquisition that filled the block: its frames hold its samples.
        self.acquisition = LIB.RunProbeAcquisitions(self.session)

    def get(self, fmt, n, source=b"Live"):
        data = (ctypes.c_double * POINTS)()
        stamp = ctypes.c_double(99)
        status = LIB.DataProbeGetData(self.handle, source, fmt, n, data, ctypes.byref(stamp))
        return status, np.array(data), stamp.value

    def words(self, slot):
        """The card's samples of a frame of the block."""
        return frame_words(SEED, slot, self.acquisition)

    def expected_slot(self, n):
        """Block 0 holds the run's first block; its newest frame is the last
        written one and older frames wrap round within the block."""
        b = self.block
        return (b["last_written"] - b["first"] - n) % BLOCK_SIZE

    def close(self):
        LIB.DataProbeClose(self.handle)
        LIB.RunProbeClose(self.session)


@pytest.fixture(scope="module")
def data():
    d = Data()
    yield d
    d.close()


def test_frames_are_numbered_newest_first(data):
    for n in range(BLOCK_SIZE):
        assert LIB.DataProbeSlot(data.handle, n) == data.expected_slot(n), n
    for n in (-1, BLOCK_SIZE):
        assert LIB.DataProbeSlot(data.handle, n) == -1


def test_every_letter_against_numpy(data):
    for n in (0, 3, BLOCK_SIZE - 1):
        i, q = halves(data.words(data.expected_slot(n)))
        i, q = i.astype(np.float64), q.astype(np.float64)  # the test setup has no offsets
        power = np.where((np.abs(i) < 1) & (np.abs(q) < 1), 0.5, i * i + q * q)
        status_a, amplitude, stamp = data.get(b"TimeAmpl", n)
        assert status_a & 1 == 0
        assert stamp <= 0
        cases = {
            b"TimeN": i, b"TimeU": q, b"TimeR": i * i + q * q,
            b"TimePhase": np.degrees(np.arctan2(q, i)),
            b"timeS": 10 * np.log10(power),  # gain offset 0 in the test setup
            b"TimeX": np.zeros(POINTS),
        }
        for fmt, expected in cases.items():
            status, got, _ = data.get(fmt, n)
            if fmt == b"TimeX":
                assert status & 1 == 1 and np.all(got == 0)
                continue
            assert status & 1 == 0, fmt
            np.testing.assert_allclose(got, expected, rtol=1e-13, atol=1e-12, err_msg=fmt.decode())
        # reference level -10 and level offset 2.5 of the probe's setup
        np.testing.assert_allclose(amplitude, 10 * np.log10(power) - 7.5, rtol=1e-13, atol=1e-12)


def test_frames_outside_the_memory_give_fill_values(data):
    for n in (-1, BLOCK_SIZE, 10**6):
        status, got, stamp = data.get(b"TimeN", n)
        assert status == 1 and np.all(got == 0) and stamp == 0
        ticks = ctypes.c_uint32(7)
        assert LIB.DataProbeFrameHeader(data.handle, b"Live", n, ctypes.byref(ticks)) == 1
        assert ticks.value == 0


def test_saved_frames_are_oldest_first_records(data, tmp_path):
    name = tmp_path / "frames.iqt"
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", -3, 0, str(name).encode()) == 0
    raw = name.read_bytes()
    record = 24 + 4 * POINTS
    assert len(raw) == 4 * record
    for k, n in enumerate((3, 2, 1, 0)):
        attr = struct.unpack_from("<HHHhhHiHhI", raw, k * record)
        ticks = ctypes.c_uint32()
        flags = LIB.DataProbeFrameHeader(data.handle, b"Live", n, ctypes.byref(ticks))
        assert attr[-1] == ticks.value, n
        assert attr[3] == -1 and attr[4] == -1 and flags & 0x180 == 0x180
        words = np.frombuffer(raw, dtype="<u4", count=POINTS, offset=k * record + 24)
        assert np.array_equal(words, data.words(data.expected_slot(n))), n
    # Appending adds after the end.
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", 0, 0, str(name).encode()) == 0
    assert len(name.read_bytes()) == 5 * record


@pytest.mark.parametrize("begin, end, name", [(1, 0, b"x.iqt"), (0, 2, b"x.iqt"), (0, 0, b"")])
def test_save_refuses_positive_frames_and_empty_names(data, begin, end, name):
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", begin, end, name) == -200


def header(data, name, fmt=b""):
    out = ctypes.create_string_buffer(300)
    LIB.DataProbeHeader(data.handle, b"Live", fmt, name, out)
    return out.value.decode("latin-1")


def read_saved_file(raw):
    """An independent reader of a saved range: the length-prefixed header,
    the frame records, then a flatness record and a date-time block."""
    assert raw[:1] == b"4"
    length = int(raw[1:5])
    text = raw[5:5 + length].decode("latin-1")
    lines = text.split("\r\n")
    assert lines[-1] == ""
    keys = dict(line.split("=", 1) for line in lines[:-1])
    points = int(keys["FFTPoints"])
    pos = 5 + length
    frames = []
    for _ in range(int(keys["ValidFrames"])):
        attr = struct.unpack_from("<HHHhhHiHhI", raw, pos)
        words = np.frombuffer(raw, dtype="<u4", count=points, offset=pos + 24)
        frames.append((attr, words))
        pos += 24 + 4 * points
    return lines[:-1], keys, frames, pos


def test_header_values_of_the_card(data):
    assert header(data, b"Trigger") == "Auto"
    assert header(data, b"TriggerSource") == ""  # empty in Auto
    assert header(data, b"ZNum") == str(BLOCK_SIZE)
    assert header(data, b"xunit") == "s"
    assert header(data, b"YUnit", b"TimeAmpl") == "dBm"
    assert header(data, b"YScale", b"TimePhase") == "450"
    assert header(data, b"YStart", b"TimeN") == "-32768"
    assert header(data, b"YUnit", b"Time") == ""
    assert header(data, b"NoSuchKey") == ""
    assert float(header(data, b"CalOffset")) == pytest.approx(-10 * np.log10(16383.0 ** 2))


def test_saved_range_read_back_independently(data, tmp_path):
    name = str(tmp_path / "range.iqt").encode()
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFlatness(data.handle, b"Live", name) == 0
    assert LIB.DataProbeSaveDateTime(data.handle, b"Live", 0, name) == 0
    raw = (tmp_path / "range.iqt").read_bytes()
    lines, keys, frames, pos = read_saved_file(raw)
    assert [line.split("=")[0] for line in lines] == [
        "Type", "FrameReverse", "FramePadding", "Band", "MemoryMode", "FFTPoints", "Bins", "MaxInputLevel",
        "LevelOffset", "CenterFrequency", "FrequencyOffset", "Span", "BlockSize", "ValidFrames",
        "FramePeriod", "UnitPeriod", "FrameLength", "DateTime", "GainOffset", "MultiFrames", "MultiAddr",
        "IOffset", "QOffset"]
    assert keys["Type"] == "KTV5210AIQT" and keys["ValidFrames"] == "4" and keys["BlockSize"] == "4"
    assert " " not in keys["DateTime"] and "@" in keys["DateTime"]
    for (attr, words), n in zip(frames, (3, 2, 1, 0)):
        assert np.array_equal(words, data.words(data.expected_slot(n))), n
    # The flatness record.
    points = 1024
    attr = struct.unpack_from("<HhhhhHiHhI", raw, pos)
    assert attr[1:5] == (-1, -1, 0, 0)
    words = np.frombuffer(raw, dtype="<u4", count=points, offset=pos + 24)
    pos += 24 + 4 * points
    assert raw[pos:pos + 5] == b"40000"
    low_a = np.frombuffer(raw, dtype=np.uint8, count=points, offset=pos + 5)
    low_p = np.frombuffer(raw, dtype=np.uint8, count=points, offset=pos + 5 + points)
    i = np.arange(points)
    ampl = 0.001 * (i % 37) - 0.01
    phase = 0.002 * (i % 23) - 0.02
    a = np.floor(ampl * 32768 + 0.5).astype(np.int64)
    p = -np.floor(phase * 32768 + 0.5).astype(np.int64)
    assert np.array_equal((words & 0xFFFF).astype(np.uint16).astype(np.int16), a >> 8)
    assert np.array_equal((words >> 16).astype(np.uint16).astype(np.int16), p >> 8)
    assert np.array_equal(low_a, a & 0xFF) and np.array_equal(low_p, p & 0xFF)
    pos += 5 + 2 * points
    # The date-time block of the newest frame: the header's date-time.
    block = raw[pos:].decode("latin-1")
    assert block == "4%04d" % (len(block) - 5) + "DateTime=" + header(data, b"DateTime").replace(" ", "@") + "\r\n"


def test_saved_header_lengths_and_failures(data, tmp_path):
    name = tmp_path / "h.iqt"
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", 0, -1, str(name).encode()) == 0
    raw = name.read_bytes()
    assert raw[:5] == b"4%04d" % (len(raw) - 5)
    folder_file = tmp_path / "plain"
    folder_file.write_bytes(b"")
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", 0, 0, str(folder_file / "x").encode()) == -258
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", 0, 0, b"/dev/full") == -254
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", -1, 0, b"/dev/full") == -254
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", 0, 0, b"") == -200


def test_saved_range_through_the_iq_record_reader(data, tmp_path):
    reader = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelFilesOracle.so"))
    path = tmp_path / "reader.iqt"
    name = str(path).encode()
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFlatness(data.handle, b"Live", name) == 0
    ints, doubles = np.zeros(10, np.int32), np.zeros(7)
    assert reader.files_iqt_fields(name, ints.ctypes.data_as(ctypes.c_void_p),
                                   doubles.ctypes.data_as(ctypes.c_void_p)) == 0
    fft_points, _, valid_frames, _, block_size = ints[:5]
    assert (fft_points, valid_frames, block_size) == (1024, 4, 4)
    assert doubles[2] == pytest.approx(-10)  # MaxInputLevel: the reference level
    assert doubles[3] == pytest.approx(1e-3)  # UnitPeriod
    value = ctypes.create_string_buffer(61)
    assert reader.files_iqt_header(name, b"Type", value) == 1 and value.value == b"KTV5210AIQT"
    amplitude, phase, n = np.zeros(1024), np.zeros(1024), ctypes.c_int()
    assert reader.files_iqt_flatness(name, 1, amplitude.ctypes.data_as(ctypes.c_void_p),
                                     phase.ctypes.data_as(ctypes.c_void_p), ctypes.byref(n)) == 0
    assert n.value == 1024
    i = np.arange(1024)
    a = np.floor((0.001 * (i % 37) - 0.01) * 32768 + 0.5).astype(np.int64)
    p = -np.floor((0.002 * (i % 23) - 0.02) * 32768 + 0.5).astype(np.int64)
    np.testing.assert_array_equal(amplitude, (a >> 8) / 128)
    np.testing.assert_array_equal(phase, -(p >> 8) / 128)


def test_saved_range_through_the_frame_file_library(data, tmp_path):
    """The frame-file library reads the saved range as the reader above does
    and answers the card's values for the same frames."""
    fil = ctypes.CDLL(os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "qvFilC.so"))
    fil.FilGetData.restype = ctypes.c_int32
    fil.FilGetData.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32] + [
        ctypes.c_void_p] * 2
    fil.FilGetFrameHeader.restype = ctypes.c_int32
    fil.FilGetFrameHeader.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p,
                                      ctypes.c_char_p]
    fil.FilGetFlatness.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
    fil.FilGetHeader.argtypes = [ctypes.c_int32, ctypes.c_char_p] + [ctypes.c_char_p] * 3
    name = str(tmp_path / "lib.iqt").encode()
    assert LIB.DataProbeSaveHeader(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", -3, 0, name) == 0
    assert LIB.DataProbeSaveFlatness(data.handle, b"Live", name) == 0
    assert LIB.DataProbeSaveDateTime(data.handle, b"Live", 0, name) == 0
    _, keys, frames, _ = read_saved_file((tmp_path / "lib.iqt").read_bytes())
    for z in (0, -1, -2, -3):
        attr, words = frames[3 + z]
        i, _ = halves(words)
        got, stamp = np.zeros(POINTS), ctypes.c_double()
        status = fil.FilGetData(1, name, b"TimeN", z, addr(got), ctypes.byref(stamp))
        assert status & 1 == 0 and np.array_equal(got, i), z
        card_status, card, card_stamp = data.get(b"TimeAmpl", -z)
        status = fil.FilGetData(1, name, b"TimeAmpl", z, addr(got), ctypes.byref(stamp))
        assert status == card_status and np.allclose(got, card, rtol=0, atol=1e-9), z
        assert stamp.value == pytest.approx(card_stamp), z
        ticks, text = ctypes.c_uint32(), ctypes.create_string_buffer(1024)
        assert fil.FilGetFrameHeader(1, name, z, ctypes.byref(ticks), text) & 0x180 == 0x180
        assert ticks.value == attr[-1]
    text = ctypes.create_string_buffer(1024)
    fil.FilGetHeader(1, name, b"", b"DateTime", text)
    assert text.value.decode() == keys["DateTime"].replace("@", " ") == header(data, b"DateTime")
    ampl, phase = np.zeros(POINTS), np.zeros(POINTS)
    fil.FilGetFlatness(1, name, addr(ampl), addr(phase))
    i = np.arange(POINTS)
    # The low bytes behind "40000" give back the codes in full.
    assert np.allclose(ampl, 0.001 * (i % 37) - 0.01, atol=0.5 / 32768)
    assert np.allclose(phase, 0.002 * (i % 23) - 0.02, atol=0.5 / 32768)


def test_calibration_frames_come_from_the_slots_behind_the_memory(data):
    base = LIB.DataProbeCalBase(data.session)
    for n in (0, 4, 9):
        i, q = halves(frame_words(SEED, base + 9 - n))
        for fmt, expected in ((b"TimeN", i), (b"TimeU", q)):
            status, got, stamp = data.get(fmt, n, source=b"cal")
            assert status == 0 and stamp == 0, n  # no live flags, no time stamp
            assert np.array_equal(got, expected), (fmt, n)
    assert data.get(b"TimeN", 10, source=b"Cal")[0] == 1


def test_time_both_gives_i_and_q_of_consecutive_samples(data):
    count = 40
    points = np.arange(1000, 1000 + count + 1, dtype=np.int32)  # runs into the next newer frame
    low, high, mask, stamp = np.zeros(count), np.zeros(count), np.zeros(count, np.int32), ctypes.c_double()
    status = LIB.DataProbePoints(data.handle, b"TimeBoth", 1, 0, count - 1, 0, count, addr(points), addr(low),
                                 addr(high), addr(mask), ctypes.byref(stamp))
    assert status & 1 == 0 and np.all(mask == 0)
    words = np.concatenate([data.words(data.expected_slot(1)), data.words(data.expected_slot(0))])
    i, q = halves(words[1000:1000 + count])
    assert np.array_equal(low, i * 0.125) and np.array_equal(high, q * 0.125)
    points[5] += 1  # no longer consecutive
    assert LIB.DataProbePoints(data.handle, b"TimeBoth", 1, 0, count - 1, 0, count, addr(points), addr(low),
                               addr(high), addr(mask), ctypes.byref(stamp)) == 1
    points[5] -= 1
    assert LIB.DataProbePoints(data.handle, b"TimeBoth", 1, 0, count - 1, 1, count, addr(points), addr(low),
                               addr(high), addr(mask), ctypes.byref(stamp)) == 1


def addr(array):
    return array.ctypes.data_as(ctypes.c_void_p)


def record(data, start_frame, letter):
    """The record that starts at a frame and runs on into the newer frames
    (one frame a period, no overlap), as NumPy values of the letter."""
    words = np.concatenate([data.words(data.expected_slot(n)) for n in range(start_frame, -1, -1)])
    i, q = halves(words)
    i, q = i.astype(np.float64), q.astype(np.float64)
    if letter == "N":
        return i
    if letter == "R":
        return i * i + q * q
    power = np.where((np.abs(i) < 1) & (np.abs(q) < 1), 0.5, i * i + q * q)
    return 10 * np.log10(power) - 7.5  # "A" with the probe's levels


def test_display_points_against_numpy(data):
    values = record(data, 2, "A")
    count = 200
    points = np.array(expected_point_array(0, len(values), count), np.int32)
    low, high = np.zeros(count), np.zeros(count)
    mask = np.full(count, 5, np.int32)
    stamp = np.zeros(1)
    status = LIB.DataProbePoints(data.handle, b"TimeAmpl", 2, 0, count - 1, 1, count, addr(points), addr(low),
                                 addr(high), addr(mask), addr(stamp))
    assert status & 1 == 0
    expected_low = [values[points[k]:points[k + 1]].min() for k in range(count)]
    expected_high = [values[points[k]:points[k + 1]].max() for k in range(count)]
    np.testing.assert_allclose(low, expected_low, rtol=1e-13)
    np.testing.assert_allclose(high, expected_high, rtol=1e-13)
    assert np.all(mask == 0)


def test_average_points_leave_out_invalid_samples(data):
    values = record(data, 1, "R")  # 2048 valid samples, then none
    count = 10
    points = np.array(expected_point_array(0, 2500, count), np.int32)
    low, high = np.zeros(count), np.zeros(count)
    mask = np.zeros(count, np.int32)
    stamp = np.zeros(1)
    LIB.DataProbePoints(data.handle, b"TimeAmpl", 1, 0, count - 1, -2, count, addr(points), addr(low),
                        addr(high), addr(mask), addr(stamp))
    for k in range(count):
        part = values[points[k]:min(points[k + 1], len(values))]
        if len(part) == 0:
            assert low[k] == -200 and mask[k] == -1, k
        else:
            # reference level -10; the level offset is not added to averages
            assert low[k] == pytest.approx(10 * np.log10(part.mean()) - 10, rel=1e-12), k
            assert mask[k] == 0 and high[k] == low[k]


@pytest.mark.parametrize("fmt, n0, n1", [(b"TimeAmpl", 0, 1023), (b"TimeAmpl", 100, 2500),
                                         (b"TimeN", 500, 2500), (b"TimeN", 0, 5000)])
def test_min_max_against_numpy(data, fmt, n0, n1):
    values = record(data, 2, fmt[4:5].decode())
    part = values[n0:min(n1, len(values) - 1) + 1]
    out, found = np.zeros(2, np.int32), np.zeros(2)
    LIB.DataProbeMinMax(data.handle, fmt, 2, n0, n1, addr(out), addr(found))
    assert list(out) == [n0 + int(np.argmin(part)), n0 + int(np.argmax(part))]
    np.testing.assert_allclose(found, [part.min(), part.max()], rtol=1e-13)


def test_edges_against_numpy(data):
    values = record(data, 2, "N")
    for threshold, fall, n0, n1 in ((4000, 1, 0, 3071), (-4000, -1, 10, 3071), (4000, 1, 3000, 100),
                                    (1e9, 1, 0, 3071)):
        index, edge = ctypes.c_int32(), ctypes.c_double()
        LIB.DataProbeEdge(data.handle, b"TimeN", 2, n0, n1, fall, threshold, ctypes.byref(index),
                          ctypes.byref(edge))
        order = range(n0, n1 + 1) if n0 <= n1 else range(n0, n1 - 1, -1)
        hits = [k for k in order if (values[k] >= threshold if fall >= 0 else values[k] <= threshold)]
        assert index.value == (hits[0] if hits else -1)
        assert edge.value == (values[hits[0]] if hits else 0)


def test_peaks_against_numpy(data):
    values = record(data, 1, "A")
    for n0, n1, separation, count in ((0, 2047, 5, 8), (300, 1500, 20, 4)):
        indexes, peaks = np.zeros(count, np.int32), np.zeros(count)
        LIB.DataProbePeaks(data.handle, b"TimeAmpl", 1, n0, n1, separation, count, addr(indexes), addr(peaks))
        expected = expected_peaks(values, None, n0, n1, separation, count)
        found = [(int(i), float(v)) for i, v in zip(indexes, peaks) if i != -1]
        # approx does not reach into tuples: indexes exactly, levels to rounding
        assert [i for i, _ in found] == [i for i, _ in expected]
        assert [v for _, v in found] == pytest.approx([v for _, v in expected], rel=1e-13)
