"""The FIR engine, the pulses and the designs against NumPy and SciPy."""
import numpy
import pytest
import scipy.signal

rng = numpy.random.default_rng(1013)


def aligned(full, n_taps, n, align):
    start = n_taps // 2 if align else 0
    return full[start:start + n]


@pytest.mark.parametrize("n_taps, n", [(1, 10), (5, 30), (8, 30), (31, 12), (101, 500)])
@pytest.mark.parametrize("align", [False, True])
def test_engine_is_the_full_convolution_seen_from_half_the_taps(fir, n_taps, n, align):
    h = rng.normal(size=n_taps)
    x = rng.normal(size=n)
    z = rng.normal(size=n) + 1j * rng.normal(size=n)
    hz = rng.normal(size=n_taps) + 1j * rng.normal(size=n_taps)
    # Single precision: the tolerance follows the size of the sums.
    tol = 1e-5 * numpy.sqrt(n_taps) * 4
    assert numpy.allclose(fir.apply(0, h, x, align), aligned(numpy.convolve(h, x), n_taps, n, align), atol=tol)
    assert numpy.allclose(fir.apply(1, h, z, align), aligned(numpy.convolve(h, z), n_taps, n, align), atol=tol)
    assert numpy.allclose(fir.apply(2, hz, z, align), aligned(numpy.convolve(hz, z), n_taps, n, align), atol=2 * tol)
    assert numpy.allclose(fir.apply(3, h, z, align), aligned(numpy.convolve(h, z), n_taps, n, align), atol=1e-12)


def closed_forms():
    ln2 = numpy.log(2.0)

    def rc(t, a, T):
        x = t / T
        return numpy.sinc(x) * numpy.cos(numpy.pi * a * x) / (1 - (2 * a * x) ** 2)

    def rrc(t, a, T):
        x = t / T
        return (numpy.sin(numpy.pi * x * (1 - a)) + 4 * a * x * numpy.cos(numpy.pi * x * (1 + a))) / (
            numpy.pi * x * (1 - (4 * a * x) ** 2)) / numpy.sqrt(T)

    def gauss(t, b, _):
        return b * numpy.sqrt(2 * numpy.pi / ln2) * numpy.exp(-2 * numpy.pi ** 2 * b ** 2 * t ** 2 / ln2)

    def sinc(t, b, _):
        return 2 * b * numpy.sinc(2 * b * t)

    return [(0, rc, 0.35, 1e-3), (1, rrc, 0.22, 1e-3), (1, rrc, 0.5, 2.0), (2, gauss, 3e3, 0.0), (3, sinc, 2e3, 0.0)]


@pytest.mark.parametrize("kind, form, a, T", closed_forms())
def test_pulses_match_their_closed_forms(fir, kind, form, a, T):
    scale = T if T else 1.0 / a
    # Times off the removable points (x = 0, |2 a x| = 1, |4 a x| = 1).
    t = numpy.float32(rng.uniform(-6, 6, 400) * scale).astype(float)
    got = fir.pulse(kind, a, T, t)
    want = form(t, a, T)
    peak = numpy.max(numpy.abs(want))
    assert numpy.allclose(got, want, atol=2e-5 * peak)


def test_pulses_at_zero_and_at_the_removable_points(fir):
    a, T = 0.25, 1e-3
    got = fir.pulse(0, a, T, numpy.array([0.0, T / (2 * a)]))
    assert got[0] == pytest.approx(1.0, abs=1e-6)
    # The limit of the raised cosine at |2 a x| = 1: (pi / 4) sinc(1 / (2a)).
    assert got[1] == pytest.approx(numpy.pi / 4 * numpy.sinc(1 / (2 * a)), abs=1e-5)
    got = fir.pulse(1, a, T, numpy.array([0.0]))
    assert got[0] == pytest.approx((1 - a + 4 * a / numpy.pi) / numpy.sqrt(T), rel=1e-6)


@pytest.mark.parametrize("tag, fs, rs, p, n, design", [
    (9, 2.5e6, 45000.0, 0.0, 769, lambda n, fs, rs, p: scipy.signal.firwin(n, rs, window="hamming", fs=fs)),
    (9, 48000.0, 3000.0, 0.0, 64, lambda n, fs, rs, p: scipy.signal.firwin(n, rs, window="hamming", fs=fs)),
    (10, 48000.0, 3000.0, 0.0, 101,
     lambda n, fs, rs, p: scipy.signal.firwin(n, rs, window="hamming", fs=fs, pass_zero=False)),
    (11, 195312.5, 250.0, 15000.0, 1025,
     lambda n, fs, rs, p: scipy.signal.firwin(n, [rs, p], window="hamming", fs=fs, pass_zero=False)),
])
def test_window_method_designs_match_firwin(fir, tag, fs, rs, p, n, design):
    got = fir.design(tag, fs, rs, p, n)
    want = design(n, fs, rs, p)
    assert len(got) == n
    assert numpy.allclose(got, want, atol=1e-6 * numpy.max(numpy.abs(want)) + 1e-8)


def test_pulse_shaping_designs_sample_the_pulse(fir):
    fs, rs, a, n = 8.0, 2.0, 0.35, 41
    t = (numpy.arange(n) - (n - 1) / 2) / fs
    got = fir.design(2, fs, rs, a, n)  # raised cosine
    want = numpy.sinc(t * rs) * numpy.cos(numpy.pi * a * t * rs) / (1 - (2 * a * t * rs) ** 2) * rs / fs
    assert numpy.allclose(got, want, atol=1e-6)
