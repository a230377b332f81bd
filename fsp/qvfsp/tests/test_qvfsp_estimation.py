"""The estimation steps one by one: the timing search's positions,
smoothing, ties and check points, a QAM row's pass 0, the PSK and QAM
decisions at their boundaries, and the phase/frequency fit."""
import ctypes

import numpy as np
from scipy.interpolate import CubicSpline
import pytest

from conftest import ptr

NO_METRIC = 1e30


def timing_search(probe, centre, width, count, K, values, interrupt_after=-1):
    values = np.asarray(values, float)
    c, w, best = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
    made = probe.probeTimingSearch(centre, width, count, K, ptr(values), len(values), interrupt_after,
                                   ctypes.byref(c), ctypes.byref(w), ctypes.byref(best))
    return made, c.value, w.value, best.value


def set_up(probe, modulation, sps=4.0):
    x = np.ones(10, complex)
    state = (x.real.copy(), x.imag.copy())
    assert probe.probeSetUpState(modulation, sps, 1, 0, 0, ptr(state[0]), ptr(state[1])) == 0
    return state


@pytest.mark.parametrize("count,K,evaluations,steps", [
    (128, 5, 134, 128),   # N + K + 1 positions
    (520, 5, 521, 515),   # N + K cut to 520
    (32, 3, 36, 32),
    (32, 0, 33, 32),      # no smoothing: N + 1
])
def test_timing_search_positions(probe, count, K, evaluations, steps):
    set_up(probe, b"QPSK")
    made, _, width, _ = timing_search(probe, 2.0, 4.0, count, K, np.zeros(600))
    assert made == evaluations
    assert width == pytest.approx(4.0 / steps)


def test_timing_search_smooths_and_keeps_the_earlier_of_equal_values(probe):
    set_up(probe, b"QPSK")
    rng = np.random.default_rng(3)
    values = rng.uniform(1, 2, 40)
    N, K = 30, 5
    values[10:15] = 0.1  # smoothed window from evaluation 10: position index 10
    values[20:25] = 0.1  # the same sum later: not taken
    made, centre, width, best = timing_search(probe, 2.0, 4.0, N, K, values)
    sums = np.array([values[i:i + K].sum() for i in range(N + 1)])
    assert best == pytest.approx(sums.min())
    start = 2.0 - 4.0 / 2
    assert centre == pytest.approx(start + int(np.argmin(sums)) * 4.0 / N)
    assert int(np.argmin(sums)) == 10


def test_timing_search_unsmoothed_tie(probe):
    set_up(probe, b"QPSK")
    values = [3.0, 1.0, 2.0, 1.0, 5.0]
    made, centre, width, best = timing_search(probe, 1.0, 1.0, 4, 0, values)
    assert (made, best) == (5, 1.0)
    assert centre == pytest.approx(0.5 + 1 * 0.25)


def test_an_interruption_stops_the_search_at_its_next_check_point(probe):
    set_up(probe, b"QPSK")
    assert timing_search(probe, 2.0, 4.0, 32, 5, np.zeros(40), interrupt_after=3)[0] == -2


def test_pass_zero_of_a_qam_row_runs_nothing(probe):
    set_up(probe, b"64QAM")
    out, values = np.zeros(2, np.int32), np.zeros(2)
    assert probe.probeEstimationPass(0, 10, 123, 456, out.ctypes.data, ptr(values)) == 0
    assert tuple(out) == (123, 456)  # no burst detection
    assert tuple(values) == (0.0, 0.0)  # cleared, nothing searched


def decide_psk(probe, points, states, rotated=False, amplitude=2.0):
    points = np.asarray(points, complex)
    i, q = points.real.copy(), points.imag.copy()
    oi, oq = np.zeros(len(points)), np.zeros(len(points))
    probe.probeDecidePsk(ptr(i), ptr(q), len(points), states, 1 if rotated else 0, amplitude, ptr(oi), ptr(oq))
    return oi + 1j * oq


def test_psk_decisions_at_their_boundaries(probe):
    a, d = 2.0, 2.0 / np.sqrt(2)
    # QPSK on the axes decides by the signs, 0 counting as positive.
    np.testing.assert_array_equal(decide_psk(probe, [1, -1, -1j, 0, 1j], 4),
                                  [d + 1j * d, -d + 1j * d, d - 1j * d, d + 1j * d, d + 1j * d])
    # 8PSK with |Q/I| exactly tan(pi/8) decides to the I axis, just above to the diagonal.
    t = 0.41421356237309503
    np.testing.assert_array_equal(decide_psk(probe, [1 + 1j * t, -1 - 1j * t, 1 + 1j * (t + 1e-9)], 8),
                                  [a, -a, d + 1j * d])
    np.testing.assert_array_equal(decide_psk(probe, [0.0 + 0.3j, 0.0 - 0.3j], 8), [1j * a, -1j * a])
    # BPSK on the I axis; pi/2-BPSK to the nearest axis.
    np.testing.assert_array_equal(decide_psk(probe, [0.1 + 5j, -0.1 - 5j], 2), [a, -a])
    np.testing.assert_array_equal(decide_psk(probe, [0.9 + 0.1j, 0.1 + 0.9j, -0.9 + 0.1j, 0.1 - 0.9j], 4, True),
                                  [a, 1j * a, -a, -1j * a])


def qam_decision(x, levels, amplitude):
    """The nearest grid point of 2L levels per axis, corner point at amplitude (closed form)."""
    s = 2 * amplitude / np.sqrt(2) / (2 * levels - 1)
    index = np.clip(np.floor(x / s + levels), 0, 2 * levels - 1)
    return (index - levels + 0.5) * s


@pytest.mark.parametrize("levels,cross", [(2, False), (3, True), (4, False)])
def test_qam_decisions_and_the_missing_corners(probe, levels, cross):
    amplitude = 3.0
    s = 2 * amplitude / np.sqrt(2) / (2 * levels - 1)
    rng = np.random.default_rng(levels)
    points = rng.uniform(-1.3, 1.3, 200) * amplitude / np.sqrt(2) + 1j * rng.uniform(-1.3, 1.3, 200) * amplitude / np.sqrt(2)
    expected = qam_decision(points.real, levels, amplitude) + 1j * qam_decision(points.imag, levels, amplitude)
    outer = (levels - 0.5) * s
    if cross:
        # Points of existing cells only; then two in the missing lower left
        # corner cell, one nearer each of its neighbours (0, 1) and (1, 0).
        missing = (np.abs(expected.real) > outer - s / 2) & (np.abs(expected.imag) > outer - s / 2)
        points, expected = points[~missing], expected[~missing]
        corner = (-levels + np.array([0.3, 0.7])) * s + 1j * (-levels + np.array([0.7, 0.3])) * s
        points = np.concatenate([points, corner])
        expected = np.concatenate([expected, [-outer + 1j * (-outer + s), (-outer + s) - 1j * outer]])
    i, q = points.real.copy(), points.imag.copy()
    oi, oq = np.zeros(len(points)), np.zeros(len(points))
    probe.probeDecideQam(ptr(i), ptr(q), len(points), levels, amplitude, ptr(oi), ptr(oq))
    np.testing.assert_allclose(oi + 1j * oq, expected, atol=1e-12)


def test_qam_decisions_of_zero_amplitude_are_zero(probe):
    i, q = np.array([1.0, -2.0]), np.array([0.5, 3.0])
    oi, oq = np.ones(2), np.ones(2)
    probe.probeDecideQam(ptr(i), ptr(q), 2, 2, 0.0, ptr(oi), ptr(oq))
    assert list(oi) == [0.0, 0.0] and list(oq) == [0.0, 0.0]


def fit(probe, measured, reference, maximum_error=1.0):
    mi, mq = measured.real.copy(), measured.imag.copy()
    ri, rq = reference.real.copy(), reference.imag.copy()
    p, f = ctypes.c_double(-7.0), ctypes.c_double(-7.0)
    error = probe.probeFitPhaseFrequency(ptr(mi), ptr(mq), ptr(ri), ptr(rq), len(measured), maximum_error,
                                         ctypes.byref(p), ctypes.byref(f))
    return error, p.value, f.value


def test_the_fit_recovers_a_known_phase_and_frequency(probe):
    rng = np.random.default_rng(9)
    reference = np.exp(1j * np.pi / 4 * (2 * rng.integers(0, 4, 300) + 1))
    k = np.arange(300)
    measured = reference * np.exp(1j * (0.7 + 0.003 * k))
    error, p, f = fit(probe, measured, reference)
    assert (p, f) == (pytest.approx(0.7, abs=1e-12), pytest.approx(0.003, abs=1e-12))
    assert error < 1e-20
    # Without a frequency search the fit keeps the frequency 0.
    error, p, f = fit(probe, reference * np.exp(0.7j), reference, maximum_error=0.0)
    assert (p, f) == (pytest.approx(0.7, abs=1e-12), 0.0)


@pytest.mark.parametrize("maximum_error", [1.0, 0.0])
def test_the_fit_turns_the_measured_symbols_by_what_it_found(probe, maximum_error):
    # Noisy symbols after two silent ones: the fit asked for the turned
    # symbols finds the same phase, frequency and error to the bit, and the
    # turned symbols are the measured ones times exp(-j (p + k f)).
    rng = np.random.default_rng(21)
    n = 700
    reference = np.exp(1j * np.pi / 4 * (2 * rng.integers(0, 4, n) + 1))
    k = np.arange(n)
    noise = 0.05 * (rng.standard_normal(n) + 1j * rng.standard_normal(n))
    measured = reference * np.exp(1j * (-1.1 + 0.002 * k)) + noise
    measured[:2] = 0.0
    plain = fit(probe, measured, reference, maximum_error)
    mi, mq = measured.real.copy(), measured.imag.copy()
    ri, rq = reference.real.copy(), reference.imag.copy()
    ti, tq = np.full(n, np.nan), np.full(n, np.nan)
    p, f = ctypes.c_double(-7.0), ctypes.c_double(-7.0)
    error = probe.probeFitPhaseFrequencyTurned(ptr(mi), ptr(mq), ptr(ri), ptr(rq), n, maximum_error,
                                               ctypes.byref(p), ctypes.byref(f), ptr(ti), ptr(tq))
    assert (error, p.value, f.value) == plain
    np.testing.assert_allclose(ti + 1j * tq, measured * np.exp(-1j * (p.value + f.value * k)), atol=1e-12)
    # Too few symbols: no fit and nothing turned.
    ti, tq = np.full(n, np.nan), np.full(n, np.nan)
    assert probe.probeFitPhaseFrequencyTurned(ptr(mi), ptr(mq), ptr(ri), ptr(rq), 9, maximum_error,
                                              ctypes.byref(p), ctypes.byref(f), ptr(ti), ptr(tq)) == NO_METRIC
    assert np.isnan(ti).all() and np.isnan(tq).all()


@pytest.mark.parametrize("sps,interpolation", [(1.0, 16), (4.0, 4), (2.5, 6)])
def test_symbols_from_the_knots_kept_are_those_of_the_splines(probe, sps, interpolation):
    # A random current signal: for offsets from the knots' low offset up to
    # a sample over P above it, the knots give fspExtractSymbols's symbols to
    # the bit; further off, or with instants past the splines, they refuse.
    rng = np.random.default_rng(int(10 * sps) + interpolation)
    n = 400
    values = n * interpolation
    x = rng.standard_normal(values) + 1j * rng.standard_normal(values)
    i, q = x.real.copy(), x.imag.copy()
    assert probe.probeSetUpState(b"QPSK", sps, interpolation, 0, n, ptr(i), ptr(q)) == 0
    low = 3.3
    count = int((n - 1 - 2 * low) / sps)
    offsets = np.concatenate([low + np.linspace(0.0, 1.0 / interpolation, 9),
                              [low + 3.0 / interpolation, low - 0.3, 250.0]])
    m = len(offsets)
    knots_i, knots_q, splines_i, splines_q = (np.zeros(m * count) for _ in range(4))
    served = np.zeros(m, np.int32)
    assert probe.probeSymbolKnots(count, low, n - 1, n, ptr(offsets), m, ptr(knots_i), ptr(knots_q),
                                  ptr(splines_i), ptr(splines_q), served.ctypes.data) == 0
    assert list(served) == [1] * 9 + [0, 0, 0]
    within = slice(0, 9 * count)
    np.testing.assert_array_equal(knots_i[within], splines_i[within])
    np.testing.assert_array_equal(knots_q[within], splines_q[within])
    # And both are the natural spline through the current signal there.
    spline = CubicSpline(np.arange((n - 1) * interpolation + 1), x[:(n - 1) * interpolation + 1], bc_type="natural")
    at = interpolation * low + np.arange(count) * interpolation * sps
    np.testing.assert_allclose(knots_i[:count] + 1j * knots_q[:count], spline(at), atol=1e-9)


@pytest.mark.parametrize("burst_end", [1, 2])
def test_splines_shorter_than_the_knots_keep_none(probe, burst_end):
    # Splines through two or three values hold fewer than a symbol's four
    # knots: the knots refuse every offset, and the symbols come from the
    # splines (the straight line or natural spline through those values).
    n = 40
    x = np.exp(1j * np.arange(n))
    i, q = x.real.copy(), x.imag.copy()
    assert probe.probeSetUpState(b"QPSK", 1.0, 1, 0, n, ptr(i), ptr(q)) == 0
    count, offsets = 2, np.array([0.0, 0.25, 0.5])
    m = len(offsets)
    knots_i, knots_q, splines_i, splines_q = (np.zeros(m * count) for _ in range(4))
    served = np.full(m, -1, np.int32)
    assert probe.probeSymbolKnots(count, 0.0, burst_end, n, ptr(offsets), m, ptr(knots_i), ptr(knots_q),
                                  ptr(splines_i), ptr(splines_q), served.ctypes.data) == 0
    assert list(served) == [0] * m
    values = burst_end + 1
    spline = CubicSpline(np.arange(values), x[:values], bc_type="natural") if values > 2 else None
    first = offsets[:, None] + np.arange(count)[None, :]
    inside = first < values - 1
    expected = spline(first) if spline is not None else x[0] + (x[1] - x[0]) * first
    got = (splines_i + 1j * splines_q).reshape(m, count)
    np.testing.assert_allclose(got[inside], expected[inside], atol=1e-12)


def test_the_fit_needs_eight_non_zero_symbols_after_the_leading_zeros(probe):
    reference = np.exp(1j * np.arange(12.0))
    measured = reference.copy()
    measured[:5] = 0.0  # 7 remain
    assert fit(probe, measured, reference)[0] == NO_METRIC
    measured = reference.copy()
    measured[:4] = 0.0  # 8 remain
    assert fit(probe, measured, reference)[0] < NO_METRIC


@pytest.mark.parametrize("silent", [True, False])
def test_the_refinement_keeps_its_start_without_eight_non_zero_symbols(probe, silent):
    """A silent record: every fit fails, so timing, phase and frequency stay
    where the passes put them and the factor is 1. The same record carrying
    a constant symbol turned by 0.3 rad: the refinement finds that phase."""
    n, sps = 200, 4.0
    x = np.zeros(n, complex) if silent else np.full(n, np.exp(0.3j))
    i, q = x.real.copy(), x.imag.copy()
    assert probe.probeSetUpState(b"QPSK", sps, 1, 0, 0, ptr(i), ptr(q)) == 0
    out = np.zeros(3)
    factor = probe.probeReferenceScale(20, 2.0, n - 1, n, ptr(out))
    if silent:
        assert tuple(out) == (2.0, 0.0, 0.0)
        assert factor == 1.0
    else:
        assert out[1] == pytest.approx(0.3, abs=1e-9)
        assert out[2] == pytest.approx(0.0, abs=1e-9)
        assert factor == pytest.approx(1.0, abs=1e-9)


def psk_record(modulation_states, rotated, symbols, sps, offset, sigma, seed):
    """Rectangular PSK symbols (a quarter turn of the grid on odd symbols of
    the rotated rows) turning by offset radians per symbol, with noise."""
    rng = np.random.default_rng(seed)
    k = np.arange(symbols)
    phase = 2 * np.pi * rng.integers(0, modulation_states, symbols) / modulation_states
    if rotated:
        phase += (k % 2) * np.pi / modulation_states
    x = np.repeat(np.exp(1j * phase), sps) * np.exp(1j * offset * np.arange(symbols * sps) / sps)
    return x + sigma * (rng.standard_normal(x.size) + 1j * rng.standard_normal(x.size)) / np.sqrt(2)


@pytest.mark.parametrize("modulation,states,rotated,sigma,error", [
    (b"QPSK", 4, False, 0.0, 0.0012),
    (b"QPSK", 4, False, 0.05, -0.0015),
    (b"QPSK", 4, False, 0.4, 0.0005),
    (b"8PSK", 8, False, 0.03, 0.0017),
    (b"BPSK", 2, False, 0.2, -0.001),
    (b"1/4PI_QPSK", 4, True, 0.05, 0.0011),
])
def test_the_psk_frequency_search_finds_the_best_of_its_candidates(probe, modulation, states, rotated, sigma, error):
    # The search passes over candidates it can rule out from subsets of the
    # symbols; its result must be the first smallest of every candidate's
    # full metric, taken in the search's order.
    symbols, sps, offset, t = 3000, 4, 0.01, 1.5
    x = psk_record(states, rotated, symbols, sps, offset, sigma, seed=7)
    i, q = x.real.copy(), x.imag.copy()
    assert probe.probeSetUpState(modulation, float(sps), 1, 0, 0, ptr(i), ptr(q)) == 0
    status = ctypes.c_int32()
    assert probe.probeCountSymbols(0, x.size - 1, x.size, ctypes.byref(status)) > 0
    none = np.zeros(1)
    m = probe.probeFrequencyMetrics(t, 0, symbols, ptr(none), 0, ptr(none))
    assert m > 2000
    f0, width, count = offset + error, 2 * np.pi, 64  # candidates up to width / (m - 1) away
    H = count >> 1
    step = width / H / (m - 1)
    candidates = np.array([f0] + [f for j in range(1, H + 1) for f in (f0 - j * step, f0 + j * step)])
    metrics = np.zeros(candidates.size)
    assert probe.probeFrequencyMetrics(t, 0, symbols, ptr(candidates), candidates.size, ptr(metrics)) == m
    best, chosen = metrics[0], candidates[0]
    for f, v in zip(candidates[1:], metrics[1:]):
        if v < best:
            best, chosen = v, f
    centre = ctypes.c_double()
    got = probe.probeFrequencySearch(t, f0, width, count, 0, symbols, ctypes.byref(centre))
    assert (got, centre.value) == (best, chosen)
    assert abs(chosen - offset) <= 2 * step + 1e-12 or sigma >= 0.4
