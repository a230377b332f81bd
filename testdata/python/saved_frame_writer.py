"""Saved frame files (".iqt") written here with struct alone, independent of
the system's writers: "4" and four digits giving the header length, header
lines, then 24-byte frame records each followed by 1024 sample words (int16 Q
in the low half, int16 I in the high half), and the flatness frame (amplitude
low, phase high, both in 1/128)."""

import struct

import numpy as np

POINTS = 1024
LEVEL, OFFSET, GAIN = -10.0, 2.5, 0.75


class SavedFrames:
    """What was written: raw I and Q per record (oldest first), the flatness
    codes, the header lines and the path."""

    def __init__(self, path, i, q, ampl_code, phase_code, lines):
        self.path, self.i, self.q = path, i, q
        self.ampl_code, self.phase_code, self.lines = ampl_code, phase_code, lines

    @property
    def name(self):
        return str(self.path)

    def frame(self, z):
        """Raw I and Q of frame z (0 the newest, negative the older ones)."""
        r = len(self.i) - 1 + z
        return self.i[r], self.q[r]


def frame_record(ticks, flatness=False):
    """The 24-byte record before a frame's words: bytes 6 and 8 -1 for plain
    I/Q, bytes 2 and 4 -1 for the flatness frame."""
    if flatness:
        return struct.pack("<HhhhhHiHhI", 16, -1, -1, 0, 0, 801, 64000, 0, 0, ticks)
    return struct.pack("<HhhhhHiHhI", 16, 0, 0, -1, -1, 801, 64000, 0, 0, ticks)


def words(low, high):
    """Sample words of int16 low and high halves, little-endian."""
    return ((high.astype(np.int32) & 0xFFFF) << 16 | (low.astype(np.int32) & 0xFFFF)).astype("<u4").tobytes()


def write(path, frames, seed, comment_length=0):
    """A file of frames records of seeded samples; every I frame holds
    distinct values (so extremes and peaks are unique)."""
    rng = np.random.default_rng(seed)
    i = np.array([rng.permutation(np.arange(-30000, 30000, 55))[:POINTS] for _ in range(frames)], np.int16)
    q = rng.integers(-32768, 32768, size=(frames, POINTS)).astype(np.int16)
    ampl_code = rng.integers(-32768, 32768, POINTS).astype(np.int16)
    phase_code = rng.integers(-32768, 32768, POINTS).astype(np.int16)
    lines = ["Type=KTV5210AIQT", "FrameReverse=Off", "FFTPoints=%d" % POINTS, "Bins=801",
             "MaxInputLevel=%g" % LEVEL, "LevelOffset=%g" % OFFSET, "CenterFrequency=1G", "Span=10M",
             "BlockSize=%d" % frames, "ValidFrames=%d" % frames, "FramePeriod=1m", "UnitPeriod=1u",
             "FrameLength=1m", "DateTime=2026/12/17@3:00:00", "GainOffset=%g" % GAIN, "IOffset=0", "QOffset=0"]
    if comment_length:
        lines.append("Comment=" + "".join(chr(ord("a") + k % 26) for k in range(comment_length)))
    text = "".join(line + "\r\n" for line in lines).encode("latin-1")
    raw = b"4%04d" % len(text) + text
    for r in range(frames):
        raw += frame_record(1000 + r) + words(q[r], i[r])
    raw += frame_record(0, flatness=True) + words(ampl_code, phase_code)
    path.write_bytes(raw)
    return SavedFrames(path, i, q, ampl_code, phase_code, lines)


def expected_peaks(values, n0, n1, separation, count):
    """Points of n0..n1 that are the strict maximum of their +-separation
    neighbourhood inside n0..n1, highest first (values distinct)."""
    found = [k for k in range(n0, n1 + 1)
             if values[k] == values[max(n0, k - separation):min(n1, k + separation) + 1].max()]
    found.sort(key=lambda k: -values[k])
    return [(k, float(values[k])) for k in found[:count]]


def expected_edge(values, n0, n1, fall, threshold):
    """The first point from n0 towards n1 at or above the threshold (at or
    below it for a negative fall); (-1, 0) without one."""
    order = range(n0, n1 + 1) if n0 <= n1 else range(n0, n1 - 1, -1)
    for k in order:
        if (values[k] >= threshold) if fall >= 0 else (values[k] <= threshold):
            return k, float(values[k])
    return -1, 0.0
