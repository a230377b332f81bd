#!/usr/bin/python3
"""Writes the filter generator's self-test data into testdata/if_normalization:

  NormChanFreq.txt, NormChanMag.txt, NormChanPha.txt
      the response of the NumPy IF model (if_model.py) around an IF of 225 MHz
      as the channel estimate reports it: 121 tones 1.1 MHz apart, magnitude
      in dB against the strongest tone, phase in degrees less its straight
      line (indexed text, "%10d        %.16g")
  WBIF_HGold.txt
      the 320 hardware words (one unsigned decimal a line) of the equalising
      filter for span 110 MHz, rate 150 MHz, 18 bits, 80 taps, cross order
      true, worked out here with NumPy/SciPy from the design steps: natural
      cubic splines onto the 97-point grid, the inverse response with
      polynomial band edges, the real inverse transform, the quarter-rate
      shift with the 113-tap low-pass and decimation by 2, the strongest
      80-tap window, normalisation, rounding half away from zero.

The low-pass taps are read from the committed table
(SorrelCore/src/analysis/src/IFNormalizationLowPass.cpp).

    /usr/bin/python3 testdata/gen/make_if_normalization_data.py [folder]
"""

import pathlib
import re
import sys

import numpy
from scipy.interpolate import CubicSpline

import if_model

SPAN, RATE, IF_FREQ = 110.0, 150.0, 225.0
BITS, TAPS = 18, 80
FFT_SIZE = 256
RAD_PER_DEG = 3.14159265358979 * 0.005555555555555556
ROOT = pathlib.Path(__file__).resolve().parents[2]


def low_pass_tables():
    text = (ROOT / "SorrelCore/src/analysis/src/IFNormalizationLowPass.cpp").read_text()
    tables = {}
    for name, body in re.findall(r"IFNormalization::(\w+)\[\d+\] = \{([^}]*)\}", text):
        tables[name] = numpy.array([float(v) for v in body.replace("\n", " ").split(",") if v.strip()])
    return tables


def spline(x, y, z):
    return CubicSpline(x, y, bc_type="natural")(z)


def edge(values_re, values_im, first, n):
    """Even real and odd imaginary polynomials in (distance / n) through the
    fit points at distances first + k, evaluated at distances 0 .. first + 3."""
    x_re = (first + numpy.arange(4)) / n
    a_re = numpy.vstack([[1, 0, 0, 0, 0], numpy.power.outer(x_re, 2 * numpy.arange(5))])
    c_re = numpy.linalg.solve(a_re, numpy.concatenate([[0.0], values_re[:4]]))
    x_im = (first + numpy.arange(5)) / n
    c_im = numpy.linalg.solve(numpy.power.outer(x_im, 2 * numpy.arange(5) + 1), values_im[:5])
    x = numpy.arange(first + 4) / n
    return (numpy.power.outer(x, 2 * numpy.arange(5)) @ c_re
            + 1j * (numpy.power.outer(x, 2 * numpy.arange(5) + 1) @ c_im))


def poly_edges(half, a, b):
    n = len(half)
    last = n - 1
    out = half.copy()
    lower = edge(half.real[b:b + 5], half.imag[b:b + 5], b, n)
    upper_idx = last - (a + 1 + numpy.arange(5))
    upper = edge(half.real[upper_idx], half.imag[upper_idx], a + 1, n)
    out[:len(lower)] = lower
    out[last - numpy.arange(len(upper))] = upper
    return out


def inverse_filter(freq, mag_db, phase_deg):
    step = RATE * 2 / FFT_SIZE
    d = int(numpy.ceil(SPAN * 1.02 * 0.5 / step))
    grid = IF_FREQ - d * step + numpy.arange(2 * d + 1) * step
    grid_mag = spline(freq, 10 ** (mag_db / 20), grid)
    grid_pha = spline(freq, phase_deg, grid)
    inverse = (numpy.cos(grid_pha * RAD_PER_DEG) + 1j * numpy.sin(-grid_pha * RAD_PER_DEG)) / grid_mag
    half = numpy.zeros(FFT_SIZE // 2 + 1, dtype=complex)
    k = FFT_SIZE // 4 - d
    half[k:k + 2 * d + 1] = inverse
    half = poly_edges(half, k, k)
    mirrored = numpy.conj(half[::-1])
    return numpy.fft.fftshift(numpy.fft.irfft(mirrored, FFT_SIZE))


def baseband(filter_taps, tables):
    pattern = numpy.array([1, -1j, -1, 1j])[numpy.arange(len(filter_taps)) % 4]
    low_pass = tables["m_normLPF1"][:113] if SPAN * 1.02 / RATE >= 0.75 else tables["m_normLPF"]
    return numpy.convolve(filter_taps * pattern, low_pass)[::2]


def words(taps, order=True):
    energy = numpy.abs(taps) ** 2
    windows = [energy[s:s + TAPS].sum() for s in range(len(taps) - TAPS)]
    start = int(numpy.argmax(windows))
    chosen = taps[start:start + TAPS]
    scale = max(chosen.real.max(), chosen.imag.max())
    re, im = chosen.real / scale, chosen.imag / scale
    q = 2 ** (BITS - 2) - 1

    def code(x):
        v = x * q
        r = numpy.where(x > 0, numpy.trunc(v + 0.5), numpy.trunc(v - 0.5)).astype(numpy.int64)
        r = numpy.where(r < 0, r + 2 ** BITS, r)
        return (r << 14) & 0xFFFFFFFF

    cross = [code(-im), code(im)] if order else [code(im), code(-im)]
    return numpy.concatenate([b[::-1] for b in (code(re), cross[0], cross[1], code(re))])


def write_indexed(path, values):
    path.write_text("".join(f"{i:10d}        {v:.16g}\n" for i, v in enumerate(values)))


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "testdata/if_normalization"
    folder.mkdir(parents=True, exist_ok=True)
    tones = IF_FREQ + numpy.arange(-60, 61) * 1.1
    mag, phase = if_model.estimated_response(tones, IF_FREQ)
    write_indexed(folder / "NormChanFreq.txt", tones)
    write_indexed(folder / "NormChanMag.txt", mag)
    write_indexed(folder / "NormChanPha.txt", phase)
    # The design reads the response as the files hold it.
    read = [numpy.array([float(line.split()[1]) for line in (folder / name).read_text().splitlines()])
            for name in ("NormChanFreq.txt", "NormChanMag.txt", "NormChanPha.txt")]
    result = words(baseband(inverse_filter(*read), low_pass_tables()))
    (folder / "WBIF_HGold.txt").write_text("".join(f"{w}\n" for w in result))
    print(f"wrote {folder}")


if __name__ == "__main__":
    main()
