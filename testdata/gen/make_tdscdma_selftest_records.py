#!/usr/bin/python3
"""Writes the TD-SCDMA analysis self-test records ("TdsSelfTest1.iqt" ...
"TdsSelfTest9.iqt") and their truth ("TdsSelfTestTruth.txt") into the folder
given (default: the current one). The code tables come from the analysis's
reference-test library (TAVIK_TEST_LIB_DIR).

Each record holds generated subframes (the reference tests' generator:
spread and scrambled QPSK channels, midamble shifts, SYNC-DL, RRC 0.22,
delay, frequency, phase and noise) resampled to the case's rate, as int16
words in frames of 1024 samples. The truth file gives, per record, the rms
EVM in percent that its chip signal-to-noise ratio means for each of TS0..TS6
(-1 for a slot without a burst), one record a line.
"""
import os
import sys

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "SorrelCore", "src", "analysis", "tdscdma", "tests", "oracle"))

import tdscdma_subframe as ts  # noqa: E402
from make_iqt import build, record  # noqa: E402

FULL_SCALE = 30000.0


def subframe(chip_snr_db, **kwargs):
    kwargs.setdefault("subframes", 4)
    return ts.Subframe(snr_db=chip_snr_db - 10 * numpy.log10(ts.SPC), **kwargs), chip_snr_db


# (file number, rate, subframe and its chip signal-to-noise ratio), in the
# order of the self test's cases.
RECORDS = [
    (1, 6.4e6, subframe(30.0, midamble_code=10, seed=21)),
    (2, 12.8e6, subframe(27.0, midamble_code=45, k=8, shifts=(0, 2, 5), seed=22,
                         channels=((4, 1, 0.0), (8, 5, -6.0), (16, 0, -10.0)))),
    (3, 6.4e6, subframe(33.0, midamble_code=77, seed=23)),
    (4, 25.6e6, subframe(28.0, midamble_code=3, k=4, shifts=(0, 1), freq_hz=300.0, delay_samples=0.75,
                         phase=2.0, seed=24)),
    (5, 2.56e6, subframe(30.0, midamble_code=101, active_slots=(0, 1, 2), seed=25)),
    (6, 3.2e6, subframe(31.0, midamble_code=64, k=2, shifts=(0,), channels=((1, 0, 0.0),), seed=26)),
    (7, 51.2e6, subframe(29.0, midamble_code=127, active_slots=(0, 1, 2, 3, 4, 5, 6), seed=27)),
    (8, 6.4e6, subframe(35.0, subframes=2, seed=28)),
    (9, 3.84e6, subframe(35.0, subframes=2, active_slots=(1, 2, 3), upptS_active=True, sync_dl_code=None,
                         seed=29)),
]


def iqt(x):
    scale = FULL_SCALE / numpy.max(numpy.abs(numpy.concatenate([x.real, x.imag])))
    frames = -(-len(x) // 1024)
    padded = numpy.zeros(frames * 1024, complex)
    padded[:len(x)] = x * scale
    i = numpy.round(padded.real).astype(numpy.int16)
    q = numpy.round(padded.imag).astype(numpy.int16)
    header = (f"FFTPoints=1024\r\nBins=801\r\nValidFrames={frames}\r\nBlockSize={frames}\r\nMultiFrames=1\r\n"
              "FrameLength=160u\r\nCenterFrequency=2.01G\r\nSpan=5M\r\nMaxInputLevel=-20\r\nUnitPeriod=160u\r\n")
    blocks = [(record(), i[k * 1024:(k + 1) * 1024], q[k * 1024:(k + 1) * 1024]) for k in range(frames)]
    flat = numpy.zeros(1024, numpy.int16)
    return build(header, blocks, (flat, flat))


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    from conftest import TdscdmaOracle
    tables = TdscdmaOracle()
    truth = []
    for number, rate, (sub, chip_snr_db) in RECORDS:
        x = ts.at_rate(ts.at_384(sub, tables), rate)
        if number == 9:
            # The uplink record: bursts without the downlink pilot.
            x = x + 1e-4
        with open(os.path.join(folder, f"TdsSelfTest{number}.iqt"), "wb") as out:
            out.write(iqt(x))
        evm = 100 / numpy.sqrt(10 ** (chip_snr_db / 10))
        truth.append(" ".join(f"{evm if s in sub.active_slots else -1:.4f}" for s in range(7)))
    with open(os.path.join(folder, "TdsSelfTestTruth.txt"), "w") as out:
        out.write("\n".join(truth) + "\n")


if __name__ == "__main__":
    main(sys.argv)
