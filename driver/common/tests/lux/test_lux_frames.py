"""Persistence frames against NumPy: the bitmap packings, the average
accumulator relation, the five default frames recomputed from their
generator, the simulated frame queues, and frames read from the simulated
engine's FIFO with the frame-count and transfer self tests."""

import ctypes
import os
from fractions import Fraction

import numpy as np
import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_lux_probe.so"))
VP = ctypes.c_void_p
U32P = np.ctypeslib.ndpointer(np.uint32, flags="C_CONTIGUOUS")
I32P = np.ctypeslib.ndpointer(np.int32, flags="C_CONTIGUOUS")
F64 = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.POINTER(ctypes.c_int32)
PROBE.LuxProbeOpen.restype = VP
PROBE.LuxProbeOpen.argtypes = [ctypes.c_uint32]
PROBE.LuxProbeClose.argtypes = [VP]
PROBE.LuxProbeSet.restype = ctypes.c_int32
PROBE.LuxProbeSet.argtypes = [VP, ctypes.c_char_p, ctypes.c_char_p]
PROBE.LuxProbePack.restype = ctypes.c_int32
PROBE.LuxProbePack.argtypes = [U32P, ctypes.c_int32, ctypes.c_int32, U32P, ctypes.c_int32]
PROBE.LuxProbeUnpack.argtypes = [U32P, ctypes.c_int32, U32P]
PROBE.LuxProbeAccumulator.restype = ctypes.c_uint64
PROBE.LuxProbeAccumulator.argtypes = [ctypes.c_uint32, ctypes.c_int32]
PROBE.LuxProbeGetData.restype = ctypes.c_int32
PROBE.LuxProbeGetData.argtypes = [VP, ctypes.c_int32, U32P, I32P, I32P, I32P, I32]
PROBE.LuxProbeGetData64.restype = ctypes.c_int32
PROBE.LuxProbeGetData64.argtypes = [VP, ctypes.c_int32, U32P, I32P, I32P, I32P, I32P, F64, F64, I32]
PROBE.LuxProbeAddData.argtypes = [VP, ctypes.c_int32, U32P, I32P, I32P, I32P, ctypes.c_int32]
for name in ("LuxProbeClearData", "LuxProbeResetIndex"):
    getattr(PROBE, name).argtypes = [VP]
for name in ("LuxProbeDataLength", "LuxProbeErrorCount"):
    getattr(PROBE, name).argtypes = [VP]
    getattr(PROBE, name).restype = ctypes.c_int32
PROBE.LuxProbeTakeWarning.restype = ctypes.c_int32
PROBE.LuxProbeTakeWarning.argtypes = [VP, ctypes.c_char_p, ctypes.c_int32]
PROBE.LuxProbeSetFrameCount.argtypes = [VP, ctypes.c_uint16]
PROBE.LuxProbeOverrideFifoWord.argtypes = [VP, ctypes.c_uint32, ctypes.c_uint32]

COLUMNS, ROWS = 501, 201
CELLS = COLUMNS * ROWS
WORDS = {1: 25176, 2: 50351, 4: 100701}
HEADER = 1035


def pack(cells, size):
    """NumPy's packing of 32-bit cells."""
    cells = np.asarray(cells, dtype=np.uint64)
    per = 4 // size
    padded = np.zeros(WORDS[size] * per, dtype=np.uint64)
    padded[: len(cells)] = (cells >> 8) & 0xFF if size == 1 else cells & 0xFFFF
    bits = 32 // per
    shifts = np.array([32 - bits * (k + 1) for k in range(per)], dtype=np.uint64)
    return (padded.reshape(-1, per) << shifts).sum(axis=1).astype(np.uint32)


def splitmix(count, seed=0x4C55585345454431):
    """The first count values r = (x >> 11) 2^-53 of SplitMix64 from seed."""
    with np.errstate(over="ignore"):
        z = np.uint64(seed) + np.arange(1, count + 1, dtype=np.uint64) * np.uint64(0x9E3779B97F4A7C15)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        z = z ^ (z >> np.uint64(31))
    return (z >> np.uint64(11)).astype(np.float64) * 2.0**-53


def default_frames():
    """The five default frames: (size-2 bitmap, max, min, accumulator)."""
    i = np.arange(COLUMNS)
    level = 0.1 * sum(np.exp(-((i - p) ** 2) / 8) for p in (50, 150, 350, 450))
    r = splitmix(5 * 100 * COLUMNS).reshape(5, 100, COLUMNS)
    frames = []
    for f in range(5):
        a = level + 0.0001 * r[f]
        q = np.trunc(a * 2.0**30).astype(np.int64)
        acc = np.trunc(a * a * 2.0**44).astype(np.uint64).sum(axis=0)
        h = np.clip(np.round(-40 * np.log10(a)), 0, 200).astype(np.int64)
        cells = np.zeros(CELLS, dtype=np.int64)
        np.add.at(cells, (ROWS * i + 200 - h).ravel(), 1638)
        frames.append((pack(cells & 0xFFFFFFFF, 2), q.max(axis=0), q.min(axis=0), acc))
    return frames


class Engine:
    def __init__(self):
        self.handle = PROBE.LuxProbeOpen(10000)
        assert self.handle

    def close(self):
        PROBE.LuxProbeClose(self.handle)

    def get(self, size):
        bitmap = np.zeros(WORDS.get(size, 1), dtype=np.uint32)
        mx, mn, avg = (np.zeros(COLUMNS, dtype=np.int32) for _ in range(3))
        wfms = ctypes.c_int32()
        result = PROBE.LuxProbeGetData(self.handle, size, bitmap, mx, mn, avg, ctypes.byref(wfms))
        assert result == size
        return bitmap, mx, mn, avg, wfms.value

    def get64(self, size):
        bitmap = np.zeros(WORDS.get(size, 1), dtype=np.uint32)
        mx, mn, hi, lo = (np.zeros(COLUMNS, dtype=np.int32) for _ in range(4))
        vs, vo, wfms = ctypes.c_double(), ctypes.c_double(), ctypes.c_int32()
        result = PROBE.LuxProbeGetData64(self.handle, size, bitmap, mx, mn, hi, lo, ctypes.byref(vs), ctypes.byref(vo),
                                         ctypes.byref(wfms))
        acc = (hi.astype(np.uint32).astype(np.uint64) << np.uint64(32)) | lo.astype(np.uint32).astype(np.uint64)
        return result, bitmap, mx, mn, acc, vs.value, vo.value, wfms.value

    def add(self, size, bitmap, mx, mn, avg, wfms):
        PROBE.LuxProbeAddData(self.handle, size, np.ascontiguousarray(bitmap, dtype=np.uint32),
                              np.ascontiguousarray(mx, dtype=np.int32), np.ascontiguousarray(mn, dtype=np.int32),
                              np.ascontiguousarray(avg, dtype=np.int32), wfms)

    def warning(self):
        buf = ctypes.create_string_buffer(256)
        level = PROBE.LuxProbeTakeWarning(self.handle, buf, len(buf))
        return level, buf.value.decode()


@pytest.fixture
def engine():
    e = Engine()
    yield e
    e.close()


def probe_pack(cells, size):
    out = np.zeros(WORDS[size], dtype=np.uint32)
    n = PROBE.LuxProbePack(np.ascontiguousarray(cells, dtype=np.uint32), len(cells), size, out, len(out))
    assert n == WORDS[size]
    return out


def probe_unpack(words, size):
    out = np.zeros(CELLS, dtype=np.uint32)
    PROBE.LuxProbeUnpack(np.ascontiguousarray(words, dtype=np.uint32), size, out)
    return out


def test_packings_against_numpy():
    cells = np.zeros(CELLS, dtype=np.uint32)
    cells[0], cells[1], cells[CELLS - 1] = 0x1234, 0xABCD, 0xFE00
    two = probe_pack(cells, 2)
    one = probe_pack(cells, 1)
    assert two[0] == 0x1234ABCD
    assert one[0] >> 24 == 0x12 and (one[0] >> 16) & 0xFF == 0xAB
    assert one[25175] == 0xFE000000 and two[50350] == 0xFE000000
    rng = np.random.default_rng(7)
    cells = rng.integers(0, 2**32, CELLS, dtype=np.uint64).astype(np.uint32)
    for size in (1, 2, 4):
        np.testing.assert_array_equal(probe_pack(cells, size), pack(cells, size))
    np.testing.assert_array_equal(probe_unpack(pack(cells, 2), 2), cells & 0xFFFF)
    np.testing.assert_array_equal(probe_unpack(pack(cells, 1), 1), ((cells >> 8) & 0xFF) << 8)
    # Size 4 from size 2: the 16-bit densities, zero-extended.
    np.testing.assert_array_equal(probe_unpack(probe_unpack(pack(cells, 2), 2), 4), cells & 0xFFFF)


@pytest.mark.parametrize("average,count", [(0, 1), (2**30, 1), (2**30, 100), (2**32 - 1, 2**31 - 1),
                                           (12345, 3), (256, 1), (384, 1), (128, 1)])
def test_average_accumulator_relation(average, count):
    exact = round(Fraction(count * average * average, 2**16))  # ties to even
    assert PROBE.LuxProbeAccumulator(average, count) == min(exact, 2**64 - 1)


def test_default_frames_against_numpy(engine):
    expected = default_frames()
    for f in range(6):
        bitmap, mx, mn, avg, wfms = engine.get(2)
        ref_bitmap, ref_max, ref_min, ref_acc = expected[f % 5]
        np.testing.assert_array_equal(bitmap, ref_bitmap, err_msg="frame %d" % f)
        np.testing.assert_array_equal(mx, ref_max)
        np.testing.assert_array_equal(mn, ref_min)
        np.testing.assert_array_equal(avg, np.round(np.sqrt(ref_acc / 100 / 2.0**44) * 2.0**30).astype(np.int64))
        assert wfms == 100
    peaks = sorted(np.argsort(mx)[-4:])
    assert peaks == [50, 150, 350, 450]


def test_simulated_frame64_and_size4(engine):
    expected = default_frames()
    result, bitmap, mx, mn, acc, vscale, voffset, wfms = engine.get64(4)
    assert result == 4 and vscale == 100.0 and voffset == 0.0 and wfms == 100
    np.testing.assert_array_equal(acc, expected[0][3])
    np.testing.assert_array_equal(bitmap, probe_unpack(expected[0][0], 2))


def test_added_frames_are_served_first_and_rewound(engine):
    rng = np.random.default_rng(3)
    added = []
    for k in range(2):
        cells = rng.integers(0, 2**16, CELLS, dtype=np.uint32)
        mx = rng.integers(-2**31, 2**31, COLUMNS, dtype=np.int64).astype(np.int32)
        avg = rng.integers(0, 2**31, COLUMNS, dtype=np.int64).astype(np.int32)
        engine.add(4, cells, mx, -mx, avg, 0 if k == 0 else 7)
        added.append((cells, mx, avg, 1 if k == 0 else 7))
    assert PROBE.LuxProbeDataLength(engine.handle) == 2
    for k in (0, 1, 0):
        cells, mx, avg, count = added[k]
        result, bitmap, got_max, got_min, acc, vscale, _, wfms = engine.get64(1)
        np.testing.assert_array_equal(bitmap, pack(cells, 1))
        np.testing.assert_array_equal(got_max, mx)
        np.testing.assert_array_equal(got_min, -mx)
        assert wfms == count and vscale == 100.0
        assert [int(a) for a in acc[:20]] == [round(Fraction(count * int(a) ** 2, 2**16)) for a in avg[:20]]
    PROBE.LuxProbeResetIndex(engine.handle)
    assert engine.get(1)[1][0] == added[0][1][0]
    PROBE.LuxProbeClearData(engine.handle)
    assert PROBE.LuxProbeDataLength(engine.handle) == 0


def fifo_word(p, count=1, ramp=False):
    if ramp:
        word = (((2 * p) & 0xFFFF) << 16) | ((2 * p + 1) & 0xFFFF)
    else:
        word = p
    return ((count << 16) | (word & 0xFFFF)) if p == 0 else word


def test_fifo_frame_in_frame_count_mode(engine):
    assert PROBE.LuxProbeSet(engine.handle, b"LUX:TestMode", b"Increment") == 0
    result, bitmap, mx, mn, acc, _, _, _ = engine.get64(2)
    assert result == 2
    p = np.arange(HEADER + 1002 + WORDS[2], dtype=np.uint64)
    np.testing.assert_array_equal(acc >> np.uint64(32), p[33:HEADER:2])
    np.testing.assert_array_equal(acc & np.uint64(0xFFFFFFFF), p[34:HEADER:2])
    np.testing.assert_array_equal(mx, p[HEADER:HEADER + 501])
    np.testing.assert_array_equal(mn, p[HEADER + 501:HEADER + 1002])
    np.testing.assert_array_equal(bitmap, p[HEADER + 1002:])
    assert engine.warning()[0] == -1
    PROBE.LuxProbeSetFrameCount(engine.handle, 7)
    result, bitmap, *_ = engine.get64(2)
    assert result == 2 and bitmap[0] == HEADER + 1002
    assert engine.warning() == (2, "LUX Frame Count Test failed: 7 (2 was expected)")
    assert PROBE.LuxProbeErrorCount(engine.handle) == 1


@pytest.mark.parametrize("position,value,text", [
    (None, None, None),
    (2000, 0x12345678, "LUX Frame Transfer Test failed, 3999: 0f9f, 4000: 1234"),
    (32768, 0, "LUX Frame Transfer Test failed, Adjacent values were zero"),
])
def test_fifo_frame_in_transfer_test_mode(engine, position, value, text):
    assert PROBE.LuxProbeSet(engine.handle, b"LUX:TestMode", b"Generic Incr") == 0
    if position is not None:
        PROBE.LuxProbeOverrideFifoWord(engine.handle, position, value)
    result, bitmap, mx, *_ = engine.get64(2)
    assert result == 2
    first = HEADER + 1002
    np.testing.assert_array_equal(bitmap[:100], [fifo_word(p, ramp=True) for p in range(first, first + 100)])
    if text is None:
        assert engine.warning()[0] == -1
        assert PROBE.LuxProbeErrorCount(engine.handle) == 0
    else:
        assert engine.warning() == (2, text)
        assert PROBE.LuxProbeErrorCount(engine.handle) == 1
