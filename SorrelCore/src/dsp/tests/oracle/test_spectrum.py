"""Spectrum, digital zoom and source, and the Kelm tables against NumPy and SciPy."""
import ctypes
import os

import numpy
import pytest
import scipy.signal

from conftest import DOUBLE_P, _ptr, deinterleave, interleave

INT_P = ctypes.POINTER(ctypes.c_int)

HALF_BAND_27 = [0.5, 0.3106238842010498, -0.08499213308095932, 0.033999402076005936, -0.012833980843424797,
                0.003986687865108252, -0.000892365351319313, 0.00010895591549342498]
HALF_BAND_51 = [0.5, 0.3165855407714844, -0.1010282039642334, 0.055518925189971924, -0.034698665142059326,
                0.022507071495056152, -0.014587938785552979, 0.009243309497833252, -0.005630970001220703,
                0.0032446980476379395, -0.0017337203025817871, 0.0008341670036315918, -0.00034296512603759766,
                0.00011074542999267578]


def half_band_taps(coefs):
    """The full symmetric filter: coefficient m at offsets +-(2m - 1), zeros at even offsets."""
    h = (len(coefs) - 1) * 4 - 1
    half = (h - 1) // 2
    taps = numpy.zeros(h)
    taps[half] = coefs[0]
    for m, c in enumerate(coefs[1:], start=1):
        taps[half - (2 * m - 1)] = c
        taps[half + (2 * m - 1)] = c
    return taps


def decimate(x, coefs):
    """One half-band stage: outputs centred on x[h + 2k]."""
    taps = half_band_taps(coefs)
    h = (len(taps) - 1) // 2
    count = max(0, (len(x) - 2 * h + 1) // 2)
    return scipy.signal.upfirdn(taps, x, up=1, down=2)[h:h + count]


class SpectrumOracle:
    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelSpectrumOracle.so"))
        self.lib.sorrel_oracle_spectrum.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_int, DOUBLE_P,
                                                    ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_oracle_zoom.argtypes = [ctypes.c_double] * 6 + [ctypes.c_int, DOUBLE_P, ctypes.c_int,
                                                                         DOUBLE_P, DOUBLE_P]
        self.lib.sorrel_oracle_source.argtypes = [ctypes.c_double] * 5 + [DOUBLE_P, ctypes.c_int, DOUBLE_P, INT_P]
        self.lib.sorrel_oracle_kelm.argtypes = [ctypes.c_int] * 3 + [ctypes.c_double] * 3 + [
            ctypes.c_int, DOUBLE_P, DOUBLE_P, DOUBLE_P, DOUBLE_P, DOUBLE_P, INT_P, INT_P, INT_P, INT_P, INT_P]

    def spectrum(self, kind, x):
        real = not numpy.iscomplexobj(x)
        data = numpy.ascontiguousarray(x, dtype=float) if real else interleave(x)
        out = numpy.zeros(len(x))
        assert self.lib.sorrel_oracle_spectrum(kind, 0.0, int(real), _ptr(data), len(x), _ptr(out)) == 0
        return out

    def zoom(self, source, request, rbw, window, x):
        data = interleave(x)
        out = numpy.zeros(200000)
        plan = numpy.zeros(4)
        assert self.lib.sorrel_oracle_zoom(*source, *request, rbw, window, _ptr(data), len(x), _ptr(out),
                                           _ptr(plan)) == 0
        return out[:int(plan[2])], int(plan[0]), int(plan[1]), plan[3]

    def source(self, source, request, x):
        data = interleave(x)
        out = numpy.zeros(2 * len(x) + 2)
        n = ctypes.c_int(0)
        assert self.lib.sorrel_oracle_source(*source, *request, _ptr(data), len(x), _ptr(out), ctypes.byref(n)) == 0
        return deinterleave(out, n.value)

    def kelm(self, bins, bits, length, fs, span, rbw, divisor):
        window = numpy.zeros(length)
        tables = [numpy.zeros(2 * length) for _ in range(3)]
        scale = numpy.zeros(1)
        ints = [ctypes.c_int(0) for _ in range(3)]
        nco = (ctypes.c_int * 2)()
        fixed = (ctypes.c_int * (2 * length))()
        assert self.lib.sorrel_oracle_kelm(bins, bits, length, fs, span, rbw, divisor, _ptr(window),
                                           *[_ptr(t) for t in tables], _ptr(scale), ctypes.byref(ints[0]),
                                           ctypes.byref(ints[1]), nco, fixed, ctypes.byref(ints[2])) == 0
        wn, vr, wk = (deinterleave(t, length) for t in tables)
        return dict(result=ints[2].value, window=window, wn=wn, vr=vr, wk=wk, scale=scale[0], n=ints[0].value,
                    mode=ints[1].value, nco=(nco[0], nco[1]),
                    wn_fixed=numpy.array(fixed[0::2]) + 1j * numpy.array(fixed[1::2]))


@pytest.fixture(scope="module")
def spectra():
    return SpectrumOracle()


@pytest.mark.parametrize("n", [7, 64, 255, 1024])
def test_spectrum_of_complex_and_real_blocks(spectra, oracle, n):
    rng = numpy.random.default_rng(n)
    w, _ = oracle.window(1, n)
    z = rng.normal(size=n) + 1j * rng.normal(size=n)
    r = rng.normal(size=n)
    for x in (z, r):
        expected = 20 * numpy.log10(numpy.fft.fftshift(numpy.abs(numpy.fft.fft(w * x))) + 1e-40)
        numpy.testing.assert_allclose(spectra.spectrum(1, x), expected, atol=2e-3)


def test_digital_source_against_upfirdn(spectra):
    rng = numpy.random.default_rng(3)
    x = rng.normal(size=10582) + 1j * rng.normal(size=10582)
    y = spectra.source((1e9, 1e7, 2.5e7), (1e9, 1e6), x)  # no shift: n = 3 and the final stage
    expected = x
    for coefs in (HALF_BAND_27, HALF_BAND_27, HALF_BAND_27, HALF_BAND_51):
        expected = decimate(expected, coefs)
    assert len(y) == len(expected) == 625
    numpy.testing.assert_allclose(y, expected, atol=2e-5 * numpy.max(numpy.abs(expected)))


def test_digital_zoom_against_upfirdn_and_zoom_fft(spectra, oracle):
    fs, source_center, center, span = 2.5e7, 1e9, 1.003e9, 1e6
    rng = numpy.random.default_rng(7)
    n = 48086
    t = numpy.arange(n)
    x = 0.01 * (rng.normal(size=n) + 1j * rng.normal(size=n))
    for offset, amplitude in ((2.7e6, 1.0), (3.31e6, 0.1), (-4e6, 1.0)):
        x = x + amplitude * numpy.exp(2j * numpy.pi * offset / fs * t)
    powers, required, window_length, rate = spectra.zoom((source_center, 1e7, fs), (center, span), 1000, 1, x)
    assert (required, window_length, rate) == (48086, 2969, 1.5625e6)
    shift = (source_center - center) / fs % 1.0
    y = x * numpy.exp(2j * numpy.pi * shift * t)
    for coefs in (HALF_BAND_27, HALF_BAND_27, HALF_BAND_27, HALF_BAND_51):
        y = decimate(y, coefs)
    w, _ = oracle.window(1, window_length)
    expected = numpy.abs(scipy.signal.zoom_fft(w * y[:window_length], [-span / 2, span / 2], m=1001, fs=rate,
                                               endpoint=True)) ** 2
    assert len(powers) == 1001
    numpy.testing.assert_allclose(powers, expected, atol=1e-4 * numpy.max(expected))
    assert abs(10 * numpy.log10(numpy.max(powers))) < 0.05  # the 2.7 MHz tone, on a bin


def fixed_point(x, full, bits):
    v = (2.0 ** (bits - 1) - 1) * numpy.clip(x, -full, full) / full
    r = numpy.where(x > 0, numpy.trunc(v + 0.5), numpy.trunc(v - 0.5)).astype(numpy.int64)
    word = (r.astype(numpy.int64) << (32 - bits)) & 0xFFFFFFFF
    return numpy.where(word >= 2 ** 31, word - 2 ** 32, word)


@pytest.mark.parametrize("rbw", [1e6, 1e8 / 245])  # mode 0; mode 1 after the fallback
def test_kelm_tables_and_hardware_pipeline(spectra, rbw):
    bins, length, bits, fs, span, divisor = 501, 1024, 16, 1e8, 5e7, 4
    k = spectra.kelm(bins, bits, length, fs, span, rbw, divisor)
    assert k["result"] == 3
    n = k["n"]
    beta = 16.71 if k["mode"] == 0 else 14.6
    assert k["mode"] == (0 if rbw == 1e6 else 1)
    kaiser = numpy.kaiser(n, beta)
    numpy.testing.assert_allclose(k["window"][:n], kaiser / kaiser.max(), atol=2e-6)
    assert not k["window"][n:].any()

    f32 = numpy.float32
    a = f32(3.1415927) * f32(span) / (f32(bins) * f32(fs))
    w = k["window"]
    idx = numpy.arange(length, dtype=float)
    numpy.testing.assert_allclose(k["wn"], w * numpy.exp(-1j * float(a) * idx ** 2), atol=2e-6)
    wk = numpy.where(idx < bins, numpy.exp(-1j * float(a) * idx ** 2), 0)
    numpy.testing.assert_allclose(k["wk"], wk, atol=2e-6)
    kernel = numpy.zeros(length, complex)
    kernel[:bins] = numpy.exp(1j * float(a) * numpy.arange(bins) ** 2)
    lags = numpy.arange(n - 2, 0, -1)
    kernel[length - lags] = numpy.exp(1j * float(a) * lags ** 2)
    vr = numpy.fft.fft(kernel) / 64
    scale = 0.9801 / numpy.max(numpy.abs(vr))
    assert k["scale"] == pytest.approx(scale, rel=1e-5)
    numpy.testing.assert_allclose(k["vr"], vr * scale, atol=2e-5)
    assert numpy.max(numpy.abs(k["vr"])) == pytest.approx(0.9801, abs=1e-6)

    start = fixed_point(f32(2 * f32(3.1415927) * f32(-span / 2) / f32(fs)), f32(3.1415927), bits)
    step = fixed_point(f32(2 * f32(3.1415927) * f32(span) / (f32(fs) * f32(divisor) * f32(bins))), f32(3.1415927), 32)
    assert k["nco"] == (start, step)
    expected_fixed = fixed_point(k["wn"].real, 1.0, bits) + 1j * fixed_point(k["wn"].imag, 1.0, bits)
    numpy.testing.assert_array_equal(k["wn_fixed"], expected_fixed)

    # The hardware's pipeline, Wn x, FFT, times Vr, inverse FFT, times Wk,
    # is the zoom transform of the windowed block at m S / M, scaled.
    rng = numpy.random.default_rng(11)
    x = numpy.zeros(length, complex)
    x[:n] = rng.normal(size=n) + 1j * rng.normal(size=n)
    out = numpy.fft.ifft(numpy.fft.fft(k["wn"] * x) * k["vr"])[:bins] * k["wk"][:bins]
    zoom = scipy.signal.zoom_fft(w[:n] * x[:n], [0, span * (bins - 1) / bins], m=bins, fs=fs, endpoint=True)
    numpy.testing.assert_allclose(out, zoom * k["scale"] / 64, atol=1e-4 * numpy.max(numpy.abs(zoom)) * k["scale"] / 64)
