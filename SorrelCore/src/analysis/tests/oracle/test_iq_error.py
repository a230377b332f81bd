import numpy
import pytest


def reference(rng, n):
    symbols = numpy.array([1 + 1j, 1 - 1j, -1 + 1j, -1 - 1j]) / numpy.sqrt(2)
    return symbols[rng.integers(0, 4, n)] + 0.05 * (rng.normal(size=n) + 1j * rng.normal(size=n))


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_fit_matches_least_squares(analysis, seed):
    rng = numpy.random.default_rng(seed)
    n = 4000
    y = reference(rng, n).astype(numpy.complex64).astype(complex)
    a = numpy.eye(2) + rng.normal(0, 0.15, (2, 2))
    xr = a @ numpy.vstack([y.real, y.imag]) + rng.normal(0, 0.02, (2, n))
    x = (xr[0] + 1j * xr[1]).astype(numpy.complex64).astype(complex)

    ref = numpy.column_stack([y.real, y.imag])
    fit_i = numpy.linalg.lstsq(ref, x.real, rcond=None)[0]  # a11, a12
    fit_q = numpy.linalg.lstsq(ref, x.imag, rcond=None)[0]  # a21, a22
    (a11, a12), (a21, a22) = fit_i, fit_q
    expected_gain = 10 * numpy.log10((a22 ** 2 + a12 ** 2) / (a21 ** 2 + a11 ** 2))
    expected_quadrature = numpy.degrees(numpy.arctan(a12 / a22) + numpy.arctan(a21 / a11))

    gain, quadrature, corrected = analysis.iq_error(x, y, correct=True)
    assert gain == pytest.approx(expected_gain, abs=1e-5)
    assert quadrature == pytest.approx(expected_quadrature, abs=1e-4)
    # The correction applies the inverse of the fitted matrix to the measurement.
    inverse = numpy.linalg.inv(numpy.array([[a11, a12], [a21, a22]]))
    expected = inverse @ numpy.vstack([x.real, x.imag])
    assert numpy.max(numpy.abs(corrected - (expected[0] + 1j * expected[1]))) < 1e-5


def test_without_correct_the_measurement_is_kept(analysis):
    rng = numpy.random.default_rng(9)
    y = reference(rng, 100)
    x = (1.1 * y.real + 1j * 0.9 * y.imag).astype(numpy.complex64).astype(complex)
    _, _, kept = analysis.iq_error(x, y, correct=False)
    assert numpy.array_equal(kept, x)
