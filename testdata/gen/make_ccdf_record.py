#!/usr/bin/python3
"""Writes the CCDF self test's record "ccdftestdata.txt".

100000 complex samples, one "re im" pair a line: their powers are the
midpoint quantiles -ln(1 - (k + 0.5) / N) of the exponential distribution
(the power of complex Gaussian noise), scaled to a mean power of 10^-1.3
(-3.00 dBm as a peak voltage in 50 ohms), in random order with random
phases. The distribution of the record is thus known to within half a
sample at every level.

Usage: make_ccdf_record.py FOLDER (default: the current one).
"""
import os
import sys

import numpy

N = 100000
MEAN_POWER = 10 ** -1.3


def samples(seed=20261217):
    rng = numpy.random.default_rng(seed)
    power = -numpy.log1p(-(numpy.arange(N) + 0.5) / N)
    power *= MEAN_POWER / power.mean()
    power = rng.permutation(power)
    phase = rng.uniform(-numpy.pi, numpy.pi, N)
    return numpy.sqrt(power) * numpy.exp(1j * phase)


def write(path):
    x = samples()
    with open(path, "w") as f:
        for v in x:
            f.write("%.9g %.9g\n" % (v.real, v.imag))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "ccdftestdata.txt"))
