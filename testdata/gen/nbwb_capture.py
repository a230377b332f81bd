"""Captures of the calibration comb through the NumPy IF model, as the
narrowband (real samples at 100 MHz) and wideband (complex baseband at
150 MHz) IF normalizations take them."""

import os
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import if_model  # noqa: E402
import make_nbwb_reference as comb  # noqa: E402

NB_CENTRES = (65.5, 65.0)
WB_CENTRES = (80.5, 80.0)


def comb_block(path, if_centre, rate, length, tones):
    """One block at baseband of the comb lines next to if_centre as the
    model IF passes them, and the offset from the IF centre to the next line."""
    offset = comb.first_tone(if_centre) * comb.STEP - if_centre
    j = numpy.arange(-tones, tones + 1)
    f = j * comb.STEP
    weights = if_model.response(if_centre + offset + f, if_centre) * numpy.exp(
        1j * comb.comb_phase(comb.first_tone(if_centre) + j))
    n = numpy.arange(length)
    return numpy.exp(2j * numpy.pi * numpy.outer(n, f) / rate) @ weights, offset


def narrowband_capture(setting, blocks=100):
    """Real samples at 100 MHz with the IF band at 75 MHz (plus the offset
    to the comb line), 100 blocks and the filter transient by default."""
    block, offset = comb_block(comb.NARROWBAND, NB_CENTRES[setting], 100.0, 2047, 216)
    n = numpy.arange(blocks * 2047 + 80)
    x = numpy.real(numpy.exp(2j * numpy.pi * (75.0 + offset) * n / 100.0) * block[n % 2047])
    return (0.3 + x).astype(numpy.float32)


def wideband_capture(setting, blocks=40):
    block, offset = comb_block(comb.WIDEBAND, WB_CENTRES[setting], 150.0, 6141, 600)
    n = numpy.arange(blocks * 6141)
    return (0.01 * numpy.exp(2j * numpy.pi * offset * n / 150.0) * block[n % 6141]).astype(numpy.complex64)
