#!/usr/bin/python3
"""Writes saved-frame ('.iqt') I/Q records for the reader's tests.

Layout: one digit d, the header length in d digits, the key=value header
text, then frames of a 24-byte frame record and 1024 sample words (int16 Q,
then int16 I, little-endian), and after the valid frames the correction
frame (int16 amplitude, then int16 phase, in 1/128 units).

Run as a program it writes the DSP library's self-test record
"cdma2kfwd5mspan.iqt" into the folder given (default: the current one).
"""
import os
import struct
import sys

import numpy

WORDS = 1024
RECORD = 24

SELF_TEST_HEADER = (
    "FFTPoints=1024\r\nBins=801\r\nValidFrames=125\r\nBlockSize=125\r\nMultiFrames=1\r\n"
    "FrameLength=160u\r\nCenterFrequency=2.1175G\r\nSpan=5M\r\nMaxInputLevel=-20\r\nUnitPeriod=160u\r\n")


def record(marks=()):
    """A 24-byte frame record with -1 in the 16-bit fields at the given byte offsets."""
    data = bytearray(RECORD)
    for offset in marks:
        data[offset:offset + 2] = struct.pack("<h", -1)
    return bytes(data)


AMPLITUDE_PHASE = (2, 4)
PLAIN_IQ = (6, 8)


def words(high, low):
    """1024 sample words from int16 arrays: high half (I or phase), low half (Q or amplitude)."""
    out = numpy.zeros((WORDS, 2), numpy.int16)
    out[:len(low), 0] = low
    out[:len(high), 1] = high
    return out.astype("<i2").tobytes()


def build(header, frames, correction=None, digits=4):
    """The file's bytes: frames are (record, I, Q), correction (amplitude, phase)."""
    text = header.encode("latin-1")
    data = bytearray(str(digits).encode() + str(len(text)).zfill(digits).encode() + text)
    for rec, i, q in frames:
        data += rec + words(i, q)
    if correction is not None:
        amplitude, phase = correction
        data += record() + words(phase, amplitude)
    return bytes(data)


def self_test_samples(frame):
    """The known I and Q values of one frame of the self-test record."""
    n = numpy.arange(WORDS)
    i = ((frame * 37 + n * 11) % 4001 - 2000).astype(numpy.int16)
    q = ((frame * 53 + n * 17) % 3001 - 1500).astype(numpy.int16)
    return i, q


def self_test_correction():
    n = numpy.arange(WORDS)
    return (n % 256 - 128).astype(numpy.int16), (n % 64 * 3 - 90).astype(numpy.int16)


def self_test_record():
    frames = [(record(), *self_test_samples(f)) for f in range(125)]
    return build(SELF_TEST_HEADER, frames, self_test_correction())


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    with open(os.path.join(folder, "cdma2kfwd5mspan.iqt"), "wb") as out:
        out.write(self_test_record())


if __name__ == "__main__":
    main(sys.argv)
