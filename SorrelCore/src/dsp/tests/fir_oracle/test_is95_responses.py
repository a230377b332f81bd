"""Frequency responses of the IS-95 tables the library serves, computed with
SciPy and held against the published IS-95 baseband filter limits (ripple
within +-1.5 dB up to 590 kHz, at least 40 dB down from 740 kHz, at 1.2288
Mchip/s) and against the base station's transmit phase equaliser.

The limits bind the transmitter's baseband filter S. The tables are built on
it: the reference table is S followed by the TX measurement table, so their
quotient is the baseband filter the tables assume, and it must meet the
limits; the reference and TX tables, whose bands end at the chip-rate Nyquist
edge (689 kHz), must be 40 dB down from 740 kHz; an ideal transmitter (S, and
S with the equaliser) must measure as ideal through its measurement table;
and the equalised transmitter seen through the TXEQ table must be 40 dB down
from 740 kHz. (The TXEQ table alone is not: its Nyquist target reaches to
743 kHz, where S is already 40 dB down.)"""
import os
import sys

import numpy
import pytest
import scipy.optimize
import scipy.signal

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "is95_filters"))

from generate import H as PUBLISHED_BASEBAND  # noqa: E402  the standard's 48 taps at 4 samples a chip

CHIP_RATE = 1.2288e6
PASS_EDGE, STOP_EDGE = 590e3, 740e3
RIPPLE_DB, STOP_DB = 1.5, 40.0
EQ_ALPHA, EQ_F0 = 1.36, 315e3
TX_MEA, TXEQ_MEA, REF = 6, 7, 8
TAP_COUNTS = {TX_MEA: {2: 81, 4: 161, 8: 321, 16: 643}, TXEQ_MEA: {2: 81, 4: 161, 8: 321, 16: 643},
              REF: {2: 103, 4: 207, 8: 415, 16: 829}}
RATIOS = (2, 4, 8, 16)
# the finest table's sample, in chips: the tolerance of the delays
ONE_SAMPLE_CHIPS = 1 / 16


def table(fir, tag, ratio):
    """The library's table for this ratio (sampling rate ratio x chip rate)."""
    return fir.design(tag, ratio * CHIP_RATE, CHIP_RATE, 0.0, TAP_COUNTS[tag][ratio])


def response(taps, rate, f):
    return scipy.signal.freqz(taps, worN=f, fs=rate)[1]


def equaliser(f):
    """The transmit phase equaliser (w^2 + j alpha w0 w - w0^2) / (w^2 - j alpha w0 w - w0^2),
    written in s = jw for scipy.signal.freqs."""
    w0 = 2 * numpy.pi * EQ_F0
    return scipy.signal.freqs([1, -EQ_ALPHA * w0, w0**2], [1, EQ_ALPHA * w0, w0**2], worN=2 * numpy.pi * f)[1]


def ripple_db(h):
    """Half the spread of the magnitude in dB: the +-tolerance it meets around its middle."""
    db = 20 * numpy.log10(numpy.abs(h))
    return (db.max() - db.min()) / 2


def passband():
    return numpy.linspace(1.0, PASS_EDGE, 1200)


def stopband(rate):
    """From the stop edge to half the sampling rate."""
    return numpy.linspace(STOP_EDGE, rate / 2, 4000)


def test_the_published_baseband_filter_meets_the_limits():
    # the check itself, on the filter the limits were written for
    rate = 4 * CHIP_RATE
    inside = response(PUBLISHED_BASEBAND, rate, passband())
    outside = response(PUBLISHED_BASEBAND, rate, stopband(rate))
    assert ripple_db(inside) <= RIPPLE_DB
    middle = 20 * numpy.log10(numpy.abs(inside)).mean()
    assert 20 * numpy.log10(numpy.abs(outside)).max() <= middle - STOP_DB


@pytest.mark.parametrize("ratio", RATIOS)
def test_the_baseband_filter_the_tables_assume_meets_the_limits(fir, ratio):
    rate, f = ratio * CHIP_RATE, passband()
    assumed = response(table(fir, REF, ratio), rate, f) / response(table(fir, TX_MEA, ratio), rate, f)
    assert ripple_db(assumed) <= RIPPLE_DB


@pytest.mark.parametrize("ratio", RATIOS)
@pytest.mark.parametrize("tag", [REF, TX_MEA])
def test_reference_and_tx_tables_are_40_db_down_from_740_khz(fir, tag, ratio):
    taps, rate = table(fir, tag, ratio), ratio * CHIP_RATE
    dc = abs(taps.sum())
    outside = 20 * numpy.log10(numpy.abs(response(taps, rate, stopband(rate))) / dc)
    assert outside.max() <= -STOP_DB


def waveform_quality(cascade, delay_guess):
    """rho of an ideal chip pulse through this cascade (a function of f in Hz),
    at the best timing within a chip of the guess (seconds), and that timing.
    The chip-rate samples of the pulse are the Fourier coefficients of its
    folded spectrum F over one chip-rate band, so rho = |mean F|^2 / mean |F|^2."""
    f = numpy.linspace(-CHIP_RATE / 2, CHIP_RATE / 2, 4096, endpoint=False)
    bands = [cascade(f + m * CHIP_RATE) for m in (-1, 0, 1)]

    def folded(delay):
        return sum(b * numpy.exp(2j * numpy.pi * (f + m * CHIP_RATE) * delay) for b, m in zip(bands, (-1, 0, 1)))

    def worse(delay):
        F = folded(delay)
        return -abs(F.mean()) ** 2 / numpy.mean(numpy.abs(F) ** 2)

    best = scipy.optimize.minimize_scalar(worse, bounds=(delay_guess - 1 / CHIP_RATE, delay_guess + 1 / CHIP_RATE),
                                          method="bounded", options={"xatol": 1e-12})
    return -best.fun, best.x * CHIP_RATE


# An ideal transmitter, with or without the equaliser, measures as ideal
# through its measurement table: chip-rate interference at least 40 dB below
# the chip (rho >= 0.9999), timed at the baseband filter's delay plus the
# table's, plus the equaliser's group delay at DC (2 alpha / w0) when it is
# there. Through the table made for the other transmitter it does not.
@pytest.mark.parametrize("ratio", RATIOS)
@pytest.mark.parametrize("tag, with_equaliser, ideal", [
    (TX_MEA, False, True), (TXEQ_MEA, True, True), (TX_MEA, True, False)])
def test_an_ideal_transmitter_measures_as_ideal_through_its_table(fir, ratio, tag, with_equaliser, ideal):
    rate, taps = ratio * CHIP_RATE, table(fir, tag, ratio)
    baseband = PUBLISHED_BASEBAND / PUBLISHED_BASEBAND.sum()

    def cascade(f):
        c = response(baseband, 4 * CHIP_RATE, f) * response(taps, rate, f)
        return c * equaliser(f) if with_equaliser else c

    delay = (len(PUBLISHED_BASEBAND) - 1) / 2 / 4 + (len(taps) - 1) / 2 / ratio
    if with_equaliser:
        delay += 2 * EQ_ALPHA / (2 * numpy.pi * EQ_F0) * CHIP_RATE
    rho, timing = waveform_quality(cascade, delay / CHIP_RATE)
    if ideal:
        assert rho >= 1 - 10 ** (-STOP_DB / 10)
        assert abs(timing - delay) < ONE_SAMPLE_CHIPS
    else:
        assert rho < 0.99


@pytest.mark.parametrize("ratio", RATIOS)
def test_the_equalised_transmitter_seen_through_txeq_is_40_db_down_from_740_khz(fir, ratio):
    # up to where the published taps, at 4 samples a chip, repeat their band
    rate, f = ratio * CHIP_RATE, stopband(min(ratio, 4) * CHIP_RATE)
    taps = table(fir, TXEQ_MEA, ratio)
    baseband = PUBLISHED_BASEBAND / PUBLISHED_BASEBAND.sum()
    cascade = response(baseband, 4 * CHIP_RATE, f) * equaliser(f) * response(taps, rate, f)
    assert (20 * numpy.log10(numpy.abs(cascade) / abs(taps.sum()))).max() <= -STOP_DB
