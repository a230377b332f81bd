#!/usr/bin/python3
"""Writes the general-purpose demodulator's self-test records into the
folder given (default: the current one), a drive's
"src\\analysis\\gpdemod\\testdata" folder:

- "QPSKClean.iqt": two frames of 1024 samples at 25.6 MHz (3.90625e-8 s per
  sample) of QPSK at 5 Msymbol/s (5.12 samples per symbol), root-raised-
  cosine pulses (roll-off 0.35), a carrier offset of -8400 Hz, an origin
  offset 20 dB below the symbol amplitude, white Gaussian noise for an rms
  EVM of 1 % and a flat correction frame. Symbol k sits at (k + TAU_CLEAN)
  symbol periods. Noise of power N per sample against symbols of amplitude
  A at s samples per symbol leaves, after the matched filter, an rms error
  of sqrt(N / s) / A at the symbol instants: N = (EVM A)^2 s.
- "qpsk05n00.iqt": two frames at 800 kHz (1.25 us per sample) of QPSK at
  100 ksymbol/s (8 samples per symbol), the same pulses, no impairment.
  Symbol k sits at (k + TAU_DECODE) symbol periods.

and, four folders up at the drive's root, the user symbol map
"tavik\\integration\\gpdemod\\profiles\\symbol4.txt" (one value per line).

The pulses: the transmitter's spectrum is the square root of the raised
cosine's, so after the measurement filter (the same root) the symbols sit
on the constellation points with no interference between them, and a DC
offset keeps its ratio to the symbol amplitude whatever the filter's gain.

Run with --expected it prints the values the self test expects:

- the timing of the first symbol inside the analysis window, the carrier
  offset, the rms EVM and the origin offset in dB: the record's
  construction;
- the first eight symbol values of the decoding record through the default
  QPSK map. The demodulator settles the quarter-turn ambiguity of QPSK by
  the direction of the first phase step; on this record it reports the
  carrier phase as -pi/2, so it reads the sent symbols a quarter turn on;
- the search pattern: decoded symbols 1 to 8 under two quarter turns, which
  occur nowhere else in the record under any turn.
"""
import os
import sys

import numpy

from make_iqt import build, record

AMPLITUDE = 4000.0  # counts: the constellation points' magnitude
ALPHA = 0.35
SPAN = 16  # symbols of the pulse either side

CLEAN_RATE, CLEAN_SYMBOL_RATE = 25.6e6, 5e6
TAU_CLEAN = 0.37
CLEAN_FREQUENCY = -8400.0
CLEAN_ORIGIN_DB = -20.0
CLEAN_EVM_PERCENT = 1.0
CLEAN_WINDOW = (256, 1036)

DECODE_RATE, DECODE_SYMBOL_RATE = 800e3, 100e3
TAU_DECODE = 0.25
DECODE_WINDOW = (256, 1024)

DECODE_TURN = 1  # quarter turns of the decoded symbols against the sent ones

DEFAULT_QPSK_MAP = (3, 1, 0, 2)  # value of phase sector k (k pi/2 .. (k+1) pi/2)
USER_MAP = (0, 1, 3, 2)

CLEAN_SEED, DECODE_SEED, NOISE_SEED = 11, 23, 37


def header(rate):
    frame = 1024 / rate
    return ("FFTPoints=1024\r\nBins=801\r\nValidFrames=2\r\nBlockSize=2\r\nMultiFrames=1\r\n"
            f"FrameLength={frame:.9g}\r\nCenterFrequency=1G\r\nSpan={rate / 1.28:.9g}\r\n"
            f"MaxInputLevel=-50\r\nUnitPeriod={frame:.9g}\r\n")


def root_raised_cosine(t):
    """The pulse at t symbol periods, its spectrum T sqrt(raised cosine)."""
    t = numpy.asarray(t, dtype=float)
    out = numpy.empty_like(t)
    a = ALPHA
    zero = numpy.abs(t) < 1e-12
    edge = numpy.abs(numpy.abs(4 * a * t) - 1) < 1e-9
    rest = ~(zero | edge)
    x = t[rest]
    out[rest] = (numpy.sin(numpy.pi * x * (1 - a)) + 4 * a * x * numpy.cos(numpy.pi * x * (1 + a))) / (
        numpy.pi * x * (1 - (4 * a * x) ** 2))
    out[zero] = 1 - a + 4 * a / numpy.pi
    out[edge] = a / numpy.sqrt(2) * ((1 + 2 / numpy.pi) * numpy.sin(numpy.pi / (4 * a)) +
                                     (1 - 2 / numpy.pi) * numpy.cos(numpy.pi / (4 * a)))
    return out


def sectors(seed, count):
    """Phase sectors (0..3) of count QPSK symbols, from a linear congruential
    sequence (the same on every NumPy)."""
    out = numpy.zeros(count, int)
    for k in range(count):
        seed = (seed * 1103515245 + 12345) % 2 ** 32
        out[k] = (seed >> 16) % 4
    return out


def shaped(sector, sps, tau, n):
    """n samples of the symbols (points at (2k + 1) pi/4) at sps samples per symbol."""
    points = numpy.exp(1j * numpy.pi / 4 * (2 * sector + 1))
    t = numpy.arange(n) / sps
    out = numpy.zeros(n, complex)
    for k, a in enumerate(points):
        centre = k + tau
        near = numpy.abs(t - centre) <= SPAN
        out[near] += a * root_raised_cosine(t[near] - centre)
    return out


def clean_samples():
    n = 2048
    sps = CLEAN_RATE / CLEAN_SYMBOL_RATE
    count = int(n / sps) + 1
    # The origin offset sits on the carrier, as a modulator's leakage does.
    dc = AMPLITUDE * 10 ** (CLEAN_ORIGIN_DB / 20) * numpy.exp(1j * 0.6)
    z = AMPLITUDE * shaped(sectors(CLEAN_SEED, count), sps, TAU_CLEAN, n) + dc
    sigma = CLEAN_EVM_PERCENT / 100 * AMPLITUDE * numpy.sqrt(sps / 2)  # of I and of Q
    noise = numpy.random.default_rng(NOISE_SEED).standard_normal((2, n)) * sigma
    return z * numpy.exp(2j * numpy.pi * CLEAN_FREQUENCY / CLEAN_RATE * numpy.arange(n)) + noise[0] + 1j * noise[1]


def decode_sectors():
    sps = DECODE_RATE / DECODE_SYMBOL_RATE
    return sectors(DECODE_SEED, int(2048 / sps) + 1)


def decode_samples():
    sps = DECODE_RATE / DECODE_SYMBOL_RATE
    return AMPLITUDE * shaped(decode_sectors(), sps, TAU_DECODE, 2048)


def iqt(samples, rate):
    i = numpy.round(samples.real).astype(numpy.int16)
    q = numpy.round(samples.imag).astype(numpy.int16)
    frames = [(record(), i[k * 1024:(k + 1) * 1024], q[k * 1024:(k + 1) * 1024]) for k in range(2)]
    flat = numpy.zeros(1024, numpy.int16)
    return build(header(rate), frames, (flat, flat))


def first_in_window(window_start, sps, tau):
    """Index and timing (symbols) of the first symbol at or after the window start."""
    k = int(numpy.ceil(window_start / sps - tau))
    return k, k + tau


def expected():
    sps = CLEAN_RATE / CLEAN_SYMBOL_RATE
    _, offset = first_in_window(CLEAN_WINDOW[0], sps, TAU_CLEAN)
    first, _ = first_in_window(DECODE_WINDOW[0], DECODE_RATE / DECODE_SYMBOL_RATE, TAU_DECODE)
    s = (decode_sectors() + DECODE_TURN) % 4
    values = [DEFAULT_QPSK_MAP[k] for k in s]
    pattern = [DEFAULT_QPSK_MAP[(k + 2) % 4] for k in s[first + 1:first + 9]]
    # The pattern, under any turn, occurs once in the whole record.
    matches = 0
    for turn in range(4):
        turned = [DEFAULT_QPSK_MAP[(DEFAULT_QPSK_MAP.index(v) - turn) % 4] for v in pattern]
        matches += sum(values[k:k + 8] == turned for k in range(len(values) - 7))
    assert matches == 1, matches
    return offset, CLEAN_FREQUENCY, CLEAN_EVM_PERCENT, CLEAN_ORIGIN_DB, values[first:first + 8], pattern


def main():
    if "--expected" in sys.argv:
        offset, frequency, evm, origin, symbols, pattern = expected()
        print(f"symbolOffset={offset:.8f} frequencyError={frequency:.8f} rmsEVM={evm:.8f} "
              f"originOffsetInDB={origin:.8f}")
        print("symbols=" + ", ".join(map(str, symbols)))
        print("pattern=" + ", ".join(map(str, pattern)))
        return
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "QPSKClean.iqt"), "wb") as f:
        f.write(iqt(clean_samples(), CLEAN_RATE))
    with open(os.path.join(folder, "qpsk05n00.iqt"), "wb") as f:
        f.write(iqt(decode_samples(), DECODE_RATE))
    drive = os.path.normpath(os.path.join(folder, "..", "..", "..", ".."))
    profiles = os.path.join(drive, "tavik", "integration", "gpdemod", "profiles")
    os.makedirs(profiles, exist_ok=True)
    with open(os.path.join(profiles, "symbol4.txt"), "w") as f:
        f.write("".join(f"{v}\n" for v in USER_MAP))


if __name__ == "__main__":
    main()
