"""FT against numpy.fft and ChirpZ against the exact sum of its definition."""
import numpy
import pytest

FWD_BY_N, INV_BY_N, BY_SQRTN, NO_DIV = 1, 2, 4, 8
LENGTHS = [1, 2, 3, 4, 5, 7, 13, 64, 97, 257, 1009, 1024, 4096]
rng = numpy.random.default_rng(2026)


def divisor(flag, n, forward):
    if flag == BY_SQRTN:
        return numpy.sqrt(n)
    if (flag == FWD_BY_N and forward) or (flag == INV_BY_N and not forward):
        return n
    return 1.0


def tolerance(double, reference):
    scale = max(1.0, numpy.max(numpy.abs(reference)))
    return scale * (1e-12 if double else 3e-6 * numpy.log2(2 * len(reference)))


@pytest.mark.parametrize("double", [False, True])
@pytest.mark.parametrize("flag", [FWD_BY_N, INV_BY_N, BY_SQRTN, NO_DIV])
@pytest.mark.parametrize("n", LENGTHS)
def test_complex_transforms_match_numpy(oracle, double, flag, n):
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    want = numpy.fft.fft(x) / divisor(flag, n, True)
    got = oracle.ft(double, 0, flag, x)
    assert numpy.max(numpy.abs(got - want)) <= tolerance(double, want)
    want = numpy.fft.ifft(x) * n / divisor(flag, n, False)
    got = oracle.ft(double, 1, flag, x)
    assert numpy.max(numpy.abs(got - want)) <= tolerance(double, want)


@pytest.mark.parametrize("double", [False, True])
@pytest.mark.parametrize("flag", [FWD_BY_N, INV_BY_N, BY_SQRTN, NO_DIV])
@pytest.mark.parametrize("n", LENGTHS)
def test_real_transforms_match_numpy(oracle, double, flag, n):
    x = rng.uniform(-1, 1, n)
    half = numpy.fft.rfft(x) / divisor(flag, n, True)
    got = oracle.ft(double, 2, flag, x)
    # The full spectrum: rfft's bins and their conjugate mirror.
    full = numpy.fft.fft(x) / divisor(flag, n, True)
    assert numpy.max(numpy.abs(got[: n // 2 + 1] - half)) <= tolerance(double, full)
    assert numpy.max(numpy.abs(got - full)) <= tolerance(double, full)
    # The inverse reads only bins 0 .. n/2: garbage above must not matter.
    spectrum = full.copy()
    spectrum[n // 2 + 1:] = rng.uniform(-5, 5, n - n // 2 - 1)
    want = numpy.fft.irfft(half, n) * n / divisor(flag, n, False)
    back = oracle.ft(double, 3, flag, spectrum)
    assert numpy.max(numpy.abs(back - want)) <= tolerance(double, want) * 4


def exact_czt(x, fs, m, f_start, f_step):
    """The sum X[k] = sum x[j] e^(-i 2 pi j (f_start + k f_step) / fs) with the
    angles reduced to one turn in extended precision."""
    j = numpy.arange(len(x), dtype=numpy.longdouble)[:, None]
    f = (numpy.longdouble(f_start) + numpy.arange(m, dtype=numpy.longdouble) * numpy.longdouble(f_step)) / fs
    turns = j * f[None, :]
    turns -= numpy.floor(turns)
    angle = 2 * numpy.pi * turns.astype(numpy.longdouble)
    kernel = numpy.cos(angle) - 1j * numpy.sin(angle)
    return (numpy.asarray(x, dtype=numpy.clongdouble)[:, None] * kernel).sum(axis=0).astype(complex)


@pytest.mark.parametrize("double", [False, True])
@pytest.mark.parametrize("n, m, fs, f_start, f_step", [
    (8, 8, 1.0, 0.0, 0.125),
    (8, 3, 1.0, 0.0, 0.125),
    (31, 50, 1e6, -2e5, 7.5e3),
    (64, 17, 2.5e7, 1e6, 1234.5),
    (100, 100, 1.0, 0.25, 0.001),
])
def test_chirp_z_matches_the_exact_sum(oracle, double, n, m, fs, f_start, f_step):
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    want = exact_czt(x, fs, m, f_start, f_step)
    got = oracle.czt(double, x, fs, m, f_start, f_step)
    scale = max(1.0, numpy.max(numpy.abs(want)))
    assert numpy.max(numpy.abs(got - want)) <= scale * (1e-9 if double else 2e-5)


def test_double_precision_chirp_z_is_the_true_transform_at_8192_points(oracle):
    # The full circle is numpy's FFT; a single-precision 2 pi would put it off
    # by 7.6e-5 of the peak.
    n = 8192
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    x[:] += numpy.exp(2j * numpy.pi * 1234.25 * numpy.arange(n) / n)
    want = numpy.fft.fft(x)
    got = oracle.czt(True, x, 30e6, n, 0.0, 30e6 / n)
    assert numpy.max(numpy.abs(got - want)) <= 1e-10 * numpy.max(numpy.abs(want))


def test_double_precision_zoom_at_8192_points_matches_the_exact_sum(oracle):
    n, m, fs = 8192, 64, 30e6
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    x[:] += numpy.exp(2j * numpy.pi * 7.1234e6 * numpy.arange(n) / fs)
    want = exact_czt(x, fs, m, 7.1e6, 1e3)
    got = oracle.czt(True, x, fs, m, 7.1e6, 1e3)
    assert numpy.max(numpy.abs(got - want)) <= 1e-10 * numpy.max(numpy.abs(want))


def test_full_circle_chirp_z_is_the_forward_transform(oracle):
    x = numpy.arange(8.0)
    got = oracle.czt(False, x, 1.0, 8, 0.0, 0.125)
    assert numpy.max(numpy.abs(got - numpy.fft.fft(x))) < 5e-5
