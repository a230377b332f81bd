"""A NumPy model of the wideband path's two interleaved converters: each
samples at 150 MHz, the first at the even and the second at the odd instants
of the 300 MHz stream (t = 2n / 300 and (2n + 1) / 300 microseconds). The
first converter has a known response relative to the second (a gain and a
time-skew mismatch with a gentle ripple); the second is ideal.
"""
import numpy

CHANNEL_RATE = 150.0
COMBINED_RATE = 300.0
BLOCK = 524288
TONES = 164.5 + 0.5 * numpy.arange(243)


def mismatch_db(f):
    """Amplitude of the first converter relative to the second (dB)."""
    f = numpy.asarray(f, dtype=float)
    return 0.25 + 0.1 * numpy.sin(f / 20.0)


def mismatch_deg(f):
    """Phase of the first converter relative to the second (degrees): a
    skew of 10 ps (0.0036 degrees per MHz) and a ripple."""
    f = numpy.asarray(f, dtype=float)
    return 1.5 + 0.0036 * (f - 225.0) + 0.3 * numpy.cos(f / 15.0)


def mismatch(f):
    return 10 ** (mismatch_db(f) / 20) * numpy.exp(1j * numpy.radians(mismatch_deg(f)))


def channel_blocks(f, theta=0.3, amplitude=0.5, n=BLOCK):
    """One block of each converter for a tone at f MHz with phase theta."""
    k = numpy.arange(n)
    h = mismatch(f)
    first = amplitude * numpy.abs(h) * numpy.cos(2 * numpy.pi * f * 2 * k / COMBINED_RATE + theta + numpy.angle(h))
    second = amplitude * numpy.cos(2 * numpy.pi * f * (2 * k + 1) / COMBINED_RATE + theta)
    return first.astype(numpy.float32), second.astype(numpy.float32)


def spectra(f, theta, scale=1.0):
    """Both converters' values at tone f as the transform with the kernel
    e^(+j 2 pi f t) at the tone's alias in the channel band gives them: the
    complex amplitude conjugated below the band centre (225 MHz)."""
    f = numpy.asarray(f, dtype=float)
    first = scale * mismatch(f) * numpy.exp(1j * theta)
    second = scale * numpy.exp(1j * (theta + 2 * numpy.pi * f / COMBINED_RATE))
    below = f < 225.0
    return numpy.where(below, numpy.conj(first), first), numpy.where(below, numpy.conj(second), second)


def interleave(first, second):
    out = numpy.empty(len(first) + len(second))
    out[0::2] = first
    out[1::2] = second
    return out
