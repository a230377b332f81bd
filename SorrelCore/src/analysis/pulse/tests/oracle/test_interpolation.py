"""The pulse train's spline interpolations against SciPy's natural cubic spline."""
import numpy
import pytest
from scipy.interpolate import CubicSpline

INVALID_INPUT = 8005


def natural(values, positions):
    """SciPy's natural cubic spline through values at 0 .. n-1, extended past the ends by the end pieces."""
    spline = CubicSpline(numpy.arange(len(values)), values, bc_type="natural", extrapolate=True)
    return spline(positions)


def signal(n, seed):
    rng = numpy.random.default_rng(seed)
    t = numpy.arange(n)
    return numpy.cos(0.37 * t) + 0.5 * numpy.sin(0.11 * t) + 0.1 * rng.standard_normal(n)


@pytest.mark.parametrize("n, factor", [(2, 3), (7, 2), (50, 4), (301, 6)])
def test_uniform_real(pulse, n, factor):
    x = signal(n, n).astype(numpy.float32).astype(float)  # the values the train works on
    code, out = pulse.interpolate(x, factor)
    assert code == 0
    expected = natural(x, numpy.arange(n * factor) / factor)
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=1e-5)


@pytest.mark.parametrize("n, factor", [(16, 1), (40, 3), (257, 5)])
def test_uniform_complex_interpolates_the_parts_apart(pulse, n, factor):
    z = signal(n, 1) + 1j * signal(n, 2)
    code, out = pulse.interpolate(z, factor)
    assert code == 0
    positions = numpy.arange(n * factor) / factor
    numpy.testing.assert_allclose(out.real, natural(z.real, positions), rtol=0, atol=1e-5)
    numpy.testing.assert_allclose(out.imag, natural(z.imag, positions), rtol=0, atol=1e-5)


def test_too_short_or_bad_factor_is_refused(pulse):
    assert pulse.interpolate(numpy.array([1.0]), 2)[0] == INVALID_INPUT
    assert pulse.interpolate(numpy.array([1.0, 2.0, 3.0]), 0)[0] == INVALID_INPUT


def test_pulse_regions(pulse):
    # Pulses at 60 and 110 (40 apart: one region 35 .. 145) and at 400
    # (a region 375 .. 435); the rest of the samples repeated.
    n, factor = 600, 3
    z = signal(n, 3) + 1j * signal(n, 4)
    pulses = [(60, 70, 110), (110, 120, 400), (400, 410, 500)]
    code, out = pulse.interpolate_regions(z, factor, pulses)
    assert code == 0
    expected = numpy.repeat(z, factor)
    for first, end in ((35, 146), (375, 436)):
        region = z[first:end]
        positions = numpy.arange(len(region) * factor) / factor
        expected[first * factor:end * factor] = natural(region.real, positions) + 1j * natural(region.imag,
                                                                                                   positions)
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=1e-5)


def test_pulse_regions_near_the_ends_stay_inside(pulse):
    n, factor = 100, 2
    z = signal(n, 5) + 0j
    pulses = [(10, 20, 85), (85, 95, 99)]
    code, out = pulse.interpolate_regions(z, factor, pulses)
    assert code == 0
    expected = numpy.repeat(z, factor)
    positions = numpy.arange(46 * factor) / factor
    expected[:46 * factor] = natural(z[:46].real, positions)
    positions = numpy.arange(40 * factor) / factor
    expected[60 * factor:] = natural(z[60:].real, positions)
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=1e-5)
