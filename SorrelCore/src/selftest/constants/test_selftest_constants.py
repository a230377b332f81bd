"""The expected constants of the DSP core's self-test tables, worked out
again with NumPy, SciPy and zlib (and the defining formulas), so that a slip
in a table is caught here rather than taken for a fault of the library."""

import importlib.util
import math
import os
import pathlib
import struct
import zlib

import numpy
import pytest
import scipy.interpolate
import scipy.signal
import scipy.special

R = [0.92, 0.73, 0.17, 0.4, 0.93]
PI32 = float(numpy.float32(3.1415927))


def complex_data():
    """c: the real parts r, the imaginary part of each element the real part before it."""
    return [(R[i], R[i - 1]) for i in range(5)]


def test_crc32_of_the_complex_data():
    data = b"".join(struct.pack("<ff", re, im) for re, im in complex_data())
    assert len(data) == 40
    assert zlib.crc32(data) == 0xABF74045


def test_sample_standard_deviation():
    assert abs(numpy.std(numpy.float32(R), ddof=1) - 0.334888) < 9e-6
    assert abs(numpy.std(numpy.float64(R), ddof=1) - 0.33488804099281) < 1e-14
    assert abs(numpy.std(R) - 0.299533) < 1e-6  # the population form the table must not use


def test_complex_quotients_and_products_by_half_plus_half_j():
    k = 0.5 + 0.5j
    c = [complex(re, im) for re, im in complex_data()]
    quotients = [(1.85, 0.01), (1.65, 0.19), (0.9, 0.56), (0.57, -0.23), (1.33, -0.53)]
    products = [(-0.005, 0.925), (-0.095, 0.825), (-0.28, 0.45), (0.115, 0.285), (0.265, 0.665)]
    for z, q, p in zip(c, quotients, products):
        assert abs(z / k - complex(*q)) < 1e-14
        assert abs(z * k - complex(*p)) < 1e-14


@pytest.mark.parametrize("kwargs, centre", [
    (dict(cutoff=0.4), 0.80016387),
    (dict(cutoff=0.4, pass_zero=False), 0.20035495),
    (dict(cutoff=[0.2, 0.3], pass_zero=False), 0.20048667),
])
def test_hamming_window_fir_centre_taps(kwargs, centre):
    taps = scipy.signal.firwin(81, window="hamming", fs=1.0, **kwargs)
    assert abs(numpy.float32(taps[40]) - centre) < 9e-6


def test_pchip_values():
    x = 0.1 * numpy.arange(21) - 1
    xi = 0.01 * numpy.arange(101) - 1
    runge = scipy.interpolate.PchipInterpolator(x, 1 / (25 * x ** 2 + 1))(xi)
    for got, expected in zip(runge[[0, 1]], [0.0384615, 0.039181]):
        assert abs(got - expected) < 1e-5
    # The third check sits at the tolerance's edge: 0.99656 against 0.99655.
    assert abs(runge[99] - 0.99656) < 1e-9
    sine = scipy.interpolate.PchipInterpolator(x, numpy.sin(x * PI32 * 0.5))(xi)
    for got, expected in zip(sine[[0, 1, 99]], [-1, -0.9998088, -0.01566099]):
        assert abs(got - expected) < 1e-5


def test_erf():
    got = scipy.special.erf([-1.2, 0, 0.7])
    assert numpy.allclose(got, [-0.91031397822964, 0, 0.67780119383742], rtol=0, atol=1e-14)
    assert numpy.allclose(numpy.float32(got), [-0.910314, 0, 0.6778012], rtol=0, atol=9e-6)


def full_cross_correlation(a, b):
    """R[m] = sum a[n+m] conj(b[n]), lags -(N-1) .. N-1, the shorter input zero-padded."""
    n = max(len(a), len(b))
    a = numpy.pad(numpy.asarray(a, dtype=complex), (0, n - len(a)))
    b = numpy.pad(numpy.asarray(b, dtype=complex), (0, n - len(b)))
    return numpy.correlate(a, b, mode="full")


def test_cross_correlation_and_convolution():
    assert numpy.allclose(full_cross_correlation([1, 2, 3], [2, 3]), [0, 3, 8, 13, 6])
    assert numpy.allclose(full_cross_correlation([2, 3], [1, 2, 3]), [6, 13, 8, 3, 0])
    assert numpy.allclose(full_cross_correlation([2 + 3j, 1 + 1j], [1 + 1j, 2 + 2j, 3 + 3j]),
                          [15 + 3j, 16 + 2j, 9 + 1j, 2, 0])
    assert numpy.array_equal(numpy.convolve([1, 2, 3], [2, 3]), numpy.convolve([2, 3], [1, 2, 3]))


def test_double_inverse_of_g():
    g = numpy.float32([[1.8, 2.88, 2.05, -0.89], [5.25, -2.95, -0.95, -3.8],
                       [1.58, -2.69, -2.9, -1.04], [-1.11, -0.66, -0.59, 0.8]]).astype(numpy.float64)
    twice = numpy.linalg.inv(numpy.linalg.inv(g))
    assert numpy.abs(twice - g).max() < 1e-14


def test_matrix_products():
    o = numpy.add.outer(numpy.arange(4), numpy.arange(3)).astype(float)
    assert numpy.array_equal(o @ [1, -2, 2], [2, 3, 4, 5])
    m = numpy.add.outer(numpy.arange(2), numpy.arange(4)).astype(float)
    l = numpy.add.outer(numpy.arange(4), numpy.arange(2)).astype(float) + 3
    assert numpy.array_equal(m @ l, [[32, 38], [50, 60]])


def fixed_point(x, full, bits):
    """Clamp to +-full, scale to 2^(bits-1) - 1, round half away from zero,
    place in the top `bits` bits of a 32-bit word (as a signed value)."""
    x = max(-full, min(full, x))
    v = (2.0 ** (bits - 1) - 1) * x / full
    rounded = math.trunc(v + 0.5) if x > 0 else math.trunc(v - 0.5)
    return rounded * 2 ** (32 - bits)


def test_kelm_nco_word_and_rbw_range():
    increment = 2 * PI32 * 36e6 / (50e6 * 300 * 501)
    assert fixed_point(increment, PI32, 32) == 20575
    assert abs(800000 / (1024 - 501 + 1) * 2.0859 - 3184.58) < 0.01
    assert abs(800000 * 2.2292 * 0.05 - 89168) < 0.1
    assert fixed_point(1.0, 1.0, 31) == 0x7FFFFFFE
    assert fixed_point(-1.0, 1.0, 31) == -0x7FFFFFFE  # 0x80000002 as a 32-bit word


def test_kelm_reference_files_are_the_generators_output():
    root = pathlib.Path(os.environ["TAVIK_TESTDATA_DIR"])
    spec = importlib.util.spec_from_file_location("make_kelm_reference", root / "gen" / "make_kelm_reference.py")
    generator = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(generator)
    for name, table in generator.tables().items():
        for part, values in (("Real", table.real), ("Imag", table.imag)):
            stored = numpy.loadtxt(root / "sorrel_selftest" / f"{name}_{part}.txt", dtype=numpy.int64)
            assert numpy.array_equal(stored, generator.fixed_point(values)), f"{name}_{part}"
    assert numpy.abs(generator.tables()["Vr"]).max() == pytest.approx(0.9801)
