#!/usr/bin/python3
"""Writes the analog demodulation self-test records "AM10K30.iqt" and
"FM10K20K.iqt" into the folder given (default: the current one).

Both hold two frames of 1024 samples at 1.25 us per sample (800 kHz) and a
flat correction frame: a carrier of 2000 counts (2.0 once scaled by the
header's maximum input level) amplitude-modulated by a 10 kHz tone to 30 %,
and one frequency-modulated by a 10 kHz tone with a 20 kHz peak deviation.
"""
import os
import sys

import numpy

from make_iqt import build, record

RATE = 800e3
SAMPLES = 2048
HEADER = ("FFTPoints=1024\r\nBins=801\r\nValidFrames=2\r\nBlockSize=2\r\nMultiFrames=1\r\n"
          "FrameLength=1.28m\r\nCenterFrequency=1G\r\nSpan=640k\r\nMaxInputLevel=-50\r\nUnitPeriod=1.28m\r\n")


def am_samples():
    t = numpy.arange(SAMPLES) / RATE
    return 2000.0 * (1.0 + 0.3 * numpy.cos(2 * numpy.pi * 10e3 * t)) + 0j


def fm_samples():
    t = numpy.arange(SAMPLES) / RATE
    phase = (20e3 / 10e3) * numpy.sin(2 * numpy.pi * 10e3 * t)
    return 2000.0 * numpy.exp(1j * phase)


def iqt(samples):
    i = numpy.round(samples.real).astype(numpy.int16)
    q = numpy.round(samples.imag).astype(numpy.int16)
    frames = [(record(), i[k * 1024:(k + 1) * 1024], q[k * 1024:(k + 1) * 1024]) for k in range(2)]
    flat = numpy.zeros(1024, numpy.int16)
    return build(HEADER, frames, (flat, flat))


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, samples in (("AM10K30.iqt", am_samples()), ("FM10K20K.iqt", fm_samples())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(iqt(samples))


if __name__ == "__main__":
    main(sys.argv)
