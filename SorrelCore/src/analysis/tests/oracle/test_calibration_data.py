import numpy
import pytest
from scipy import interpolate


def normalised(values):
    """Each row minus its middle column (the mean of the two middle ones for an even count)."""
    cols = values.shape[1]
    if cols % 2:
        middle = values[:, (cols - 1) // 2]
    else:
        middle = (values[:, cols // 2 - 1] + values[:, cols // 2]) / 2
    return values - middle[:, None]


@pytest.mark.parametrize("rows,cols", [(5, 7), (6, 8), (3, 2)])
def test_high_band_against_cubic_splines(analysis, rows, cols):
    rng = numpy.random.default_rng(rows * cols)
    rf = numpy.sort(rng.uniform(3000, 8000, rows))
    if_freq = numpy.linspace(-30, 30, cols) + rng.uniform(-1, 1, cols)
    values = rng.normal(0, 2, (rows, cols))
    freq = numpy.linspace(-35, 35, 41)
    for rf_freq in [rf[0], (rf[0] + rf[-1]) / 2, rf[-1] + 100]:
        out = analysis.high_band(rf, if_freq, values, freq, rf_freq)
        table = normalised(values)
        column = [interpolate.CubicSpline(rf, table[:, c], bc_type="natural")(rf_freq) for c in range(cols)]
        expected = interpolate.CubicSpline(if_freq, column, bc_type="natural")(freq)
        assert numpy.max(numpy.abs(out - expected)) < 1e-9


def padded(freq, value):
    return numpy.concatenate([[-1.0], freq, [100000.0]]), numpy.concatenate([[value[0]], value, [value[-1]]])


def test_external_correction_against_pchip(analysis):
    rng = numpy.random.default_rng(5)
    tables = []
    for _ in range(3):
        f = numpy.sort(rng.uniform(100, 3000, 12))
        tables.append((f, rng.normal(0, 1.5, 12)))
    freq = numpy.linspace(50, 3100, 61)
    for use in [(True, False, False), (True, True, True), (False, True, True)]:
        out, centre, flatness = analysis.external_correction(tables, use, freq, 500, 2500)
        expected = sum(interpolate.PchipInterpolator(*padded(f, v))(freq) for (f, v), u in zip(tables, use) if u)
        assert numpy.max(numpy.abs(out - expected)) < 1e-9
        assert centre == pytest.approx(expected[30], abs=1e-9)
        inside = expected[(freq >= 500) & (freq <= 2500)]
        assert flatness == pytest.approx(inside.max() - inside.min(), abs=1e-9)
        # Outside the given range the edge values hold.
        first = [v[0] for (f, v), u in zip(tables, use) if u]
        assert freq[0] < min(t[0][0] for t in tables)
        assert out[0] == pytest.approx(sum(first), abs=1e-9)
