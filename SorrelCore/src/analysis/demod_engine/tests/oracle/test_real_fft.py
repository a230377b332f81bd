import numpy
import pytest


@pytest.mark.parametrize("n", [4, 64, 1024, 131072])
def test_real_fft_is_rfft_divided_by_n(oracle, n):
    x = numpy.random.default_rng(n).normal(size=n)
    status, spectrum = oracle.real_fft(x)
    assert status == 0
    numpy.testing.assert_allclose(spectrum, numpy.fft.rfft(x) / n, atol=1e-12)


@pytest.mark.parametrize("n", [2, 100, 262144])
def test_real_fft_refuses_other_lengths_and_writes_nothing(oracle, n):
    status, spectrum = oracle.real_fft(numpy.ones(n))
    assert status == -1
    numpy.testing.assert_array_equal(spectrum, 0)
