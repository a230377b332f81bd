"""The cubic splines against SciPy (natural ends) and the FMM definition."""

import ctypes
import os

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

from tavik_testlib import load_library

D = ctypes.c_double
PD = ctypes.POINTER(D)
I32 = ctypes.c_int32

UNIFORM, GENERAL = 0, 1
NATURAL, FMM = 0, 1
RATIO, QUOTIENT = 0, 1


@pytest.fixture(scope="module")
def lib():
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_spline_probe.so"), {
        "probeSplineSetUp": (None, [I32, PD, PD, I32, PD, I32, I32]),
        "probeSplineValues": (None, [I32, PD, PD, PD, I32, PD, I32, PD]),
    })


def ptr(a):
    return a.ctypes.data_as(PD)


def spline(lib, grid, x, y, t, ends, reduction):
    """sigma (second derivative / 6 at the knots) and the values at t."""
    x, y, t = (np.ascontiguousarray(a, dtype=np.float64) for a in (x, y, t))
    sigma = np.full(len(y), np.nan)
    lib.probeSplineSetUp(grid, ptr(x), ptr(y), len(y), ptr(sigma), ends, reduction)
    values = np.full(len(t), np.nan)
    lib.probeSplineValues(grid, ptr(x), ptr(y), ptr(sigma), len(y), ptr(t), len(t), ptr(values))
    return sigma, values


def knots(grid, n, seed):
    rng = np.random.default_rng(seed)
    x = np.arange(n, dtype=float) if grid == UNIFORM else np.cumsum(rng.uniform(0.2, 3.0, n)) - 5.0
    y = np.cumsum(rng.normal(size=n))
    # Queries spread over the knots, the knots themselves and a little beyond both ends.
    span = x[-1] - x[0]
    t = np.concatenate([np.linspace(x[0] - 0.1 * span, x[-1] + 0.1 * span, 7 * n), x])
    if grid == UNIFORM:
        t = t[t >= 0]  # the unit grid reads from 0 on
    return x, y, t


def fmm_oracle(x, y):
    """The FMM spline from its definition: second derivatives M continuous in
    slope at the inner knots, the third derivative at each end that of the
    cubic through the four end points (polyfit); as a SciPy spline with those
    second derivatives at its ends."""
    n = len(x)
    h = np.diff(x)
    slope = np.diff(y) / h
    A = np.zeros((n, n))
    b = np.zeros(n)
    for k in range(1, n - 1):
        A[k, k - 1:k + 2] = h[k - 1], 2 * (h[k - 1] + h[k]), h[k]
        b[k] = 6 * (slope[k] - slope[k - 1])
    third_first = 6 * np.polyfit(x[:4], y[:4], 3)[0]
    third_last = 6 * np.polyfit(x[-4:], y[-4:], 3)[0]
    A[0, :2] = -1 / h[0], 1 / h[0]
    b[0] = third_first
    A[-1, -2:] = -1 / h[-1], 1 / h[-1]
    b[-1] = third_last
    M = np.linalg.solve(A, b)
    return M, CubicSpline(x, y, bc_type=((2, M[0]), (2, M[-1])))


CASES = [(grid, n, reduction) for grid in (UNIFORM, GENERAL) for n in (3, 4, 5, 17, 400)
         for reduction in (RATIO, QUOTIENT)]


@pytest.mark.parametrize("grid,n,reduction", CASES)
def test_natural_spline_is_scipys(lib, grid, n, reduction):
    x, y, t = knots(grid, n, n)
    sigma, values = spline(lib, grid, x, y, t, NATURAL, reduction)
    reference = CubicSpline(x, y, bc_type="natural")
    scale = np.abs(y).max()
    # SciPy's quadratic coefficient is half the second derivative; sigma is a sixth of it.
    np.testing.assert_allclose(sigma[:-1], reference.c[1] / 3, atol=1e-11 * scale)
    assert sigma[0] == 0 and sigma[-1] == 0
    np.testing.assert_allclose(values, reference(t), atol=1e-10 * scale)


@pytest.mark.parametrize("grid,n,reduction", [c for c in CASES if c[1] >= 4])
def test_fmm_spline_is_its_definition(lib, grid, n, reduction):
    x, y, t = knots(grid, n, 100 + n)
    sigma, values = spline(lib, grid, x, y, t, FMM, reduction)
    M, reference = fmm_oracle(x, y)
    scale = np.abs(y).max()
    np.testing.assert_allclose(sigma, M / 6, atol=1e-10 * scale)
    np.testing.assert_allclose(values, reference(t), atol=1e-9 * scale)


@pytest.mark.parametrize("grid", [UNIFORM, GENERAL])
def test_fmm_reproduces_a_cubic_and_natural_does_not(lib, grid):
    x, _, t = knots(grid, 9, 7)
    cubic = np.poly1d([0.3, -1.0, 2.0, 0.5])
    _, fmm = spline(lib, grid, x, cubic(x), t, FMM, RATIO)
    np.testing.assert_allclose(fmm, cubic(t), rtol=1e-10, atol=1e-9)
    _, natural = spline(lib, grid, x, cubic(x), t, NATURAL, RATIO)
    assert np.abs(natural - cubic(t)).max() > 1e-3


@pytest.mark.parametrize("grid", [UNIFORM, GENERAL])
def test_few_points(lib, grid):
    x, y, t = knots(grid, 3, 11)
    # Three points: FMM gives the parabola through them, natural SciPy's spline.
    sigma, values = spline(lib, grid, x, y, t, FMM, RATIO)
    np.testing.assert_allclose(values, np.polyval(np.polyfit(x, y, 2), t), atol=1e-10)
    assert sigma[0] == pytest.approx(sigma[1]) and sigma[1] == pytest.approx(sigma[2])
    # Two points: both ends give the straight line, extended on both sides.
    for ends in (NATURAL, FMM):
        sigma, values = spline(lib, grid, x[:2], y[:2], t, ends, RATIO)
        np.testing.assert_array_equal(sigma, [0.0, 0.0])
        np.testing.assert_allclose(values, y[0] + (t - x[0]) * (y[1] - y[0]) / (x[1] - x[0]), atol=1e-12)


def ratio_recursion(x, y):
    """The natural spline's elimination by ratios, step by step in doubles:
    r = h[i] / d[i]; z[i+1] = (slope jump) - z[i] r; d[i+1] = 2 (x[i+2] - x[i]) - h[i] r."""
    n = len(x)
    z, d = [0.0] * n, [0.0] * n
    h = [x[i + 1] - x[i] for i in range(n - 1)]
    s = [(y[i + 1] - y[i]) / h[i] for i in range(n - 1)]
    z[1] = s[1] - s[0]
    d[1] = 2.0 * (x[2] - x[0])
    for i in range(1, n - 2):
        r = h[i] / d[i]
        z[i + 1] = s[i + 1] - s[i] - z[i] * r
        d[i + 1] = 2.0 * (x[i + 2] - x[i]) - h[i] * r
    for i in range(n - 2, 0, -1):
        z[i] = (z[i] - h[i] * z[i + 1]) / d[i]
    return z


def quotient_recursion(y):
    """The unit-grid natural spline's elimination by quotients: diagonal 4,
    then 4 - 1 / previous; right-hand side less the previous one over the
    previous diagonal."""
    n = len(y)
    c, d = [0.0] * n, [0.0] * n
    d[1] = 4.0
    c[1] = (y[2] - y[1]) - (y[1] - y[0])
    for k in range(2, n - 1):
        d[k] = 4.0 - 1.0 / d[k - 1]
        c[k] = (y[k + 1] - y[k]) - (y[k] - y[k - 1]) - c[k - 1] / d[k - 1]
    for k in range(n - 2, 0, -1):
        c[k] = (c[k] - c[k + 1]) / d[k]
    return c


@pytest.mark.parametrize("n", [3, 4, 50, 3000])
def test_each_reduction_is_its_recursion_to_the_bit(lib, n):
    x, y, t = knots(GENERAL, n, 500 + n)
    sigma, _ = spline(lib, GENERAL, x, y, t[:1], NATURAL, RATIO)
    np.testing.assert_array_equal(sigma, ratio_recursion(list(x), list(y)))
    sigma, _ = spline(lib, UNIFORM, x, y, t[:1], NATURAL, QUOTIENT)
    np.testing.assert_array_equal(sigma, quotient_recursion(list(y)))
