"""qvMathPy as the scripts see it: fft against numpy.fft, maketable/spline
against SciPy's natural cubic spline, the array checks in their order, the
tick conversion, the probes, and qvMath looked for beside the module only."""

import os
import shutil
import subprocess
import sys

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

import qvMathPy


def test_method_table_and_texts():
    names = [n for n in qvMathPy.__dict__ if not n.startswith("_") and n != "error"]
    assert names == ["fft", "maketable", "spline", "TickToSecond", "Test8087Int", "Test8087Float"]
    assert qvMathPy.fft.__doc__ == "function fft(n: Integer; x, y: Pointer): Integer;"
    assert qvMathPy.TickToSecond.__doc__ == (
        "procedure TickToSecond(period: Double; tick1, tick2: LongInt; var second_p: Double);")


@pytest.mark.parametrize("n", [1, 2, 8, 1024])
def test_fft_forward_is_numpy_fft_over_n_and_negative_n_inverts(n):
    rng = np.random.default_rng(n)
    signal = rng.standard_normal(n) + 1j * rng.standard_normal(n)
    x, y = signal.real.copy(), signal.imag.copy()
    assert qvMathPy.fft(n, x, y) == 0
    expected = np.fft.fft(signal) / n
    np.testing.assert_allclose(x + 1j * y, expected, atol=1e-12)
    assert qvMathPy.fft(-n, x, y) == 0
    np.testing.assert_allclose(x + 1j * y, np.fft.ifft(expected) * n, atol=1e-12)


def test_fft_of_a_length_not_a_power_of_two_leaves_the_arrays():
    x, y = np.arange(6.0), np.zeros(6)
    assert qvMathPy.fft(6, x, y) == 1
    np.testing.assert_array_equal(x, np.arange(6.0))


def long_array(n):
    return np.zeros(n, np.int32)


@pytest.mark.parametrize("n,x,y,message", [
    (1024, np.zeros(1024), np.zeros(1023), "length of Data must be n or more"),
    (1024, np.zeros(1023), np.zeros(1024), "length of Data must be n or more"),
    (-1024, np.zeros(1024), np.zeros(1023), "length of Data must be n or more"),
    (4, np.zeros(8)[::-1], np.zeros(4), "array must be contiguous"),
    (4, np.zeros(4), np.zeros(8)[::2], "array must be contiguous"),
    (4, long_array(4), np.zeros(4), "array must be one-dimensional and of type DOUBLE"),
    (4, np.zeros(4), np.zeros((2, 2)), "array must be one-dimensional and of type DOUBLE"),
])
def test_fft_array_checks(n, x, y, message):
    before = x.copy()
    with pytest.raises(ValueError, match="^" + message + "$"):
        qvMathPy.fft(n, x, y)
    np.testing.assert_array_equal(x, before)


def test_fft_refuses_a_non_array():
    with pytest.raises(TypeError):
        qvMathPy.fft(2, [0.0, 1.0], np.zeros(2))


def test_maketable_and_spline_follow_scipys_natural_spline():
    x = np.array([0.0, 0.5, 1.25, 2.0, 3.5, 4.0])
    y = np.sin(x) + x
    z = np.zeros(len(x))
    qvMathPy.maketable(x, y, z)
    reference = CubicSpline(x, y, bc_type="natural")
    np.testing.assert_allclose(z, reference(x, 2) / 6, atol=1e-12)
    for t in (0.0, 0.3, 1.25, 2.7, 4.0):
        assert qvMathPy.spline(t, x, y, z) == pytest.approx(float(reference(t)), abs=1e-12)
    # Plain lists for every argument of spline.
    assert qvMathPy.spline(2.7, list(x), list(y), list(z)) == pytest.approx(float(reference(2.7)), abs=1e-12)


def test_maketable_takes_lists_for_x_and_y_and_checks_lengths():
    z = np.zeros(3)
    qvMathPy.maketable([0, 1, 2], [0, 1, 4], z)
    np.testing.assert_allclose(z, CubicSpline([0, 1, 2], [0, 1, 4], bc_type="natural")([0, 1, 2], 2) / 6)
    with pytest.raises(ValueError, match="^length of array must be same$"):
        qvMathPy.maketable([0, 1, 2], [0, 1, 4], np.zeros(4))
    with pytest.raises(ValueError, match="^array must be contiguous$"):
        qvMathPy.maketable([0, 1, 2], [0, 1, 4], np.zeros(6)[::2])
    with pytest.raises(ValueError, match="^array must be one-dimensional and of type DOUBLE$"):
        qvMathPy.maketable([0, 1, 2], [0, 1, 4], np.zeros(3, np.float32))


def test_spline_checks_lengths_and_refuses_a_table_of_another_length():
    x, y = [0.0, 1.0, 2.0], [0.0, 1.0, 4.0]
    z = np.zeros(3)
    qvMathPy.maketable(x, y, z)
    with pytest.raises(ValueError, match="^length of array must be same$"):
        qvMathPy.spline(0.5, x, y[:2], z)
    with pytest.raises(ValueError, match="^length of array must be same$"):
        qvMathPy.spline(0.5, x, y, list(z) + [0.0])
    with pytest.raises(ValueError):
        qvMathPy.spline(0.5, x, y, [[0.0, 1.0, 2.0]])
    # The last table was made for 3 points: qvMath leaves a 4-point result unset.
    with pytest.raises(ValueError, match="^no spline table of this length$"):
        qvMathPy.spline(0.5, [0, 1, 2, 3], [0, 1, 4, 9], [0, 0, 0, 0])


def test_tick_to_second_takes_32_bit_ticks():
    assert qvMathPy.TickToSecond(0.001, 100, 350) == pytest.approx(-0.25)
    # Across the wrap, and a negative tick standing for its 32-bit pattern.
    assert qvMathPy.TickToSecond(0.5, 0xFFFFFFFF, 1) == pytest.approx(-1.0)
    assert qvMathPy.TickToSecond(0.5, -1, 1) == pytest.approx(-1.0)
    with pytest.raises((OverflowError, ValueError)):
        qvMathPy.TickToSecond(0.5, 1 << 32, 1)


def test_probes_give_the_librarys_results():
    assert qvMathPy.Test8087Int(7, 2) == 3
    assert qvMathPy.Test8087Int(7, 0) == 123
    assert qvMathPy.Test8087Float(7.0, 2.0) == 3.5


def test_import_fails_without_qvmath_beside_the_module(tmp_path):
    shutil.copy(qvMathPy.__file__, tmp_path)
    staged = os.path.dirname(qvMathPy.__file__)
    env = dict(os.environ, PYTHONPATH=str(tmp_path), LD_LIBRARY_PATH=staged)
    code = ("import qvMathPy\n")
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode != 0
    assert "ImportError: can't initialize module qvMathPy" in done.stderr
    # With qvMath beside it the same copy imports.
    shutil.copy(os.path.join(staged, "qvMath.so"), tmp_path)
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
