#!/usr/bin/python3
"""Reads the text files the Sorrel vectors write with Dump(path, announce):
one element a line,
  real vectors     "%10d        %.16g"  (index, value; %.20f in single precision)
  complex vectors  "%10d    %.16g  %.16g" (index, real part, imaginary part)
  int16 vectors    "%10d        %d"     (index, value)
  int32/uint32     "%d" / "%u"          (value only)
The IF normalizations' result and limit files ("freqVec.txt",
"magVecBad.txt", ...) are such files.

  read_dump(path) -> numpy array: float64 (index and value), complex128
  (index and two parts) or int64 (integer values alone).
Usage as a program: sorrel_dump.py FILE... prints each file's length and
first values.
"""
import sys

import numpy


class DumpFormatError(ValueError):
    pass


def read_dump(path):
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields:
                continue
            if len(fields) > 3:
                raise DumpFormatError("%s:%d: %d fields" % (path, number, len(fields)))
            rows.append(fields)
    if not rows:
        return numpy.zeros(0)
    width = len(rows[0])
    if any(len(r) != width for r in rows):
        raise DumpFormatError("%s: lines of different layouts" % path)
    if width > 1:
        index = [int(r[0]) for r in rows]
        if index != list(range(len(rows))):
            raise DumpFormatError("%s: indices are not 0, 1, 2, ..." % path)
    values = [r[1:] if width > 1 else r for r in rows]
    if width == 3:
        return numpy.array([float(re) + 1j * float(im) for re, im in values])
    text = [v[0] for v in values]
    if all(_is_integer(t) for t in text) and width == 1:
        return numpy.array([int(t) for t in text], dtype=numpy.int64)
    return numpy.array([float(t) for t in text])


def _is_integer(text):
    try:
        int(text)
        return True
    except ValueError:
        return False


def main(paths):
    for path in paths:
        v = read_dump(path)
        print("%s: %d values, %s" % (path, len(v), v[:4]))


if __name__ == "__main__":
    main(sys.argv[1:])
