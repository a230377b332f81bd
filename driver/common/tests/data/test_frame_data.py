"""The frame data of a run on the simulated card against NumPy's evaluation
of the card's frames: slots of the newest-first numbering, every format
letter, invalid frames, and frame records read back with struct."""

import ctypes
import os
import struct
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "run"))
from test_run_frames import POINTS, SEED, frame_words, halves, load_run_probe  # noqa: E402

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

    def get(self, fmt, n, source=b"Live"):
        data = (ctypes.c_double * POINTS)()
        stamp = ctypes.c_double(99)
        status = LIB.DataProbeGetData(self.handle, source, fmt, n, data, ctypes.byref(stamp))
        return status, np.array(data), stamp.value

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
        i, q = halves(frame_words(SEED, data.expected_slot(n)))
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
        np.testing.assert_allclose(amplitude, 10 * np.log10(power), rtol=1e-13, atol=1e-12)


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
        assert np.array_equal(words, frame_words(SEED, data.expected_slot(n))), n
    # Appending adds after the end.
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", 0, 0, str(name).encode()) == 0
    assert len(name.read_bytes()) == 5 * record


@pytest.mark.parametrize("begin, end, name", [(1, 0, b"x.iqt"), (0, 2, b"x.iqt"), (0, 0, b"")])
def test_save_refuses_positive_frames_and_empty_names(data, begin, end, name):
    assert LIB.DataProbeSaveFrame(data.handle, b"Live", begin, end, name) == -200
