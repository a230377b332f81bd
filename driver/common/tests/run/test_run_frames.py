"""A run's transferred frames against NumPy's own evaluation of the
simulated card's SDRAM frames: the smallest and largest power of every frame,
the oldest-first order of a wrapped block, the transfer's progress codes and
the mirrored spectrum of swapped copies."""

import ctypes
import os

import numpy as np
import pytest


def load_run_probe(name):
    """A probe library holding the run probe's entry points, declared."""
    lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], name))
    lib.RunProbeOpen.restype = ctypes.c_void_p
    lib.RunProbeOpen.argtypes = [ctypes.c_uint64, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32]
    lib.RunProbeClose.argtypes = [ctypes.c_void_p]
    lib.RunProbeFirstBlock.restype = ctypes.c_int32
    lib.RunProbeFirstBlock.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32), ctypes.c_int32]
    lib.RunProbeBlock.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32)]
    lib.RunProbeFrames.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ctypes.c_int64)]
    lib.RunProbeLastFrame.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32)]
    lib.RunProbeAcquisitions.restype = ctypes.c_uint32
    lib.RunProbeAcquisitions.argtypes = [ctypes.c_void_p]
    return lib


PROBE = load_run_probe("driver_run_probe.so")

POINTS = 1024
SEED = 20261217
MASK64 = (1 << 64) - 1


def splitmix64(x):
    x = (x + 0x9E3779B97F4A7C15) & MASK64
    x = ((x ^ (x >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)) & MASK64
    x = ((x ^ (x >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)) & MASK64
    return x ^ (x >> np.uint64(31))


def triangle(phase):
    p = (phase % 1024).astype(np.int64)
    return np.where(p < 512, -8192 + 32 * p, 8192 - 32 * (p - 512))


def frame_seed(seed, acquisition):
    """The seed of the frames an acquisition filled (0: never written)."""
    if acquisition == 0:
        return seed
    with np.errstate(over="ignore"):
        return int(splitmix64(np.uint64(seed) ^ (np.uint64(acquisition) << np.uint64(32))))


def frame_words(seed, frame, acquisition=0):
    """The card's frame: a triangle tone moving 37 phase steps a frame, plus
    noise from SplitMix64 of the frame's seed, frame and sample; I high, Q
    low."""
    n = np.arange(POINTS, dtype=np.uint64)
    with np.errstate(over="ignore"):
        h = splitmix64(np.uint64(frame_seed(seed, acquisition)) ^ ((np.uint64(frame) << np.uint64(10)) | n))
    phase = (100 * n.astype(np.int64) + 37 * frame) % 1024
    i = triangle(phase) + (h & np.uint64(0x3FF)).astype(np.int64) - 512
    q = triangle(phase + 256) + ((h >> np.uint64(16)) & np.uint64(0x3FF)).astype(np.int64) - 512
    return ((i.astype(np.uint32) & 0xFFFF) << 16) | (q.astype(np.uint32) & 0xFFFF)


def halves(words):
    return (words >> 16).astype(np.uint16).astype(np.int16), (words & 0xFFFF).astype(np.uint16).astype(np.int16)


class Session:
    def __init__(self, block_size, block_num, reversed_=False):
        self.handle = PROBE.RunProbeOpen(SEED, block_size, block_num, 1 if reversed_ else 0)
        assert self.handle

    def first_block(self):
        codes = (ctypes.c_int32 * 64)()
        n = PROBE.RunProbeFirstBlock(self.handle, codes, 64)
        return list(codes[: min(n, 64)])

    def block(self):
        out = (ctypes.c_int32 * 4)()
        PROBE.RunProbeBlock(self.handle, out)
        return dict(zip(["first", "last", "last_written", "wrapped"], out))

    def frames(self, first, n):
        out = (ctypes.c_int64 * (7 * n))()
        PROBE.RunProbeFrames(self.handle, first, n, out)
        return np.array(out, dtype=np.int64).reshape(n, 7)

    def last_frame(self):
        out = (ctypes.c_uint32 * POINTS)()
        PROBE.RunProbeLastFrame(self.handle, out)
        return np.array(out, dtype=np.uint32)

    def acquisitions(self):
        return PROBE.RunProbeAcquisitions(self.handle)

    def close(self):
        PROBE.RunProbeClose(self.handle)


@pytest.fixture
def block_2000():
    s = Session(2000, 32)
    yield s
    s.close()


def test_progress_codes_of_a_2000_frame_block(block_2000):
    codes = block_2000.first_block()
    assert codes[:4] == [12, 1, 18, 21]
    progress = codes[4:-1]
    assert progress == sorted(progress) and all(21 < c <= 120 for c in progress)
    assert progress == [21 + 32, 21 + 64, 21 + 96]
    assert codes[-1] == 5


def test_wrapped_block_oldest_first_and_extremes_against_numpy(block_2000):
    block_2000.first_block()
    b = block_2000.block()
    # The card wrote one and a half blocks: the block wrapped half round.
    assert b == {"first": 0, "last": 1999, "last_written": 999, "wrapped": 1}
    order = list(range(b["last_written"] + 1, b["last"] + 1)) + list(range(b["first"], b["last_written"] + 1))
    rows = block_2000.frames(0, 2000)
    ticks = rows[order, 0]
    assert np.all(np.diff(ticks) == 1), "ticks rise oldest first"
    assert ticks[-1] == 3000, "the newest frame has the card's tick count"
    # One acquisition filled the whole block.
    acquisition = block_2000.acquisitions()
    assert acquisition == 1
    for frame in range(2000):
        i, q = halves(frame_words(SEED, frame, acquisition))
        power = i.astype(np.int64) ** 2 + q.astype(np.int64) ** 2
        low, high = int(np.argmin(power)), int(np.argmax(power))
        assert list(rows[frame, 1:]) == [low, i[low], q[low], high, i[high], q[high]], frame
    # The frame transferred last is the newest one.
    assert np.array_equal(block_2000.last_frame(), frame_words(SEED, b["last_written"], acquisition))


def test_swapped_copies_mirror_the_spectrum():
    plain, swapped = Session(10, 5), Session(10, 5, reversed_=True)
    try:
        plain.first_block()
        swapped.first_block()
        a, b = plain.last_frame(), swapped.last_frame()
    finally:
        plain.close()
        swapped.close()
    ia, qa = halves(a)
    ib, qb = halves(b)
    assert np.array_equal(ib, qa) and np.array_equal(qb, ia)
    spectrum = np.abs(np.fft.fft(ia + 1j * qa.astype(float)))
    mirrored = np.abs(np.fft.fft(ib + 1j * qb.astype(float)))
    assert np.allclose(mirrored, np.roll(spectrum[::-1], 1))
