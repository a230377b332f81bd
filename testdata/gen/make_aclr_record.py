#!/usr/bin/python3
"""Writes an "ACLR.iqt" for the sliced-channel ACLR self test.

65 frames of complex white Gaussian noise at 800 kHz whose power in the
self test's channel (300 kHz symbol rate, root raised cosine: the noise
density times the symbol rate, in 50 ohms) is 2.13771e-5 W, the value the
self test expects. MaxInputLevel -60 makes one sample word 3.16e-4 V.

Usage: make_aclr_record.py FOLDER (default: the current one).
"""
import os
import sys

import numpy

import make_iqt

FRAMES = 65
SAMPLING_RATE = 800e3
SYMBOL_RATE = 300e3
CHANNEL_POWER = 2.13771e-5  # W
MAX_INPUT_LEVEL = -60
HEADER = (
    "FFTPoints=1024\r\nBins=801\r\nValidFrames=%d\r\nBlockSize=%d\r\nMultiFrames=1\r\n"
    "FrameLength=1280u\r\nCenterFrequency=1G\r\nSpan=640k\r\nMaxInputLevel=%d\r\nUnitPeriod=1280u\r\n"
    % (FRAMES, FRAMES, MAX_INPUT_LEVEL))


def words(seed=88):
    """I and Q words of every frame."""
    volts_per_word = numpy.sqrt(0.1 * 10 ** (MAX_INPUT_LEVEL / 10))
    # Channel power = |v|^2 / (2 * 50) * symbol rate / sampling rate.
    sample_power = CHANNEL_POWER * 100 * SAMPLING_RATE / SYMBOL_RATE
    sigma = numpy.sqrt(sample_power / 2) / volts_per_word
    rng = numpy.random.default_rng(seed)
    shape = (FRAMES, make_iqt.WORDS)
    return (numpy.rint(rng.normal(0, sigma, shape)).astype(numpy.int16),
            numpy.rint(rng.normal(0, sigma, shape)).astype(numpy.int16))


def record():
    i, q = words()
    return make_iqt.build(HEADER, [(make_iqt.record(make_iqt.PLAIN_IQ), i[f], q[f]) for f in range(FRAMES)])


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ACLR.iqt"), "wb") as out:
        out.write(record())
