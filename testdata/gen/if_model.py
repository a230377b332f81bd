"""A NumPy model of an instrument IF path with known ripple and group delay,
and the response the channel estimate reports for it.

The IF response around the centre `if_freq` (MHz) at offset d = f - if_freq,
with the ripple drawn `width` times narrower (a narrow IF filter):
  magnitude  0.4 sin(2 pi d' / 45) + 0.2 cos(2 pi d' / 23) - 0.003 d'  (dB, plus a gain)
  phase      4 sin(2 pi d' / 37) - 1.5 cos(2 pi d' / 29)               (degrees)
             - 360 * DELAY_US * d                                     (a pure delay)
  where d' = d / width.
"""

import numpy

DELAY_US = 0.05
GAIN_DB = -3.0


def ripple_db(d):
    d = numpy.asarray(d, dtype=float)
    return 0.4 * numpy.sin(2 * numpy.pi * d / 45.0) + 0.2 * numpy.cos(2 * numpy.pi * d / 23.0) - 0.003 * d


def ripple_deg(d):
    d = numpy.asarray(d, dtype=float)
    return 4.0 * numpy.sin(2 * numpy.pi * d / 37.0) - 1.5 * numpy.cos(2 * numpy.pi * d / 29.0)


def response(freq, if_freq, width=1.0):
    """Complex IF response at freq (MHz)."""
    d = numpy.asarray(freq, dtype=float) - if_freq
    phase = numpy.deg2rad(ripple_deg(d / width)) - 2 * numpy.pi * DELAY_US * d
    return 10 ** ((GAIN_DB + ripple_db(d / width)) / 20.0) * numpy.exp(1j * phase)


def line_residual(y):
    """y less its least-squares straight line over the index."""
    y = numpy.asarray(y, dtype=float)
    i = numpy.arange(len(y))
    slope, intercept = numpy.polyfit(i, y, 1)
    return y - (slope * i + intercept)


def estimated_response(tones, if_freq):
    """What the channel estimate reports at the reference tones: magnitude
    in dB against the strongest tone and the phase (degrees) less its
    straight line over the tone index."""
    h = response(tones, if_freq)
    mag = 20 * numpy.log10(numpy.abs(h))
    phase = numpy.rad2deg(numpy.unwrap(numpy.angle(h)))
    return mag - mag.max(), line_residual(phase)
