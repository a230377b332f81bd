#!/usr/bin/python3
"""Writes the pulse-train self-test record "pulse4-16-20ms.iqt" into the
folder given (default: the current one).

Ten frames of 1024 samples at 78.125 ns per sample (12.8 MHz) and a flat
correction frame: trapezoid RF pulses every 400 samples from sample 300,
edges of 100 samples and a flat top of 100 samples at 1000 counts (1.0 once
scaled by the header's maximum input level), at the carrier frequency. The
samples are whole counts, so the top is exact: no droop, no pulse-to-pulse
phase.

The self test works out what the second pulse must show from this
definition (the on amplitude of the Gaussian-filtered top, the rise time on
the straight middle of the ramp, no droop, no pulse-to-pulse phase).
"""
import os
import sys

import numpy

from make_iqt import build, record

RATE = 12.8e6
FRAMES = 10
SAMPLES = FRAMES * 1024
FIRST, PERIOD, RAMP, TOP = 300, 400, 100, 100
HIGH, LOW = 1000.0, 1000.0  # counts at the top's start and end
OFFSET_HZ = 0.0
SCALE = 1e-3  # MaxInputLevel=-50
HEADER = ("FFTPoints=1024\r\nBins=801\r\nValidFrames=10\r\nBlockSize=10\r\nMultiFrames=1\r\n"
          "FrameLength=80u\r\nCenterFrequency=1G\r\nSpan=10M\r\nMaxInputLevel=-50\r\nUnitPeriod=80u\r\n")


def magnitude(n):
    """Counts of the trapezoid train at samples 0 .. n-1."""
    out = numpy.zeros(n)
    t = numpy.arange(n)
    for start in range(FIRST, n, PERIOD):
        x = t - start
        rise = (x >= 0) & (x < RAMP)
        top = (x >= RAMP) & (x < RAMP + TOP)
        fall = (x >= RAMP + TOP) & (x < 2 * RAMP + TOP)
        out[rise] = HIGH * x[rise] / RAMP
        out[top] = HIGH + (LOW - HIGH) * (x[top] - RAMP) / TOP
        out[fall] = LOW * (1 - (x[fall] - RAMP - TOP) / RAMP)
    return out


def samples():
    """int16 I and Q of the record."""
    z = magnitude(SAMPLES) * numpy.exp(2j * numpy.pi * OFFSET_HZ / RATE * numpy.arange(SAMPLES))
    return numpy.round(z.real).astype(numpy.int16), numpy.round(z.imag).astype(numpy.int16)


def iqt():
    i, q = samples()
    frames = [(record(), i[k * 1024:(k + 1) * 1024], q[k * 1024:(k + 1) * 1024]) for k in range(FRAMES)]
    flat = numpy.zeros(1024, numpy.int16)
    return build(HEADER, frames, (flat, flat))


def block_filtered(x, table, block=1024):
    """Half-overlapping 1024-point blocks, the last one aligned to the end."""
    out = numpy.array(x, dtype=complex)
    position, previous = 0, 0
    while True:
        y = numpy.fft.ifft(numpy.fft.fft(x[position:position + block]) * table)
        remaining = len(x) - position
        overlap = 0 if remaining == block else (2 * block - remaining if remaining < 3 * block // 2 else block // 2)
        first = (previous + 1) // 2
        out[position + first:position + block - overlap // 2] = y[first:block - overlap // 2]
        if overlap == 0:
            return out
        position += block - overlap
        previous = overlap


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "pulse4-16-20ms.iqt"), "wb") as f:
        f.write(iqt())


if __name__ == "__main__":
    main()
