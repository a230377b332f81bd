import numpy
import pytest
from scipy.interpolate import CubicSpline, PchipInterpolator, interp1d

X = numpy.array([1, 3, 5, 9, 14, 15], dtype=float)
Y = numpy.array([0, 1, -1, 4, 10, 0], dtype=float)
XI = 0.9 + 0.1 * numpy.arange(143)
# Tolerances: single precision works on rounded tables.
TOL = {False: 1e-9, True: 2e-5}


def nearest_rule(x, y, q):
    """Borders half-way between points; on an inner border the upper
    neighbour, on the last border the lower one."""
    b = (x[:-1] + x[1:]) * 0.5
    out = numpy.empty(len(q))
    for i, v in enumerate(q):
        if v < b[0]:
            out[i] = y[0]
        elif v > b[-1]:
            out[i] = y[-1]
        elif v == b[-1]:
            out[i] = y[-2]
        else:
            out[i] = y[numpy.nonzero(b <= v)[0][-1] + 1]
    return out


@pytest.mark.parametrize("single", [False, True])
def test_linear_matches_interp1d_with_extrapolation(interp, single):
    got = interp.interpolate(interp.LINEAR, X, Y, XI, single)
    want = interp1d(X, Y, fill_value="extrapolate")(XI)
    assert numpy.allclose(got, want, rtol=0, atol=10 * TOL[single])
    assert numpy.allclose(got[[0, 1, 11, 50, 142]], [-0.05, 0, 0.5, 0.125, -1], atol=1e-5)


@pytest.mark.parametrize("single", [False, True])
def test_nearest_matches_the_border_rule(interp, single):
    # The query points include the borders 2, 4, 7 and 14.5 exactly (in
    # double precision; the single-precision queries are the rounded ones).
    q = numpy.concatenate([XI, [2.0, 4.0, 7.0, 11.5, 14.5]])
    q = q.astype(numpy.float32).astype(float) if single else q
    got = interp.interpolate(interp.NEAREST, X, Y, q, single)
    assert numpy.array_equal(got, nearest_rule(X, Y, q))
    assert numpy.array_equal(got[-5:], [1, -1, 4, 10, 10])


@pytest.mark.parametrize("single", [False, True])
def test_natural_spline_matches_cubic_spline(interp, single):
    got = interp.interpolate(interp.SPLINE, X, Y, XI, single)
    want = CubicSpline(X, Y, bc_type="natural", extrapolate=True)(XI)
    assert numpy.allclose(got, want, rtol=0, atol=50 * TOL[single])
    assert numpy.allclose(got[[0, 1, 11, 50, 142]], [-0.094367, 0, 0.833590, -1.437648, -1.102918], atol=1e-5)


@pytest.mark.parametrize("single", [False, True])
def test_clamped_spline_matches_cubic_spline(interp, single):
    d0, dn = 0.7, -2.5
    got = interp.interpolate(interp.SPLINE, X, Y, XI, single, start=d0, end=dn)
    want = CubicSpline(X, Y, bc_type=((1, d0), (1, dn)), extrapolate=True)(XI)
    assert numpy.allclose(got, want, rtol=0, atol=50 * TOL[single])


@pytest.mark.parametrize("single", [False, True])
@pytest.mark.parametrize("seed", range(6))
def test_pchip_matches_scipy_on_random_tables(interp, single, seed):
    rng = numpy.random.default_rng(seed)
    n = int(rng.integers(2, 30))
    x = numpy.cumsum(rng.uniform(0.1, 2.0, n))
    y = numpy.cumsum(rng.uniform(0, 1, n)) if seed % 2 == 0 else rng.normal(size=n)
    if single:
        x, y = x.astype(numpy.float32).astype(float), y.astype(numpy.float32).astype(float)
    span = x[-1] - x[0]
    xi = rng.uniform(x[0] - 0.3 * span, x[-1] + 0.3 * span, 200)  # random order, outside points included
    xi = numpy.concatenate([xi, x])  # the nodes themselves
    if single:
        xi = xi.astype(numpy.float32).astype(float)
    got = interp.interpolate(interp.PCHIP, x, y, xi, single)
    want = PchipInterpolator(x, y, extrapolate=True)(xi)
    scale = max(1.0, numpy.max(numpy.abs(want)))
    assert numpy.allclose(got, want, rtol=0, atol=(1e-5 if single else 1e-10) * scale)
