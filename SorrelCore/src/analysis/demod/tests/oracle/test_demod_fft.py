import numpy
import pytest


def _signal(n, seed=3):
    random = numpy.random.default_rng(seed)
    return random.normal(size=n) + 1j * random.normal(size=n)


@pytest.mark.parametrize("kind, sizes", [(0, [64, 256, 2048, 8192]), (1, [64, 1024, 8192]),
                                         (2, [2, 8, 512, 65536]), (3, [2048, 16384, 65536])])
def test_forward_is_numpy_fft_divided_by_n_and_inverse_is_unscaled(oracle, kind, sizes):
    for n in sizes:
        z = _signal(n)
        status, forward = oracle.fft(kind, n, z)
        assert status == 0
        numpy.testing.assert_allclose(forward, numpy.fft.fft(z) / n, atol=1e-12 * numpy.sqrt(n))
        status, inverse = oracle.fft(kind, -n, z)
        assert status == 0
        numpy.testing.assert_allclose(inverse, numpy.fft.ifft(z) * n, atol=1e-9 * n)


def test_size_100_is_refused_and_the_data_left(oracle):
    z = _signal(100)
    status, out = oracle.fft(0, 100, z)
    assert status == -1
    numpy.testing.assert_array_equal(out, z)


@pytest.mark.parametrize("n", [4, 64, 1000 * 0 + 1024, 131072])
def test_real_fft_is_rfft_divided_by_n(oracle, n):
    x = numpy.random.default_rng(n).normal(size=n)
    status, spectrum = oracle.real_fft(x)
    assert status == 0
    numpy.testing.assert_allclose(spectrum, numpy.fft.rfft(x) / n, atol=1e-12)
