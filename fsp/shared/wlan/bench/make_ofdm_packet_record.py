#!/usr/bin/python3
"""Writes the benchmark's record: 1 ms at 40 MHz on two receive antennas
holding one HT mixed-mode packet (MCS 7, short guard interval, 250 data
symbols) from the NumPy generator, a 40 kHz offset and a little noise.
I and Q interleaved, float64, antenna 0 then antenna 1.

Usage: make_ofdm_packet_record.py <output file>"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata", "gen"))
import wlan_ofdm as w  # noqa: E402

N = 40000
rng = np.random.default_rng(1)
chains, _, _ = w.ht_packet(1, 7, "mixed", n_data=250, rng=rng, sgi=1)
out = []
for gain in (1.0, 0.7 * np.exp(0.4j)):
    x = np.zeros(N, complex)
    x[1000:1000 + len(chains[0])] = gain * chains[0]
    x *= np.exp(2j * np.pi * 40e3 / 40e6 * np.arange(N))
    x += 1e-4 * (rng.standard_normal(N) + 1j * rng.standard_normal(N))
    out.append(np.stack([x.real, x.imag], axis=1).ravel())
np.concatenate(out).astype(np.float64).tofile(sys.argv[1])
