import numpy
import pytest


def _response_table(n):
    """A smooth measured response in FFT bin order: a tilt in dB and a phase ripple."""
    f = numpy.fft.fftfreq(n)
    magnitude_db = 3.0 * numpy.cos(2 * numpy.pi * f) + 1.5 * f
    phase_degrees = 20.0 * numpy.sin(2 * numpy.pi * f)
    return magnitude_db, phase_degrees


def _correction_taps(magnitude_db, phase_degrees):
    """The correction as a circular impulse response: the table's inverse response."""
    h = numpy.fft.ifft(10 ** (-magnitude_db / 20) * numpy.exp(-1j * numpy.deg2rad(phase_degrees)))
    return h


def _filter_circular_taps(z, h):
    """Linear filtering of z by the circular taps h (centred on 0)."""
    n = len(h)
    taps = numpy.concatenate([h[n // 2:], h[:n // 2]])  # index k stands for delay k - n/2
    full = numpy.convolve(z, taps)
    return full[n // 2:n // 2 + len(z)]


@pytest.mark.parametrize("n", [64, 128, 512])
def test_a_known_response_is_removed_like_numpy_filtering_by_its_inverse(oracle, n):
    magnitude_db, phase_degrees = _response_table(n)
    assert oracle.build_correction(magnitude_db, phase_degrees) == 0
    random = numpy.random.default_rng(n)
    z = random.normal(size=3000) + 1j * random.normal(size=3000)
    corrected, _ = oracle.correct(z, 5, 0)
    want = _filter_circular_taps(z, _correction_taps(magnitude_db, phase_degrees))
    numpy.testing.assert_allclose(corrected, want, atol=1e-9)


def test_in_place_on_1200_samples_matches_the_whole_block(oracle):
    magnitude_db, phase_degrees = _response_table(64)
    assert oracle.build_correction(magnitude_db, phase_degrees) == 0
    z = numpy.exp(1j * 0.002 * numpy.arange(1200) ** 2)
    corrected, _ = oracle.correct(z, 5, 0)
    want = _filter_circular_taps(z, _correction_taps(magnitude_db, phase_degrees))
    numpy.testing.assert_allclose(corrected, want, atol=1e-9)


@pytest.mark.parametrize("factor", [2, 4])
def test_interpolation_gives_the_tone_at_fractional_positions(oracle, factor):
    n = 3000
    p = numpy.arange(n)
    # A tone made of whole cycles per 2048-point frame keeps the interpolation free of leakage.
    w = 2 * numpy.pi * 37 / 2048
    z = numpy.exp(1j * w * p)
    _, out = oracle.correct(z, 0, factor)
    positions = (numpy.arange(factor * n) / factor)
    want = numpy.exp(1j * w * positions)
    inner = slice(factor * 600, factor * (n - 600))
    error = numpy.abs(out[inner] - want[inner]).max()
    assert error < 0.02, error
    numpy.testing.assert_allclose(out[::factor], z, atol=1e-9)
