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

  RFLow_IFLow.vec, RFLow_IFHigh.vec
      two periods of the high-resolution reference multitone (the tones of
      the committed table) as acquired at IF centres 69.875 and 70.125 MHz
      through the IF model drawn 200 times narrower, complex single
      precision in the binary vector-file format
  HiResExpected.txt
      the high-resolution self-test's expected results, worked out here from
      the two recordings: gain (dB) and group delay (taps) of the 128 centre
      taps at 32 bits for RF 200 MHz, then words 61, 62 and 63 with the
      external table 999/1001 MHz (0 and 12 dB) at RF 1000 MHz

The low-pass taps are read from the committed table
(SorrelCore/src/analysis/src/IFNormalizationLowPass.cpp), the reference
tones from their generator (tools/make_hires_reference.py), which the build
runs for the library's table.

    /usr/bin/python3 testdata/gen/make_if_normalization_data.py [folder]
"""

import pathlib
import re
import sys

import numpy
from scipy.interpolate import CubicSpline, PchipInterpolator

import if_model

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import make_hires_reference  # noqa: E402

SPAN, RATE, IF_FREQ = 110.0, 150.0, 225.0
BITS, TAPS = 18, 80
FFT_SIZE = 256
RAD_PER_DEG = 3.14159265358979 * 0.005555555555555556
ROOT = pathlib.Path(__file__).resolve().parents[2]


def committed_tables():
    tables = {}
    text = (ROOT / "SorrelCore/src/analysis/src/IFNormalizationLowPass.cpp").read_text()
    for name, body in re.findall(r"::(\w+)\[[^\]]+\] = \{([^}]*)\}", text):
        tables[name] = numpy.array([float(v) for v in body.replace("\n", " ").split(",") if v.strip()])
    tables["m_HiResNormRef"] = numpy.array(make_hires_reference.table_pairs(), dtype=float).ravel()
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


def line_residual(y):
    i = numpy.arange(len(y))
    slope, intercept = numpy.polyfit(i, y, 1)
    return y - (slope * i + intercept)


def external_correction(grid_mag, grid, if_freq, rf_freq, span, table, flatness_limit):
    """The user table (padded to -1 and 100000 MHz, monotone cubic Hermite)
    divided out of the grid magnitude; its value at the grid centre."""
    freq, value = table
    padded = PchipInterpolator(numpy.concatenate([[-1.0], freq, [100000.0]]),
                               numpy.concatenate([[value[0]], value, [value[-1]]]))
    rf = grid + (rf_freq - if_freq)
    corr = padded(rf)
    window = corr[(rf >= rf_freq - span / 2) & (rf <= rf_freq + span / 2)]
    flatness = window.max() - window.min()
    assert flatness <= flatness_limit
    grid_mag = grid_mag / 10 ** (corr / 20)
    return grid_mag * 10 ** (flatness * 0.05) / grid_mag.max(), corr[(len(corr) - 1) // 2]


def inverse_filter(freq, mag_db, phase_deg, if_freq=IF_FREQ, design_span=SPAN * 1.02, step=RATE * 2 / FFT_SIZE,
                   external=None):
    d = int(numpy.ceil(design_span * 0.5 / step))
    grid = if_freq - d * step + numpy.arange(2 * d + 1) * step
    grid_mag = spline(freq, 10 ** (mag_db / 20), grid)
    if external:
        grid_mag, _ = external_correction(grid_mag, grid, if_freq, **external)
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


def code(x, bits):
    """Round half away from zero to the bits-wide two's-complement code."""
    v = x * (2 ** (bits - 2) - 1)
    r = numpy.where(x > 0, numpy.trunc(v + 0.5), numpy.trunc(v - 0.5)).astype(numpy.int64)
    return numpy.where(r < 0, r + 2 ** bits, r)


def words(taps, order=True):
    energy = numpy.abs(taps) ** 2
    windows = [energy[s:s + TAPS].sum() for s in range(len(taps) - TAPS)]
    start = int(numpy.argmax(windows))
    chosen = taps[start:start + TAPS]
    scale = max(chosen.real.max(), chosen.imag.max())
    re, im = chosen.real / scale, chosen.imag / scale
    q_re, q_im, q_neg = ((code(v, BITS) << 14) & 0xFFFFFFFF for v in (re, im, -im))
    cross = [q_neg, q_im] if order else [q_im, q_neg]
    return numpy.concatenate([b[::-1] for b in (q_re, cross[0], cross[1], q_re)])


# The high-resolution normalization: 16383-tone comb over 50 MHz, one period
# of 16383 samples at 0.78125 MHz, stitched at 70 MHz.
HR_STEP = 50.0 / 16383
HR_RATE = 0.78125
HR_PERIOD = 16383
HR_WIDTH = 1.0 / 200
HR_ACQUISITIONS = {"RFLow_IFLow.vec": (15.0, 30.125), "RFLow_IFHigh.vec": (15.0, 29.875)}


def hr_recording(a, b, tables, periods=2):
    """The reference tones of the table as acquired at IF 100 - b through the
    narrow IF model: tone k at baseband k * step - (IF - 70 + a)."""
    ref = tables["m_HiResNormRef"].reshape(-1, 2)
    first = int(ref[-1, 0])
    if_freq = 100.0 - b
    cal = if_freq - 70.0 + a
    n = numpy.arange(periods * HR_PERIOD)
    x = numpy.zeros(len(n), dtype=complex)
    for j, (mag, pha) in enumerate(ref[:-1]):
        fb = (first + j) * HR_STEP - cal
        if abs(fb) >= HR_RATE / 2:
            continue
        tone = 10 ** (mag / 20) * numpy.exp(1j * pha) * if_model.response(if_freq + fb, 70.0, HR_WIDTH)
        x += tone * numpy.exp(2j * numpy.pi * fb * n / HR_RATE)
    return x.astype(numpy.complex64)


def write_vector_file(path, samples):
    """Complex single-precision vector file: 108-byte header, then the values."""
    header = bytearray(108)
    text = f"VecCplx32, length={len(samples)}".encode()
    header[:len(text)] = text
    header[64:80] = numpy.array([26, 1, 102, len(samples)], dtype="<i4").tobytes()
    path.write_bytes(bytes(header) + numpy.asarray(samples, dtype="<c8").tobytes())


def hr_estimate(iq, a, b, tables):
    """One acquisition's response against the tabled reference tones."""
    ref = tables["m_HiResNormRef"].reshape(-1, 2)
    first = int(ref[-1, 0])
    if_freq = 100.0 - b
    cal = if_freq - 70.0 + a
    grid = int(numpy.ceil(cal / HR_STEP))
    shift = numpy.ceil(cal / HR_STEP) * HR_STEP - cal
    n = numpy.arange(len(iq))
    x = iq.astype(complex) * numpy.exp(1j * (-2 * 3.14159265358979 * shift / HR_RATE * n))
    periods = len(x) // HR_PERIOD
    spectrum = numpy.fft.fft(x[:periods * HR_PERIOD].reshape(periods, HR_PERIOD).sum(axis=0))
    e = int(HR_STEP / (HR_RATE / HR_PERIOD) + 0.5)
    p = int(numpy.ceil(0.625 * 0.5 / HR_STEP))
    bins = numpy.concatenate([numpy.arange(HR_PERIOD - p * e, HR_PERIOD, e), numpy.arange(0, p * e, e)])
    start = grid - p - first
    mag = 10 * numpy.log10(numpy.abs(spectrum[bins]) ** 2) - ref[start:start + 2 * p, 0]
    pha = numpy.angle(spectrum[bins]) - ref[start:start + 2 * p, 1]
    pha = numpy.mod(pha + numpy.pi, 2 * numpy.pi) - numpy.pi
    freq = if_freq - p * HR_STEP + shift + numpy.arange(2 * p) * HR_STEP
    return freq, mag - mag.max(), line_residual(numpy.unwrap(pha)) * 57.29577951308238


def hr_stitch(first, second):
    (f1, m1, p1), (f2, m2, p2) = first, second
    step = f1[1] - f1[0]
    lo, hi = 70.0 - 0.1, 70.0 + 0.1
    g, h = (int(numpy.ceil((v - f1[0]) / step)) for v in (lo, hi))
    l, m = (int(numpy.ceil((v - f2[0]) / step)) for v in (lo, hi))
    o = m - l
    freq = numpy.concatenate([f1[:h], f2[m:]])
    offset = numpy.mean(m2[l:m] - m1[g:g + o])
    mag = numpy.concatenate([m1[:h], m2[m:] - offset])
    slope, intercept = numpy.polyfit(numpy.arange(o), p2[l:m] - p1[g:g + o], 1)
    corrected = p2[l:] - (numpy.arange(len(p2) - l) * slope + intercept)
    return freq, mag - mag.max(), line_residual(numpy.concatenate([p1[:g], corrected]))


def hr_design(response, b, tables, external=None):
    """Gain, group delay and the 2 x 128 words at 32 bits of the stitched response."""
    freq, mag, phase = response
    if_freq, design_span = 100.0 - b, 0.31875
    step = freq[1] - freq[0]
    lo = int(numpy.ceil((if_freq - design_span / 2 - freq[0]) / step))
    hi = int(numpy.ceil((if_freq + design_span / 2 - freq[0]) / step))
    cut = slice(lo - 2, hi + 2)
    real = inverse_filter(freq[cut], mag[cut] - mag[cut].max(), line_residual(phase[cut]), if_freq, design_span,
                          HR_RATE * 0.00390625, external)
    pattern = numpy.array([1, -1j, -1, 1j])[numpy.arange(len(real)) % 4]
    taps = numpy.convolve(real * pattern, tables["m_HiResNormLPF"])
    start = len(taps) // 2 - 64
    centre = taps[start:start + 128]
    re, im_neg = centre.real, -centre.imag
    gain = 10 * numpy.log10(re.sum() ** 2 + im_neg.sum() ** 2) - 6.02059991327962
    k = numpy.arange(128)
    delay = (re.sum() * (k * re).sum() + im_neg.sum() * (k * im_neg).sum()) / (re.sum() ** 2 + im_neg.sum() ** 2)
    return gain, delay, numpy.concatenate([code(re, 32), code(im_neg, 32)])


def write_hires(folder, tables):
    responses = []
    for name, (a, b) in HR_ACQUISITIONS.items():
        write_vector_file(folder / name, hr_recording(a, b, tables))
        # The estimate reads the recording as stored (single precision).
        iq = numpy.frombuffer((folder / name).read_bytes()[108:], dtype="<c8")
        responses.append(hr_estimate(iq, a, b, tables))
    stitched = hr_stitch(*responses)
    gain, delay, _ = hr_design(stitched, 29.875, tables)
    table = (numpy.array([999.0, 1001.0]), numpy.array([0.0, 12.0]))
    external = {"rf_freq": 1000.0, "span": 0.3125, "table": table, "flatness_limit": 12.0}
    _, _, with_table = hr_design(stitched, 29.875, tables, external)
    values = [gain, delay] + [float(w) for w in with_table[61:64]]
    (folder / "HiResExpected.txt").write_text("".join(f"{v:.16g}\n" for v in values))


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
    tables = committed_tables()
    result = words(baseband(inverse_filter(*read), tables))
    (folder / "WBIF_HGold.txt").write_text("".join(f"{w}\n" for w in result))
    write_hires(folder, tables)
    print(f"wrote {folder}")


if __name__ == "__main__":
    main()
