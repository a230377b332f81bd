import math

import numpy
import pytest
from scipy.integrate import quad
from scipy.special import erf


def frequency_pulse(t, period, sigma):
    """A one-symbol rectangular frequency pulse of height 1/T smoothed by a
    Gaussian of standard deviation sigma*T."""
    s = sigma * period * math.sqrt(2.0)
    return (erf((t + period / 2) / s) - erf((t - period / 2) / s)) / (2.0 * period)


@pytest.mark.parametrize("bt", [0.3, 0.5, 1.0])
def test_the_phase_pulse_is_the_integral_of_the_smoothed_frequency_pulse(oracle, bt):
    period = 2e-6
    sigma = math.sqrt(math.log(2.0)) / (2.0 * math.pi * bt)
    times = numpy.linspace(-12 * sigma * period, 12 * sigma * period, 97)
    pulse = oracle.phase_pulse(times, period, sigma)
    start = -30 * sigma * period
    expected = [quad(frequency_pulse, start, t, args=(period, sigma), limit=200)[0] for t in times]
    numpy.testing.assert_allclose(pulse, expected, atol=1e-6)


def test_without_smoothing_the_pulse_is_linear_over_one_symbol(oracle):
    times = numpy.array([-1.0, -0.5, -0.25, 0.0, 0.3, 0.5, 2.0])
    numpy.testing.assert_allclose(oracle.phase_pulse(times, 1.0, 0.0), [0, 0, 0.25, 0.5, 0.8, 1, 1], atol=1e-7)
