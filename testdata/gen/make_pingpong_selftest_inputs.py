#!/usr/bin/python3
"""Writes the input of the ping-pong normalization's self test (no expected
results) into FOLDER: two measurements of the channel data of the NumPy
two-converter model (pingpong_model.py), each with a little seeded
measurement noise and the first with one spike, one value a line:
  WB_PingPong_freq.txt            the 243 tone frequencies (MHz)
  WB_PingPong_mag1.txt, _pha1.txt the first measurement (dB, degrees)
  WB_PingPong_mag2.txt, _pha2.txt the second

Usage: make_pingpong_selftest_inputs.py FOLDER
"""
import os
import sys

import numpy

import pingpong_model

SPIKE_AT = 150  # a point the first measurement got wrong (degrees)


def write_lines(path, values):
    with open(path, "w") as f:
        for v in values:
            f.write("%.12g\n" % v)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rng = numpy.random.default_rng(20261217)
    freq = pingpong_model.TONES
    mag, pha = pingpong_model.mismatch_db(freq), pingpong_model.mismatch_deg(freq)
    write_lines(os.path.join(folder, "WB_PingPong_freq.txt"), freq)
    for k in (1, 2):
        m = mag + rng.normal(0.0, 0.001, len(freq))
        p = pha + rng.normal(0.0, 0.005, len(freq))
        if k == 1:
            p[SPIKE_AT] += 0.5
        write_lines(os.path.join(folder, "WB_PingPong_mag%d.txt" % k), m)
        write_lines(os.path.join(folder, "WB_PingPong_pha%d.txt" % k), p)


if __name__ == "__main__":
    main(sys.argv[1])
