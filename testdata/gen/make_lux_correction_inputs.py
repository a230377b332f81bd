#!/usr/bin/python3
"""Writes the input responses of the Lux correction filter's self tests: the
test-data FOLDER gets the 256-bin index file, a typical response with a
gentle magnitude and phase ripple, a flat response and copies of the
channel response files and reference words of the IF normalization test
data; the folder "simulation" beside it gets its own index file and the 21
responses of the simulation test.

The folder "reference" beside them gets the typical response's expected
coefficient words and raw taps (span 37 MHz, rate 51.2 MHz, 18 bits, 80
taps), worked out here with NumPy/SciPy from the design steps of the IF
normalization data's generator: the response moved to the IF axis (bin x
rate / 256 + 1.5 x rate), the inverse filter on its grid, the quarter-rate
shift with the low-pass and decimation, the strongest 80-tap window; words
in the Lux order (real, imaginary, negated imaginary, real, each reversed),
taps divided by the larger of the largest real and imaginary value.

Usage: make_lux_correction_inputs.py FOLDER
"""
import os
import shutil
import sys

import numpy

import make_if_normalization_data as design

BINS = 256
TYPICAL_SPAN, TYPICAL_RATE = 37.0, 51.2  # MHz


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


def typical_reference(bins, mag, pha):
    """The expected words and raw taps (real, imaginary) of the typical response."""
    order = numpy.fft.fftshift(numpy.arange(BINS))
    freq = bins[order] * TYPICAL_RATE / BINS + 1.5 * TYPICAL_RATE
    design_span = TYPICAL_SPAN * 1.02
    real = design.inverse_filter(freq, mag[order], pha[order], if_freq=1.5 * TYPICAL_RATE, design_span=design_span,
                                 step=TYPICAL_RATE * 2 / design.FFT_SIZE)
    tables = design.committed_tables()
    low_pass = tables["m_normLPF1"][:113] if design_span / TYPICAL_RATE >= 0.75 else tables["m_normLPF"]
    pattern = numpy.array([1, -1j, -1, 1j])[numpy.arange(len(real)) % 4]
    taps = numpy.convolve(real * pattern, low_pass)[::2]
    words = design.words(taps, order=False)
    energy = numpy.abs(taps) ** 2
    start = int(numpy.argmax([energy[s:s + design.TAPS].sum() for s in range(len(taps) - design.TAPS)]))
    chosen = taps[start:start + design.TAPS]
    chosen = chosen / max(chosen.real.max(), chosen.imag.max())
    return words, chosen.real, chosen.imag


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
    reference = os.path.join(os.path.dirname(os.path.abspath(test)), "reference")
    os.makedirs(reference, exist_ok=True)
    words, re, im = typical_reference(bins, mag, pha)
    with open(os.path.join(reference, "LUXTypicalWords.txt"), "w") as f:
        f.write("".join("%d\n" % w for w in words))
    for name, taps in (("LUXTypicalTapsRe.txt", re), ("LUXTypicalTapsIm.txt", im)):
        with open(os.path.join(reference, name), "w") as f:
            f.write("".join("%d %.17g\n" % (i, v) for i, v in enumerate(taps)))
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
