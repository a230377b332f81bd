import numpy
import pytest
from scipy import signal


def smooth_magnitude(rng, n):
    """A positive magnitude from a few random cosines over the periodic grid."""
    w = 2 * numpy.pi * numpy.arange(n) / n
    log_mag = sum(rng.normal(0, 0.3) * numpy.cos(k * w) for k in range(1, 6))
    return numpy.exp(log_mag + rng.normal(0, 0.5))


@pytest.mark.parametrize("precision,tolerance", [(64, 1e-9), (32, 2e-5)])
@pytest.mark.parametrize("n", [64, 256, 1024])
def test_phase_and_log_magnitude_form_a_hilbert_pair(analysis, precision, tolerance, n):
    rng = numpy.random.default_rng(n)
    magnitude = smooth_magnitude(rng, n)
    phase = analysis.minimum_phase(magnitude, precision)
    # On the periodic grid the minimum phase is minus the Hilbert transform
    # of the log magnitude.
    expected = -numpy.imag(signal.hilbert(numpy.log(magnitude)))
    assert numpy.max(numpy.abs(phase - expected)) < tolerance


def test_the_impulse_response_is_causal(analysis):
    n = 512
    rng = numpy.random.default_rng(3)
    magnitude = smooth_magnitude(rng, n)
    phase = analysis.minimum_phase(magnitude)
    h = numpy.fft.ifft(magnitude * numpy.exp(1j * phase))
    assert numpy.max(numpy.abs(h.imag)) < 1e-9
    energy = numpy.sum(numpy.abs(h) ** 2)
    # Nearly all energy in the first quarter; the second half (negative times) is empty.
    assert numpy.sum(numpy.abs(h[n // 2:]) ** 2) < 1e-12 * energy
    assert numpy.sum(numpy.abs(h[: n // 4]) ** 2) > (1 - 1e-10) * energy
    # A zero-phase version of the same magnitude is far from causal.
    h0 = numpy.fft.ifft(magnitude)
    assert numpy.sum(numpy.abs(h0[n // 2:]) ** 2) > 1e-3 * energy
