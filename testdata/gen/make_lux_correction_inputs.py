#!/usr/bin/python3
"""Writes the input responses of the Lux correction filter's self tests (no
expected results): the test-data FOLDER gets the 256-bin index file, a
typical response with a gentle magnitude and phase ripple, a flat response
and copies of the channel response files and reference words of the IF
normalization test data; the folder "simulation" beside it gets its own
index file and the 21 responses of the simulation test.

Usage: make_lux_correction_inputs.py FOLDER
"""
import os
import shutil
import sys

import numpy

BINS = 256


def bin_indexes():
    """The transform bin of every point, in transform order."""
    return numpy.fft.fftfreq(BINS, 1.0 / BINS).astype(int)


def write_indexed(path, values, integer=False):
    with open(path, "w") as f:
        for i, v in enumerate(values):
            f.write("%d %d\n" % (i, v) if integer else "%d %.12g\n" % (i, v))


def ripple(bins, depth_db, cycles):
    """Magnitude (dB) and phase (degrees) of a ripple across the bins."""
    x = 2 * numpy.pi * cycles * bins / BINS
    return depth_db * numpy.cos(x), 4 * depth_db * numpy.sin(x)


IF_NORMALIZATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "if_normalization")


def main(test):
    bins = bin_indexes()
    simulation = os.path.join(os.path.dirname(os.path.abspath(test)), "simulation")
    os.makedirs(test, exist_ok=True)
    os.makedirs(simulation, exist_ok=True)
    write_indexed(os.path.join(test, "LUXBinIndex256.txt"), bins, integer=True)
    mag, pha = ripple(bins, 0.5, 3)
    write_indexed(os.path.join(test, "LUXTypicalMag.txt"), mag)
    write_indexed(os.path.join(test, "LUXTypicalPha.txt"), pha)
    write_indexed(os.path.join(test, "LUXFlatMag.txt"), numpy.zeros(BINS))
    write_indexed(os.path.join(test, "LUXFlatPha.txt"), numpy.zeros(BINS))
    for name in ("NormChanFreq.txt", "NormChanMag.txt", "NormChanPha.txt", "WBIF_HGold.txt"):
        shutil.copy(os.path.join(IF_NORMALIZATION, name), os.path.join(test, name))

    write_indexed(os.path.join(simulation, "index256.txt"), bins, integer=True)
    spans = [("T", s) for s in (5, 10, 20, 36)] + [("W", s) for s in (5, 10, 15)]
    for prefix, span in spans:
        for n, position in enumerate("LCR"):
            mag, pha = ripple(bins, 0.2 * (n + 1), 2 + n)
            base = os.path.join(simulation, "%s%d%s" % (prefix, span, position))
            write_indexed(base + "mag.txt", mag)
            write_indexed(base + "pha.txt", pha)


if __name__ == "__main__":
    main(sys.argv[1])
