import threading

import numpy as np
import pytest

SIZES = [1, 2, 4, 8, 16, 32, 64, 256, 1024, 4096]


def random_complex(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n), rng.standard_normal(n)


def run_fft(qvmath, dptr, n, x, y):
    x = np.array(x, dtype=np.float64)
    y = np.array(y, dtype=np.float64)
    rc = qvmath.fft(n, dptr(x), dptr(y))
    return rc, x, y


@pytest.mark.parametrize("n", SIZES)
def test_forward_is_numpy_fft_scaled_by_one_over_n(qvmath, dptr, n):
    x, y = random_complex(n, n)
    rc, gx, gy = run_fft(qvmath, dptr, n, x, y)
    expected = np.fft.fft(x + 1j * y) / n
    assert rc == 0
    np.testing.assert_allclose(gx + 1j * gy, expected, rtol=0, atol=1e-12)


@pytest.mark.parametrize("n", SIZES)
def test_inverse_is_unscaled_numpy_ifft(qvmath, dptr, n):
    x, y = random_complex(n, 1000 + n)
    rc, gx, gy = run_fft(qvmath, dptr, -n, x, y)
    expected = np.fft.ifft(x + 1j * y) * n
    assert rc == 0
    np.testing.assert_allclose(gx + 1j * gy, expected, rtol=0, atol=1e-10)


def test_impulse_and_back(qvmath, dptr):
    x = np.zeros(8)
    x[0] = 1.0
    y = np.zeros(8)
    assert qvmath.fft(8, dptr(x), dptr(y)) == 0
    np.testing.assert_array_equal(x, np.full(8, 0.125))
    np.testing.assert_array_equal(y, np.zeros(8))
    assert qvmath.fft(-8, dptr(x), dptr(y)) == 0
    np.testing.assert_allclose(x, np.eye(8)[0], atol=1e-15)


def test_two_points(qvmath, dptr):
    rc, x, y = run_fft(qvmath, dptr, 2, [3.0, 5.0], [1.0, -1.0])
    assert rc == 0
    assert list(x) == [4.0, -1.0] and list(y) == [0.0, 1.0]


@pytest.mark.parametrize("n", [3, 6, 12, -12, 1000, -2147483648])
def test_length_not_a_power_of_two_is_refused_untouched(qvmath, dptr, n):
    x, y = random_complex(16, 7)
    x0, y0 = x.copy(), y.copy()
    assert qvmath.fft(n, dptr(x), dptr(y)) == 1
    np.testing.assert_array_equal(x, x0)
    np.testing.assert_array_equal(y, y0)


def test_zero_length_returns_zero_and_touches_nothing(qvmath, dptr):
    x, y = np.ones(4), np.ones(4)
    assert qvmath.fft(0, dptr(x), dptr(y)) == 0
    np.testing.assert_array_equal(x, np.ones(4))
    # The next transform rebuilds its tables and is still right.
    rc, gx, gy = run_fft(qvmath, dptr, 4, [1.0, 2.0, 3.0, 4.0], [0.0] * 4)
    np.testing.assert_allclose(gx + 1j * gy, np.fft.fft([1.0, 2.0, 3.0, 4.0]) / 4, atol=1e-15)


def test_threads_with_two_sizes_get_right_results(qvmath, dptr):
    # The cached tables change size all the time; no transform may see
    # another size's tables.
    failures = []

    def worker(n, seed):
        x, y = random_complex(n, seed)
        expected = np.fft.fft(x + 1j * y) / n
        for _ in range(200):
            rc, gx, gy = run_fft(qvmath, dptr, n, x, y)
            if rc != 0 or not np.allclose(gx + 1j * gy, expected, rtol=0, atol=1e-12):
                failures.append(n)
                return

    threads = [threading.Thread(target=worker, args=(n, i)) for i, n in enumerate([64, 128] * 3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
