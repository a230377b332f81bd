"""Pre-processing, spline crossings and statistics of the pulse train against NumPy and SciPy."""
import numpy
import pytest
from scipy.interpolate import CubicSpline
from scipy.signal.windows import blackmanharris

from make_pulse_record import block_filtered

BLOCK = 1024
RATE = 8e6


def gaussian_response(n, bandwidth, rate=RATE):
    """The measurement filter on an n-point transform grid: 0.7071 at half the bandwidth."""
    f = numpy.fft.fftfreq(n, d=1.0 / rate)
    return numpy.exp(-2 * numpy.log(2) * (f / bandwidth) ** 2)


def noise(n, seed):
    rng = numpy.random.default_rng(seed)
    z = rng.standard_normal(n) + 1j * rng.standard_normal(n)
    return (z.real.astype(numpy.float32) + 1j * z.imag.astype(numpy.float32)).astype(complex)


def test_one_block_is_filtered_whole(pulse):
    x = noise(BLOCK, 1)
    code, out = pulse.overlap_process(x, RATE, bandwidth=1e6)
    assert code == 0
    expected = numpy.fft.ifft(numpy.fft.fft(x) * gaussian_response(BLOCK, 1e6))
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=2e-5)


@pytest.mark.parametrize("n", [1300, 1536, 3000, 5121])
def test_overlapping_blocks(pulse, n):
    x = noise(n, n)
    code, out = pulse.overlap_process(x, RATE, bandwidth=2e6)
    assert code == 0
    numpy.testing.assert_allclose(out, block_filtered(x, gaussian_response(BLOCK, 2e6)), rtol=0, atol=2e-5)
    # Away from the ends the blocks filter as one long transform does.
    whole = numpy.fft.ifft(numpy.fft.fft(x) * gaussian_response(n, 2e6))
    numpy.testing.assert_allclose(out[300:n - 300], whole[300:n - 300], rtol=0, atol=1e-3)


def test_correction_table_gain_and_phase(pulse):
    x = noise(2500, 7)
    magnitude = numpy.full(BLOCK, 6.0)
    phase = numpy.full(BLOCK, 30.0)
    code, out = pulse.overlap_process(x, RATE, magnitude_db=magnitude, phase_deg=phase)
    assert code == 0
    expected = x * 10 ** (6.0 / 20) * numpy.exp(-1j * numpy.deg2rad(30.0))
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=5e-5)


def test_short_block_is_refused(pulse):
    x = noise(1000, 3)
    code, out = pulse.overlap_process(x, RATE, bandwidth=1e6)
    assert code == -1
    numpy.testing.assert_array_equal(out, x)


def edge(n, centre, falling):
    t = numpy.arange(n)
    y = 0.5 + 0.5 * numpy.tanh((t - centre) / 3.0)
    return (y[::-1] if falling else y).astype(numpy.float32).astype(float)


@pytest.mark.parametrize("falling", [False, True])
@pytest.mark.parametrize("level", [0.1, 0.5, 0.9, 0.97])
@pytest.mark.parametrize("start", [10.0, 20.0, 30.0])
def test_spline_crossing(pulse, falling, level, start):
    y = edge(41, 20.3, falling)
    found, at = pulse.spline_crossing(y, level, start, falling)
    assert found
    roots = CubicSpline(numpy.arange(len(y)), y, bc_type="natural").solve(level, extrapolate=False)
    nearest = roots[numpy.argmin(numpy.abs(roots - at))]
    assert at == pytest.approx(nearest, abs=1e-4)
    assert len(roots) == 1


def test_crossing_outside_the_window(pulse):
    found, _ = pulse.spline_crossing(edge(41, 20.3, False), 1.5, 20.0, False)
    assert not found


@pytest.mark.parametrize("count, capacity", [(20, 20), (9, 16), (5, 5)])
def test_stat_against_numpy(pulse, count, capacity):
    rng = numpy.random.default_rng(count)
    rows = (rng.standard_normal((count, 3)) * [1.0, 5.0, 0.1] + [0.0, 100.0, 2.0]).astype(numpy.float32)
    accepted, mean, variance, minimum, maximum, spectra = pulse.stat(rows.astype(float), capacity)
    assert accepted == count
    values = rows.astype(float)
    numpy.testing.assert_allclose(mean, values.mean(axis=0), rtol=1e-6, atol=1e-6)
    numpy.testing.assert_allclose(variance, values.var(axis=0, ddof=0), rtol=1e-4, atol=1e-4)
    numpy.testing.assert_array_equal(minimum, values.min(axis=0))
    numpy.testing.assert_array_equal(maximum, values.max(axis=0))
    window = blackmanharris(capacity, sym=True)
    for p in range(3):
        history = numpy.zeros(capacity)
        history[:count] = values[:, p]
        power = 10 * numpy.log10(numpy.abs(numpy.fft.fft(history * window)) ** 2)
        expected = power - power.max()
        assert spectra[p].max() == 0.0
        deep = expected > -80  # float precision ends further down
        numpy.testing.assert_allclose(spectra[p][deep], expected[deep], rtol=0, atol=2e-3)


def test_stat_refuses_beyond_capacity(pulse):
    rows = numpy.arange(12.0).reshape(6, 2)
    accepted, mean, *_ = pulse.stat(rows, 4)
    assert accepted == 4
    numpy.testing.assert_allclose(mean, rows[:4].mean(axis=0))
