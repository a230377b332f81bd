"""The polynomial least-squares fit: the held design matrix, the solver's
status and coefficients against SciPy's LAPACK dgels, and the argument
messages."""

import re

import numpy as np
import pytest
import scipy.linalg.lapack as lapack

import qvCalcUtilPy as cu

RNG = np.random.default_rng(129)


def reference(x, y, coef, lwork=None):
    """dgels on the same design matrix and work size: (INFO, coefficients)."""
    a = np.vander(x, coef + 1, increasing=True)
    lwork = len(x) * (coef + 1) if lwork is None else lwork
    try:
        _, solution, info = lapack.dgels(a, y, lwork=lwork)
    except ValueError as error:  # SciPy reports a negative INFO as an error
        return -int(re.search(r"parameter number (\d+)", str(error)).group(1)), None
    return info, solution[:coef + 1]


def fit(x, values, coef, data=None):
    data = len(x) if data is None else data
    fitted = np.full(len(x), -7.0)
    info = cu.fspmklDgels(data, coef, x, fitted, values)
    return info, fitted


@pytest.mark.parametrize("n,coef", [(10, 1), (25, 3), (200, 5), (4, 3), (2, 0), (1, 0)])
def test_fit_matches_dgels(n, coef):
    x = np.sort(RNG.uniform(-2, 2, n))
    y = np.polyval(RNG.normal(size=coef + 1), x) + RNG.normal(scale=0.1, size=n)
    assert cu.fspMakeMatrix(n, coef, x, y) == 0
    values = y.copy()
    info, fitted = fit(x, values, coef)
    expected_info, expected = reference(x, y.copy(), coef)
    assert info == expected_info
    if info == 0:
        np.testing.assert_allclose(values[:coef + 1], expected, rtol=1e-10, atol=1e-12)
        np.testing.assert_allclose(fitted, np.polyval(values[coef::-1], x), rtol=1e-10, atol=1e-12)
    else:
        assert np.all(fitted == -7.0)


def test_line_is_recovered_exactly():
    x = np.arange(8, dtype=np.float64)
    y = 2 + 3 * x
    cu.fspMakeMatrix(8, 1, x, y)
    values = y.copy()
    info, fitted = fit(x, values, 1)
    assert info == 0
    np.testing.assert_allclose(values[:2], [2.0, 3.0], rtol=1e-12)
    np.testing.assert_allclose(fitted, y, rtol=1e-12)


def test_more_columns_than_points_gives_lapacks_ldb_status():
    x = np.array([0.0, 1.0, 2.0])
    cu.fspMakeMatrix(3, 3, x, x)
    values = np.array([1.0, 2.0, 3.0])
    info, fitted = fit(x, values, 3)
    assert info == -8  # LDB = 3 < N = 4
    assert np.all(fitted == -7.0)
    np.testing.assert_array_equal(values, [1.0, 2.0, 3.0])


def test_the_second_matrix_is_used():
    x1, x2 = np.linspace(0, 1, 6), np.linspace(-3, 5, 6)
    cu.fspMakeMatrix(6, 2, x1, x1)
    cu.fspMakeMatrix(6, 2, x2, x2)
    y = 1 - x2 + 0.5 * x2**2
    values = y.copy()
    info, fitted = fit(x2, values, 2)
    assert info == 0
    np.testing.assert_allclose(values[:3], [1.0, -1.0, 0.5], rtol=1e-10, atol=1e-12)


def test_free_twice_and_fit_without_a_matrix():
    x = np.linspace(0, 1, 5)
    cu.fspMakeMatrix(5, 1, x, x)
    assert cu.fspFreeMatrix() == 0
    assert cu.fspFreeMatrix() == 0
    with pytest.raises(RuntimeError, match="^runtime error$"):
        fit(x, x.copy(), 1)


@pytest.mark.parametrize("data,coef", [(5, 2), (4, 1)])
def test_fit_with_other_dimensions_than_the_held_matrix(data, coef):
    x = np.linspace(0, 1, 5)
    cu.fspMakeMatrix(5, 1, x, x)
    values = np.ones(data)
    with pytest.raises(RuntimeError, match="^runtime error$"):
        cu.fspmklDgels(data, coef, x, np.zeros(5), values)


X = np.linspace(0, 1, 5)


@pytest.mark.parametrize("call,message", [
    (lambda: cu.fspMakeMatrix(5, 1, X.astype(np.float32), X), "x-axis : array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.fspMakeMatrix(5, 1, np.zeros(10)[::2], X), "x-axis : array must be contiguous"),
    (lambda: cu.fspMakeMatrix(4, 1, X, X), "x-axis : length of Data must be same"),
    (lambda: cu.fspMakeMatrix(5, 1, X, X.reshape(1, 5)), "y-axis : array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.fspMakeMatrix(5, 1, X, np.zeros(10)[::2]), "y-axis : array must be contiguous"),
    (lambda: cu.fspMakeMatrix(5, 1, X, X[:4]), "y-axis : length of Data must be same"),
    (lambda: cu.fspmklDgels(5, 1, X.astype(np.int32), X.copy(), X.copy()), "x axis : array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.fspmklDgels(5, 1, np.zeros(10)[::2], X.copy(), X.copy()), "x axis : array must be contiguous"),
    (lambda: cu.fspmklDgels(5, 1, X, np.zeros((5, 1)), X.copy()), "afitting : array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.fspmklDgels(5, 1, X, np.zeros(10)[::2], X.copy()), "afitting : array must be contiguous"),
    (lambda: cu.fspmklDgels(5, 1, X, np.zeros(4), X.copy()), "xais : length of Data must be same"),
    (lambda: cu.fspmklDgels(5, 1, X, X.copy(), X.astype(np.int32)), "coef : array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.fspmklDgels(5, 1, X, X.copy(), np.zeros(10)[::2]), "coef : array must be contiguous"),
    (lambda: cu.fspmklDgels(5, 1, X, X.copy(), np.zeros(4)), "coef : length of Data is short"),
    (lambda: cu.fspMakeMatrix(5, -1, X, X), "coef must be 0 or more"),
])
def test_argument_errors(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message

