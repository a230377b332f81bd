#!/usr/bin/python3
"""Writes the input records and responses of the narrowband and wideband IF
normalizations' self tests (no expected results) into FOLDER:
  nb100.vec   a narrowband capture of IF setting 0 (real, 204780 samples)
  WB_BB.vec   a wideband capture of IF setting 1 (complex, 245640 samples)
  WBSrcFreq/Mag/Pha.txt            a signal-source response (index and value)
  CalSrcOrgFreq.txt, CalSrcOrigMag/Pha.txt   the same kind, one value a line
  HBNB_Ref*.txt, HBWB_Ref*.txt     high-band reference responses
  HBNB_RF/IF*.txt, HBWB_RF/IF*.txt high-band overall responses (rows per RF point)
  NBIFFreq/Mag/Pha.txt             a narrowband response measured earlier
both captures of the calibration comb through the NumPy IF model.

Usage: make_nbwb_selftest_inputs.py FOLDER
"""
import os
import sys

import numpy

import if_model
import nbwb_capture


def write_vector(path, kind, code, samples):
    """Single-precision vector file: 108-byte header, then the values."""
    header = bytearray(108)
    text = ("%s, length=%d" % (kind, len(samples))).encode()
    header[:len(text)] = text
    header[64:80] = numpy.array([26, 1, code, len(samples)], dtype="<i4").tobytes()
    with open(path, "wb") as f:
        f.write(bytes(header) + samples.tobytes())


def write_lines(path, values, indexed=False):
    with open(path, "w") as f:
        for i, v in enumerate(values):
            f.write("%d %.12g\n" % (i, v) if indexed else "%.12g\n" % v)


def source_response(freq):
    """A gentle signal-source response (dB, degrees) over IF frequencies."""
    return 0.1 * numpy.sin(freq / 9.0), 0.5 * numpy.cos(freq / 11.0)


def high_band(folder, prefix, half_span):
    """Reference response and a table of overall responses at three RF points."""
    ref = numpy.linspace(-half_span, half_span, 41)
    write_lines(os.path.join(folder, prefix + "_RefFreq.txt"), ref)
    write_lines(os.path.join(folder, prefix + "_RefAmp.txt"), 0.2 * numpy.cos(ref / 5.0))
    rf = numpy.array([8000.0, 9000.0, 10000.0, 11000.0])
    write_lines(os.path.join(folder, prefix + "_RFFreq.txt"), rf)
    write_lines(os.path.join(folder, prefix + "_IFFreq.txt"), ref)
    rows = [0.3 * numpy.sin(ref / 6.0 + r / 1000.0) for r in rf]
    write_lines(os.path.join(folder, prefix + "_IFAmp.txt"), numpy.concatenate(rows))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_vector(os.path.join(folder, "nb100.vec"), "VecReal32", 103,
                 nbwb_capture.narrowband_capture(0).astype("<f4"))
    write_vector(os.path.join(folder, "WB_BB.vec"), "VecCplx32", 102,
                 nbwb_capture.wideband_capture(1).astype("<c8"))

    wb = numpy.linspace(10.0, 150.0, 141)
    mag, pha = source_response(wb)
    write_lines(os.path.join(folder, "WBSrcFreq.txt"), wb, indexed=True)
    write_lines(os.path.join(folder, "WBSrcMag.txt"), mag, indexed=True)
    write_lines(os.path.join(folder, "WBSrcPha.txt"), pha, indexed=True)
    nb = numpy.linspace(35.0, 95.0, 61)
    mag, pha = source_response(nb)
    write_lines(os.path.join(folder, "CalSrcOrgFreq.txt"), nb)
    write_lines(os.path.join(folder, "CalSrcOrigMag.txt"), mag)
    write_lines(os.path.join(folder, "CalSrcOrigPha.txt"), pha)

    high_band(folder, "HBNB", 10.0)
    high_band(folder, "HBWB", 5.0)

    centre = nbwb_capture.NB_CENTRES[1]
    step = 200.0 / 2047
    freq = (numpy.ceil(centre / step) + numpy.arange(-215, 215)) * step
    mag, pha = if_model.estimated_response(freq, centre)
    write_lines(os.path.join(folder, "NBIFFreq.txt"), freq)
    write_lines(os.path.join(folder, "NBIFMag.txt"), mag)
    write_lines(os.path.join(folder, "NBIFPha.txt"), pha)


if __name__ == "__main__":
    main(sys.argv[1])
