#!/usr/bin/python3
"""Designs the two 145-tap filters of the TD-SCDMA chip-timing estimate and
writes them as C++ data
(SorrelCore/src/analysis/tdscdma/src/TDSCDMA_SpectralLineTaps.cpp).

Both are symmetric equiripple band-passes (scipy.signal.remez) at 9 samples
a chip, scaled to their largest gain:

  prefilter    band edge of the signal: largest gain 9.84 near 0.065 cycles
               a sample, half-power band 0.0588 .. 0.0702, gain about 0.03
               at DC (transition 0.015, stop bands weighted 10)
  line filter  the chip-rate line: largest gain 12.17 near 1/9, half-power
               band about 0.1078 .. 0.114 (pass band 0.1109 +- 0.0008,
               transition 0.009, stop bands weighted 2)

    /usr/bin/python3 tools/design_tds_spectral_line_filters.py [output.cpp]

Run once; the output is committed. The unit test checks the committed taps
against these figures.
"""

import pathlib
import sys

import numpy
from scipy import optimize, signal

TAPS = 145


def band_pass(low, high, transition, stop_weight, peak):
    h = signal.remez(TAPS, [0, low - transition, low, high, high + transition, 0.5], [0, 1, 0],
                     weight=[stop_weight, 1, stop_weight], fs=1.0, maxiter=100)
    _, response = signal.freqz(h, worN=2**16, fs=1.0)
    return h * peak / numpy.abs(response).max()


def half_power_band(h):
    f, response = signal.freqz(h, worN=2**16, fs=1.0)
    a = numpy.abs(response)
    inside = numpy.where(a >= a.max() / numpy.sqrt(2))[0]
    return f[inside[0]], f[inside[-1]]


def prefilter():
    def miss(edges):
        low, high = half_power_band(band_pass(edges[0], edges[1], 0.015, 10, 9.84))
        return [low - 0.0588, high - 0.0702]
    edges = optimize.fsolve(miss, [0.0608, 0.0682], epsfcn=1e-3)
    return band_pass(edges[0], edges[1], 0.015, 10, 9.84)


def line_filter():
    centre = (0.1078 + 0.114) / 2
    return band_pass(centre - 0.0008, centre + 0.0008, 0.009, 2, 12.17)


def table(name, taps):
    rows = []
    for k in range(0, len(taps), 6):
        rows.append('    ' + ', '.join('%.9ef' % t for t in taps[k:k + 6]) + ',')
    return 'const float %s[kSpectralLineTaps] = {\n%s\n};\n' % (name, '\n'.join(rows))


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       'SorrelCore/src/analysis/tdscdma/src/TDSCDMA_SpectralLineTaps.cpp')
    text = ('// Taps of the chip-timing estimate, written by\n'
            '// tools/design_tds_spectral_line_filters.py (remez band-passes at 9\n'
            '// samples a chip).\n\n'
            '#include "TDSCDMA_SpectralLineTaps.h"\n\nnamespace Sorrel::tds {\n\n'
            '// Band edge of the signal: peak 9.84 near 0.065, half power 0.0588 .. 0.0702.\n'
            + table('kSpectralLinePrefilter', prefilter()) +
            '\n// Chip-rate line: peak 12.17 near 1/9, half power about 0.1078 .. 0.114.\n'
            + table('kSpectralLineFilter', line_filter()) + '\n}  // namespace Sorrel::tds\n')
    out.write_text(text)


if __name__ == '__main__':
    main()
