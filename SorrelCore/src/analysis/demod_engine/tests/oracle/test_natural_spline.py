import numpy
import pytest
from scipy.interpolate import CubicSpline


@pytest.mark.parametrize("m", [3, 4, 17, 1001])
def test_coefficients_and_values_are_scipys_natural_cubic_spline(oracle, m):
    y = numpy.cumsum(numpy.random.default_rng(m).normal(size=m))
    x = numpy.linspace(0, m - 1, 5 * m)
    c, values = oracle.spline(y, x)
    reference = CubicSpline(numpy.arange(m), y, bc_type="natural")
    # SciPy's quadratic coefficient is half the second derivative; ours is a sixth of it.
    numpy.testing.assert_allclose(c[:-1], reference.c[1] / 3, atol=1e-12)
    assert c[0] == 0 and c[-1] == 0
    numpy.testing.assert_allclose(values, reference(x), atol=1e-10)


def test_fewer_than_three_points_interpolate_linearly(oracle):
    c, values = oracle.spline(numpy.array([1.0, 3.0]), numpy.array([0.0, 0.25, 1.0]))
    numpy.testing.assert_array_equal(c, [0.0, 0.0])
    numpy.testing.assert_allclose(values, [1.0, 1.5, 3.0])
