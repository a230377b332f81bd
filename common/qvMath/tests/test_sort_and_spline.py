import ctypes
import os
import subprocess
import sys

import numpy as np
import pytest
from scipy.interpolate import CubicSpline
from tavik_testlib import staged_library_path


def sort_cases():
    rng = np.random.default_rng(3)
    yield "empty", np.array([])
    yield "one", np.array([2.5])
    yield "eleven", rng.standard_normal(11)  # insertion sort only
    yield "twelve", rng.standard_normal(12)  # one partition step
    yield "random", rng.standard_normal(5000)
    yield "duplicates", rng.integers(0, 4, 3000).astype(np.float64)
    yield "sorted", np.arange(2000.0)
    yield "reversed", np.arange(2000.0)[::-1].copy()
    yield "organ pipe", np.concatenate([np.arange(1000.0), np.arange(1000.0)[::-1]])
    yield "with infinities", np.array([np.inf, -1.0, -np.inf, 0.0, -0.0] * 7)


@pytest.mark.parametrize("name,data", list(sort_cases()))
def test_quicksort_matches_numpy_sort(qvmath, dptr, name, data):
    a = data.copy()
    qvmath.quicksort(len(a), dptr(a))
    np.testing.assert_array_equal(a, np.sort(data))


def test_quicksort_ignores_nonpositive_counts(qvmath, dptr):
    a = np.array([3.0, 1.0, 2.0])
    qvmath.quicksort(-3, dptr(a))
    np.testing.assert_array_equal(a, [3.0, 1.0, 2.0])


# Sorts a float64 file in place through the library in a child process, so a
# sort that went quadratic is stopped by the time-out instead of hanging.
SORT_FILE = """
import ctypes, sys
import numpy as np
lib = ctypes.CDLL(sys.argv[1])
a = np.fromfile(sys.argv[2], dtype=np.float64)
lib.quicksort.argtypes = [ctypes.c_int32, ctypes.POINTER(ctypes.c_double)]
lib.quicksort(len(a), a.ctypes.data_as(ctypes.POINTER(ctypes.c_double)))
a.tofile(sys.argv[2])
"""


def test_quicksort_of_one_peak_trace_finishes_and_matches_numpy_sort(tmp_path):
    # A trace with one peak in the middle: the middle pivot is near the largest
    # value of each range, so unbounded partitioning goes quadratic (about 10 s
    # here, against some 50 ms for the bounded sort).
    n = 200_000
    x = np.arange(n)
    data = np.exp(-(((x - n / 2) / (n / 8)) ** 2))
    path = tmp_path / "trace.bin"
    data.tofile(path)
    # Under the sanitizers (their run-time preloaded) starting the interpreter
    # and NumPy alone takes seconds; the bound grows with it.
    bound = 60 if "libasan" in os.environ.get("LD_PRELOAD", "") else 5
    subprocess.run([sys.executable, "-c", SORT_FILE, staged_library_path("qvMath.so"), str(path)],
                   check=True, timeout=bound)
    np.testing.assert_array_equal(np.fromfile(path, dtype=np.float64), np.sort(data))


def make_table(qvmath, dptr, x, y):
    z = np.full(len(x), 99.0)
    qvmath.maketable(len(x), dptr(x), dptr(y), dptr(z))
    return z


def evaluate(qvmath, dptr, n, t, x, y, z, start=-777.0):
    ret = ctypes.c_double(start)
    qvmath.spline(n, t, ctypes.byref(ret), dptr(x), dptr(y), dptr(z))
    return ret.value


def spline_points(n, seed):
    rng = np.random.default_rng(seed)
    x = np.cumsum(rng.uniform(0.1, 2.0, n))
    return x, rng.standard_normal(n)


@pytest.mark.parametrize("n", [3, 4, 7, 50])
def test_spline_matches_scipy_natural_spline(qvmath, dptr, n):
    x, y = spline_points(n, n)
    z = make_table(qvmath, dptr, x, y)
    reference = CubicSpline(x, y, bc_type="natural")
    np.testing.assert_allclose(z, reference(x, 2) / 6.0, rtol=1e-10, atol=1e-12)
    # Inside, at the nodes and beyond both ends (extrapolated with the end cubics).
    span = x[-1] - x[0]
    ts = np.concatenate([np.linspace(x[0] - 0.2 * span, x[-1] + 0.2 * span, 301), x])
    got = [evaluate(qvmath, dptr, n, t, x, y, z) for t in ts]
    np.testing.assert_allclose(got, reference(ts), rtol=1e-10, atol=1e-10)


def test_spline_at_a_node_returns_its_ordinate(qvmath, dptr):
    x, y = spline_points(9, 5)
    z = make_table(qvmath, dptr, x, y)
    for xi, yi in zip(x, y):
        assert evaluate(qvmath, dptr, 9, xi, x, y, z) == pytest.approx(yi, rel=1e-13, abs=1e-13)


def test_spline_needs_a_table_of_the_same_count(qvmath, dptr):
    x, y = spline_points(6, 1)
    z = make_table(qvmath, dptr, x, y)
    assert evaluate(qvmath, dptr, 5, x[2], x, y, z) == -777.0
    assert evaluate(qvmath, dptr, 0, x[2], x, y, z) == -777.0
    assert evaluate(qvmath, dptr, 6, x[2], x, y, z) == pytest.approx(y[2])


@pytest.mark.parametrize("n", [1, 2, -4])
def test_maketable_with_too_few_points_does_nothing(qvmath, dptr, n):
    x, y = spline_points(6, 2)
    z = make_table(qvmath, dptr, x, y)
    z_small = np.full(6, 99.0)
    qvmath.maketable(n, dptr(x), dptr(y), dptr(z_small))
    np.testing.assert_array_equal(z_small, np.full(6, 99.0))
    # The table of six points is still the prepared one.
    assert evaluate(qvmath, dptr, 6, x[3], x, y, z) == pytest.approx(y[3])


def test_maketable_with_zero_points_forgets_the_table(qvmath, dptr):
    x, y = spline_points(6, 3)
    z = make_table(qvmath, dptr, x, y)
    qvmath.maketable(0, dptr(x), dptr(y), dptr(z))
    assert evaluate(qvmath, dptr, 6, x[3], x, y, z) == -777.0
