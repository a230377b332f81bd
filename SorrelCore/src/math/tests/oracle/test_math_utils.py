import numpy
import pytest
import scipy.linalg.lapack
import scipy.special

from conftest import REAL32, REAL64

rng = numpy.random.default_rng(123)
X = rng.uniform(-4, 4, 301)
POSITIVE = rng.uniform(1e-3, 50, 301)
Y = rng.uniform(-4, 4, 301)

# operation: (NumPy reference, input, second input, parameter)
REFERENCES = {
    "cos": (numpy.cos, X, None, 0.0),
    "sin": (numpy.sin, X, None, 0.0),
    "atan": (numpy.arctan, X, None, 0.0),
    "atan2": (lambda a, b: numpy.arctan2(a, b), X, Y, 0.0),
    "log10": (numpy.log10, POSITIVE, None, 0.0),
    "ln": (numpy.log, POSITIVE, None, 0.0),
    "exp": (numpy.exp, X, None, 0.0),
    "erf": (scipy.special.erf, X, None, 0.0),
    "pow": (lambda a: numpy.power(a, float(numpy.float32(1.7))), POSITIVE, None, 1.7),  # the power is a float
    "pow10": (lambda a: numpy.power(10.0, a), X, None, 0.0),
    "sqr": (numpy.square, X, None, 0.0),
    "sqrt": (numpy.sqrt, POSITIVE, None, 0.0),
    "abs": (numpy.abs, X, None, 0.0),
    "floor": (numpy.floor, X * 3, None, 0.0),
    "ceil": (numpy.ceil, X * 3, None, 0.0),
    "diff": (numpy.diff, X, None, 0.0),
    "ave": (lambda a, b: (a + b) / 2, X, Y, 0.0),
    "flip": (numpy.flip, X, None, 0.0),
    "sinc": (lambda a: sinc_with_series(a, 1e-6), X, None, 1e-6),
}


def sinc_with_series(x, tol):
    """sin(x)/x, with the two-term series where its next term x^4/120 stays below tol."""
    t = (120 * float(numpy.float32(tol))) ** 0.25
    return numpy.where(numpy.abs(x) < t, 1 - x * x / 6, numpy.sinc(x / numpy.pi))


@pytest.mark.parametrize("kind,rtol", [(REAL32, 2e-6), (REAL64, 1e-13)])
@pytest.mark.parametrize("op", sorted(REFERENCES))
def test_vector_functions(oracle, op, kind, rtol):
    reference, a, b, p = REFERENCES[op]
    if kind == REAL32:
        # The single-precision vector holds the inputs rounded to float.
        a = a.astype(numpy.float32).astype(numpy.float64)
        b = None if b is None else b.astype(numpy.float32).astype(numpy.float64)
    expected = reference(a) if b is None else reference(a, b)
    numpy.testing.assert_allclose(oracle.real_math(op, kind, a, b, p), expected, rtol=rtol, atol=rtol)


@pytest.mark.parametrize("op,reference", [("log10_inplace", numpy.log10), ("ln_inplace", numpy.log)])
def test_in_place_logarithms_guard_zero(oracle, op, reference):
    values = numpy.array([0.0, 1e-3, 100.0, 12345.0])
    eps = float(numpy.float32(1e-40))
    expected = reference(values + eps)
    numpy.testing.assert_allclose(oracle.real_math(op, REAL64, values), expected, rtol=1e-15)
    assert oracle.real_math(op.split("_")[0], REAL64, values)[0] == -numpy.inf


def test_complex_functions(oracle):
    z = rng.standard_normal(50) + 1j * rng.standard_normal(50)
    numpy.testing.assert_allclose(oracle.complex_math("sqrt", z), numpy.sqrt(z), rtol=1e-14)
    numpy.testing.assert_allclose(oracle.complex_math("sqr", z), z * z, rtol=1e-14)
    numpy.testing.assert_array_equal(oracle.complex_math("conjflip", z), numpy.conj(z[::-1]))
    numpy.testing.assert_array_equal(oracle.complex_math("flip", z), z[::-1])
    numpy.testing.assert_allclose(oracle.complex_math("abs", z).real, numpy.abs(z), rtol=1e-15)


def test_scalar_erf_approximation(oracle):
    xs = numpy.linspace(-4, 4, 801).astype(numpy.float32)
    ours = numpy.array([oracle.erf(float(x)) for x in xs])
    numpy.testing.assert_allclose(ours, scipy.special.erf(xs.astype(numpy.float64)), atol=2e-7, rtol=0)
    numpy.testing.assert_array_equal(ours[:400], -ours[:400:-1])


def well_conditioned(n, seed):
    r = numpy.random.default_rng(seed)
    return r.standard_normal((n, n)) + n * numpy.eye(n)


@pytest.mark.parametrize("n", [1, 2, 5, 17])
def test_inverse_matches_numpy_and_lapack(oracle, n):
    m = well_conditioned(n, n)
    code, inverse = oracle.matrix("inv", REAL64, m)
    assert code == 0
    numpy.testing.assert_allclose(inverse, numpy.linalg.inv(m), rtol=1e-12, atol=1e-14)
    m32 = m.astype(numpy.float32)
    lu, piv, info = scipy.linalg.lapack.sgetrf(m32)
    assert info == 0
    reference, info = scipy.linalg.lapack.sgetri(lu, piv)[:2]
    code, inverse32 = oracle.matrix("inv", REAL32, m32.astype(numpy.float64))
    assert code == 0
    numpy.testing.assert_allclose(inverse32, reference, rtol=1e-5, atol=1e-6)


@pytest.mark.parametrize("matrix", [
    [[1.0, 2.0], [2.0, 4.0]],
    [[1.0, 2.0, 3.0], [2.0, 4.0, 6.0], [1.0, 1.0, 1.0]],
    numpy.zeros((4, 4)),
])
@pytest.mark.parametrize("kind", [REAL32, REAL64])
def test_singular_matrices_raise_singular_matrix(oracle, matrix, kind):
    lu, piv, info = scipy.linalg.lapack.dgetrf(numpy.array(matrix))
    assert info > 0  # LAPACK finds an exact zero pivot as well
    assert oracle.matrix("inv", kind, numpy.array(matrix))[0] == 8004


def test_products_and_transpose(oracle):
    a = rng.standard_normal((4, 3))
    b = rng.standard_normal((3, 5))
    code, product = oracle.matrix("mul", REAL64, a, b)
    assert code == 0
    numpy.testing.assert_allclose(product, a @ b, rtol=1e-14)
    code, transposed = oracle.matrix("trns", REAL64, a)
    numpy.testing.assert_array_equal(transposed, a.T)
