"""ACLR window design, band power and grid rounding against NumPy/SciPy."""

import numpy
import pytest
import scipy.signal

f32 = numpy.float32
KAISER_FACTOR = f32(2.2292)


def expected_length(interval, rbw):
    return int(float(KAISER_FACTOR / f32(rbw) / f32(interval)) + 0.5)


@pytest.mark.parametrize("interval, rbw", [(1.25e-6, 1000.0), (2e-8, 30000.0), (4e-8, 5000.0), (1e-6, 3000.0)])
def test_window_length_and_factor(aclr, interval, rbw):
    n, factor, w = aclr.gen_window(interval, rbw)
    assert n == expected_length(interval, rbw)
    assert factor == pytest.approx(numpy.sum(w ** 2) / (n * numpy.sum(w) ** 2), rel=1e-6)


def test_window_length_rounds_half_up(aclr):
    # An RBW for which the length comes out at exactly 100.5 in single precision.
    rbw = f32(KAISER_FACTOR / f32(100.5))
    while KAISER_FACTOR / rbw / f32(1.0) != f32(100.5):
        rbw = numpy.nextafter(rbw, f32(0) if KAISER_FACTOR / rbw / f32(1.0) < 100.5 else f32(1))
    n, _, _ = aclr.gen_window(1.0, float(rbw))
    assert n == 101


def reference_band_power(x, fs, bandwidth, m, first, step, impedance):
    spectrum = scipy.signal.czt(x, m, w=numpy.exp(-2j * numpy.pi * step / fs), a=numpy.exp(2j * numpy.pi * first / fs))
    p = numpy.abs(spectrum) ** 2 / len(x)
    weights = numpy.ones(m)
    weights[0] = weights[-1] = 0.5
    return bandwidth / ((m - 1) * fs) * numpy.sum(weights * p) / (2 * impedance), p


@pytest.mark.parametrize("n, m", [(2229, 101), (500, 9), (64, 2)])
def test_band_power_matches_chirp_z_and_trapezoid(aclr, n, m):
    rng = numpy.random.default_rng(n)
    x = (rng.standard_normal(n) + 1j * rng.standard_normal(n)).astype(numpy.complex64).astype(complex)
    fs, bandwidth, impedance = 800000.0, 100000.0, 50.0
    first, step = -bandwidth / 2, bandwidth / (m - 1)
    power, bins = aclr.band_power(x, fs, bandwidth, m, first, step, impedance)
    expected, p = reference_band_power(x, fs, bandwidth, m, first, step, impedance)
    numpy.testing.assert_allclose(bins, p, rtol=2e-3, atol=1e-6 * p.max())
    assert power == pytest.approx(expected, rel=1e-4)
    if m == 2:
        assert power == pytest.approx(bandwidth / fs * numpy.mean(p) / (2 * impedance), rel=1e-4)


def test_round_to_vector_against_searchsorted(aclr):
    rng = numpy.random.default_rng(7)
    for _ in range(20):
        grid = numpy.cumsum(rng.uniform(0.5, 2.0, rng.integers(2, 40))) - 10
        values = numpy.concatenate([rng.uniform(grid[0] - 3, grid[-1] + 3, 30), grid]).astype(numpy.float32)
        n = len(grid)
        for x in values:
            xf = float(x)
            if xf < grid[0]:
                for mode in ("negative", "positive", "close", "origin", "far"):
                    assert aclr.round(xf, grid, mode) == 0
                continue
            assert aclr.round(xf, grid, "negative") == numpy.searchsorted(grid, xf, "right") - 1
            assert aclr.round(xf, grid, "positive") == min(numpy.searchsorted(grid, xf, "left"), n - 1)
            j = min(numpy.searchsorted(grid, xf, "right"), n - 1)
            close = j - 1 if xf - grid[j - 1] < grid[j] - xf else j
            assert aclr.round(xf, grid, "close") == close


def test_round_to_vector_modes(aclr):
    grid = numpy.array([-2.0, -1.0, 0.0, 1.0, 2.0])
    cases = [
        (0.5, "close", 3), (0.25, "close", 2), (-5.0, "close", 0), (9.0, "close", 4),
        (0.5, "origin", 2), (-0.5, "origin", 2), (0.5, "far", 3), (-0.5, "far", 1),
        (1.0, "origin", 3), (-1.0, "origin", 1), (1.0, "far", 3), (-1.0, "far", 1),
        (0.5, "nearest", -99999),
    ]
    for value, mode, expected in cases:
        assert aclr.round(value, grid, mode) == expected, (value, mode)
