"""The windows against scipy.signal.windows, each normalised to add up to 1."""
import numpy
import pytest
import scipy.signal.windows as windows

RECT, BLACKMAN_HARRIS, FLAT_TOP, HANN, GAUSS, KAISER = range(6)


def flat_top(size):
    """The flat-top formula of the window classes (not SciPy's coefficients)."""
    a = [0.213283237831627, 0.414006058783449, 0.279055911943775, 0.0861666667911267, 0.00748812465002295]
    theta = 2 * numpy.pi * numpy.arange(size) / (size - 1)
    return sum((-1) ** i * a[i] * numpy.cos(i * theta) for i in range(5))


def reference(kind, size, parameter):
    if kind == RECT:
        w = numpy.ones(size)
    elif kind == BLACKMAN_HARRIS:
        w = windows.blackmanharris(size, sym=True)
    elif kind == FLAT_TOP:
        w = flat_top(size)
    elif kind == HANN:
        w = windows.hann(size, sym=True)
    elif kind == GAUSS:
        # e^(-2 alpha^2 (n / size)^2): a Gaussian of deviation size / (2 alpha)
        w = windows.gaussian(size, std=size / (2 * parameter), sym=True)
    else:
        w = windows.kaiser(size, beta=parameter, sym=True)
    return w / numpy.sum(w)


CASES = [(kind, size, parameter)
         for size in (11, 64, 1000, 1024)
         for kind, parameter in ((RECT, -1.0), (BLACKMAN_HARRIS, -1.0), (FLAT_TOP, -1.0), (HANN, -1.0),
                                 (GAUSS, 3.5), (GAUSS, 2.0), (KAISER, 16.71), (KAISER, 3.5), (KAISER, 14.6))]


@pytest.mark.parametrize("kind, size, parameter", CASES)
def test_coefficients_match_scipy(oracle, kind, size, parameter):
    got, enbw = oracle.window(kind, size, parameter)
    p = numpy.float32(parameter) if parameter >= 0 else 0.0
    want = reference(kind, size, float(p))
    assert numpy.max(numpy.abs(got - want)) <= 2e-6 * numpy.max(want)
    assert abs(numpy.sum(got) - 1.0) < 1e-5
    assert enbw == pytest.approx(size * numpy.sum(want ** 2), rel=1e-5)


def test_default_shapes_of_the_factory(oracle):
    got, _ = oracle.window(GAUSS, 256)
    assert numpy.max(numpy.abs(got - reference(GAUSS, 256, 3.5))) < 1e-8
    got, _ = oracle.window(KAISER, 256)
    assert numpy.max(numpy.abs(got - reference(KAISER, 256, float(numpy.float32(16.71))))) < 1e-7
