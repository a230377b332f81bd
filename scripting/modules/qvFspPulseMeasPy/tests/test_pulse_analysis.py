"""The pulse methods of qvFspPulseMeasPy on NumPy records. Conditioning is a
unit correction table with the measurement filter off, so edges stay at
their sample indices; the references are computed from the power trace the
analysis writes."""

import threading

import numpy as np
import pytest

import qvFspPulseMeasPy as pm

TS = 1e-6
THRESHOLD = 0.5  # W; a burst of amplitude 10 has 1 W


@pytest.fixture(autouse=True)
def unit_conditioning():
    assert pm.fspSetSamplingInterval(TS) == 0
    assert pm.fspSetBins(1025) == 0
    assert pm.fspSetCorrectionTable(np.zeros(1024), np.zeros(1024)) == 0
    assert pm.fspSetMeasurementFilter("off", 0.0) == -1  # switches the filter off
    assert pm.fspSetFFTWindow("rect", 0.0) == 0
    assert pm.pulseSetMeasParams(THRESHOLD, 1e5, 99.0, -26.0, 0, 0.0) == 0


def bursts(n, starts, length, amplitude=10.0):
    i = np.zeros(n)
    for s in starts:
        i[s:s + length] = amplitude
    return i, np.zeros(n)


def analyze(i, q, n=None, mode=0, sample_offset=0, first=-1):
    w = np.full(len(i), np.nan)
    n = len(i) if n is None else n
    return pm.pulseAnalyze(i, q, w, n, mode, sample_offset, first), w


def ref_points(count):
    arrays = [np.full(max(count, 1), 77, np.int32) for _ in range(7)]
    assert pm.pulseGetRefPoints(*arrays) == 0
    return arrays  # rise1, fall, rise2, onStart, onEnd, offStart, offEnd


def doubles(getter, columns, count):
    arrays = [np.full(max(count, 1), 77.0) for _ in range(columns)]
    assert getter(*arrays) == 0
    return arrays


def test_train_gives_one_record_per_burst_chained_by_rise2():
    starts = list(range(1000, 7000, 500))
    result, _ = analyze(*bursts(8192, starts, 200))
    assert result == len(starts) - 1
    rise1, fall, rise2 = ref_points(result)[:3]
    assert list(rise1) == starts[:-1]
    assert list(fall) == [s + 200 for s in starts[:-1]]
    assert list(rise2) == starts[1:]


@pytest.mark.parametrize("name, starts, extra, expected_rise1, expected_fall", [
    # A top of 10 samples is not a pulse: the search goes on to the next rise.
    ("short top", [1500, 2300, 3100], [(1000, 10)], [1500, 2300], None),
    # A dip of 10 samples inside the burst does not end it.
    ("short dip", [1000, 2000, 3000], [], [1000, 2000], [1400, 2400]),
    # The record starts inside a burst: its leading high samples are skipped.
    ("starts inside", [1000, 2000, 3000], [(0, 700)], [1000, 2000], None),
])
def test_search_cases(name, starts, extra, expected_rise1, expected_fall):
    i, q = bursts(4096, starts, 400)
    for start, length in extra:
        i[start:start + length] = 10.0
    if name == "short dip":
        for s in starts:
            i[s + 30:s + 40] = 0.0
    result, _ = analyze(i, q)
    assert result == 2
    rise1, fall, _ = ref_points(result)[:3]
    assert list(rise1) == expected_rise1
    if expected_fall:
        assert list(fall) == expected_fall


def test_lone_burst():
    result, _ = analyze(*bursts(4096, [1000], 400))
    assert result == -9
    rise1, fall, rise2 = ref_points(1)[:3]
    assert (rise1[0], fall[0], rise2[0]) == (1000, 1400, -1)
    assert doubles(pm.pulseGetXPoints, 4, 1)[3][0] == -1.0


def test_rise_without_a_fall():
    i, q = bursts(4096, [1000], 4096)
    assert analyze(i, q)[0] == -5
    # After measured pulses the count is returned.
    i, q = bursts(4096, [1000, 2000], 400)
    i[3000:] = 10.0
    assert analyze(i, q)[0] == 2


def test_at_most_1001_pulses():
    n = 1002 * 40 + 1024
    i, q = bursts(n, range(512, n - 300, 40), 20)
    result, _ = analyze(i, q)
    assert result == 1001
    assert list(ref_points(1001)[0][:3]) == [512, 552, 592]


def test_negative_count_only_conditions_and_writes_the_trace():
    starts = [1000, 2000, 3000]
    assert analyze(*bursts(4096, starts, 400))[0] == 2
    before = ref_points(2)
    i, q = bursts(4096, [1500, 2500], 100)
    result, w = analyze(i, q, n=-4096)
    assert result == 0
    np.testing.assert_allclose(w, (i * i + q * q) / 100, atol=1e-12)
    after = ref_points(2)
    for a, b in zip(before, after):
        np.testing.assert_array_equal(a, b)


def shaped_train(n=8192, starts=(1000, 2500, 4000), top=700):
    """Bursts with short edges, a sloped top and a sloped floor between them."""
    w = 0.01 + 1e-6 * np.arange(n)
    for s in starts:
        w[s - 1], w[s] = 0.2, 0.6
        w[s + 1:s + top] = 1.0 + 5e-4 * np.arange(1, top)
        w[s + top], w[s + top + 1] = 0.4, 0.1
    i = np.sqrt(100 * w)
    return i, np.zeros(n)


def test_lines_periods_and_powers_against_numpy():
    result, w = analyze(*shaped_train())
    assert result == 2
    rise1, fall, rise2, on_start, on_end, off_start, off_end = ref_points(2)
    a_r1, b_r1, a_top, b_top, a_fall, b_fall, a_btm, b_btm, a_r2, b_r2 = doubles(pm.pulseGetLineParams, 10, 2)
    x_r1_top, x_top_fall, x_fall_btm, x_btm_r2 = doubles(pm.pulseGetXPoints, 4, 2)
    on_max, on_min, on_max_pos, on_power, off_power, _, pw_threshold, pw_start, pw_end = [
        np.full(2, 77.0), np.full(2, 77.0), np.full(2, 77, np.int32), np.full(2, 77.0), np.full(2, 77.0),
        np.full(2, 77.0), np.full(2, 77.0), np.full(2, 77, np.int32), np.full(2, 77, np.int32)]
    assert pm.pulseGetResults(on_max, on_min, on_max_pos, on_power, off_power, _, pw_threshold, pw_start,
                              pw_end) == 0

    def middle_half_fit(start, end, origin):
        L = end - start + 1
        k = np.arange(start + L // 4, start + L // 4 + L // 2)
        return np.polyfit(k - origin, w[k], 1)

    for r in range(2):
        r1, f, r2 = rise1[r], fall[r], rise2[r]
        assert (r1, f) == ((1000, 1700), (2500, 3200))[r]
        np.testing.assert_allclose([a_top[r], b_top[r]], middle_half_fit(r1, f, r1), rtol=1e-9)
        np.testing.assert_allclose([a_btm[r], b_btm[r]], middle_half_fit(f, r2, r1), rtol=1e-6)
        np.testing.assert_allclose([a_r1[r], b_r1[r]], [w[r1] - w[r1 - 1], w[r1]], rtol=1e-12)
        np.testing.assert_allclose(x_r1_top[r], (b_top[r] - b_r1[r]) / (a_r1[r] - a_top[r]), rtol=1e-12)
        np.testing.assert_allclose(x_btm_r2[r], (b_r2[r] - b_btm[r]) / (a_btm[r] - a_r2[r]), rtol=1e-12)
        assert on_start[r] == r1 + np.ceil(x_r1_top[r]) and on_end[r] == r1 + np.floor(x_top_fall[r])
        on = w[on_start[r]:on_end[r] + 1]
        assert on_power[r] == pytest.approx(on.mean(), rel=1e-12)
        assert on_max[r] == on.max() and on_min[r] == on.min()
        assert on_max_pos[r] == on_start[r] + np.argmax(on) - r1
        h = on.mean() / 2
        assert pw_threshold[r] == pytest.approx(h, rel=1e-15)
        # 50 % width: the first sample at or above h and the first at or below it after the top.
        assert pw_start[r] == r1 and w[r1 - 1] < h <= w[r1]
        assert pw_end[r] == f and w[f - 1] > h >= w[f]
        s = r1 + np.ceil(x_fall_btm[r])
        assert off_start[r] == max(s, f + 1)
        assert off_end[r] == min(r1 + np.floor(x_btm_r2[r]), r2 - 1)
        assert off_power[r] == pytest.approx(w[off_start[r]:off_end[r] + 1].mean(), rel=1e-12)


def spectrum_watts(i, q, on_start, on_end):
    out = np.full(16384, np.nan)
    N, enbw = pm.pulseOverlapFFT(i, q, out, on_start, on_end)
    return N, enbw, 10 ** ((out[:N] - 30) / 10)


@pytest.mark.parametrize("window, param", [("rect", 0.0), ("blackmanharris 4b", 0.0), ("nyquist", 0.25)])
def test_bin_centred_tone_keeps_its_power_with_any_window(window, param):
    assert pm.fspSetFFTWindow(window, param) == 0
    A, k = 3.0, 5
    t = np.arange(256)
    i, q = A * np.cos(2 * np.pi * k * t / 128), A * np.sin(2 * np.pi * k * t / 128)
    N, enbw, p = spectrum_watts(i, q, 100, 227)
    assert N == 128
    assert p[k] == pytest.approx(A * A / 100, rel=1e-9)
    assert enbw >= 1.0


def test_overlap_fft_sizes_and_refusals():
    i = np.random.default_rng(3).normal(size=300)
    out = np.full(128, np.nan)
    assert pm.pulseOverlapFFT(i, i, out, 10, 109)[0] == 128
    assert np.isfinite(out).all()
    out = np.full(128, 5.0)
    assert pm.pulseOverlapFFT(i, i, out, 10, 20)[0] == -1  # 11 samples
    assert (out == 5.0).all()
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        pm.pulseOverlapFFT(i, i, np.zeros(127), 10, 109)
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        pm.pulseOverlapFFT(i[:109], i, out, 10, 109)


def obw_reference(C, ratio, h, N):
    g = (1 - ratio) * C.sum() / 2
    cum = np.cumsum(C)
    j = min(int(np.argmax(cum > g)) if (cum > g).any() else len(C) - 1, len(C) - 1)
    x_left = j - (cum[j] - g) / C[j]
    rcum = np.cumsum(C[::-1])
    m = int(np.argmax(rcum > g))
    k = len(C) - 1 - m
    x_right = k + (rcum[m] - g) / C[k]
    return (x_left - h) / (N * TS), (x_right - h) / (N * TS)


def ebw_reference(C, ratio, h, N):
    p = int(np.argmax(C))
    level = ratio * C[p]
    k = p
    while k >= 0 and C[k] > level:
        k -= 1
    x_left = 0 if k < 0 else k + (level - C[k]) / (C[k + 1] - C[k])
    k = p
    while k < len(C) and C[k] > level:
        k += 1
    x_right = len(C) - 1 if k == len(C) else k - (level - C[k]) / (C[k - 1] - C[k])
    return (x_left - h) / (N * TS), (x_right - h) / (N * TS)


def channel_power_reference(p, N, enbw, bandwidth):
    f = N * TS * bandwidth / 2
    k = np.arange(int(np.floor(f)) + 1)
    weight = 0.1 * (np.abs(k[:, None] - 0.5 + 0.1 * np.arange(10)) <= f).sum(axis=1)
    return (weight[0] * p[0] + (weight[1:] * (p[k[1:]] + p[N - k[1:]])).sum()) / enbw


@pytest.mark.parametrize("bins", [1025, 301])
def test_obw_edges_against_cumsum(bins):
    assert pm.fspSetBins(bins) == 0
    rng = np.random.default_rng(7)
    n = 8192
    phase = np.cumsum(rng.normal(0, 0.3, n))  # constant power, a spread spectrum
    envelope = np.zeros(n)
    starts = (1000, 2500, 4000)
    for s in starts:
        envelope[s:s + 700] = 10.0
    i, q = envelope * np.cos(phase), envelope * np.sin(phase)
    result, _ = analyze(i, q)
    assert result == 2
    on_start, on_end = ref_points(2)[3:5]
    chan, obw_left, obw_right, ebw_left, ebw_right, carrier = doubles(pm.pulseGetFResults, 6, 2)
    for r in range(2):
        N, enbw, p = spectrum_watts(i, q, on_start[r], on_end[r])
        L = ((bins - 1) * N // 1024) | 1
        h = L // 2
        C = np.concatenate([p[N - h:], p[:h + 1]])
        left, right = obw_reference(C, 0.99, h, N)
        assert obw_left[r] == pytest.approx(left, rel=1e-6)
        assert obw_right[r] == pytest.approx(right, rel=1e-6)
        assert obw_left[r] < 0 < obw_right[r]
        left, right = ebw_reference(C, 10 ** -2.6, h, N)
        assert (ebw_left[r], ebw_right[r]) == (pytest.approx(left, rel=1e-6), pytest.approx(right, rel=1e-6))
        assert chan[r] == pytest.approx(channel_power_reference(p, N, enbw, 1e5), rel=1e-6)


def test_obw_ratio_one_and_bins_out_of_range_mark_the_edges():
    assert pm.pulseSetMeasParams(THRESHOLD, 1e5, 100.0, -26.0, 0, 0.0) == 0
    assert analyze(*bursts(4096, [1000, 2000, 3000], 400))[0] == 2
    _, obw_left, obw_right, _, _, _ = doubles(pm.pulseGetFResults, 6, 2)
    assert list(obw_left) == [1.0, 1.0] and list(obw_right) == [-1.0, -1.0]
    assert pm.pulseSetMeasParams(THRESHOLD, 1e5, 99.0, -26.0, 0, 0.0) == 0
    assert pm.fspSetBins(2000) == 0
    assert analyze(*bursts(4096, [1000, 2000, 3000], 400))[0] == 2
    _, obw_left, obw_right, ebw_left, ebw_right, _ = doubles(pm.pulseGetFResults, 6, 2)
    assert list(obw_left) == [1.0, 1.0] and list(ebw_right) == [-1.0, -1.0]


def test_mode_2_estimates_the_offset_and_flattens_the_phase():
    t = np.arange(2000)
    i, q = np.cos(2 * np.pi * 1000 * TS * t), np.sin(2 * np.pi * 1000 * TS * t)
    f = np.full(999, np.nan)
    assert pm.pulseGetFreqDeviation(i, q, f, 500, 1499, 0.0, 2, 0) == 0
    ok, offset = pm.pulseGetMeasParams()
    assert ok == 0 and offset == pytest.approx(1000.0, rel=1e-9)
    np.testing.assert_allclose(f, 0.0, atol=1e-6)
    # Without the offset removed the instantaneous frequency is the tone's.
    assert pm.pulseGetFreqDeviation(i, q, f, 500, 1499, 0.0, 0, 0) == 0
    np.testing.assert_allclose(f, 1000.0, rtol=1e-9)
    assert pm.pulseGetFreqDeviation(i, q, f, 500, 500, 0.0, 0, 0) == -1


def test_analysis_in_mode_2_takes_the_first_pulse_as_reference():
    n = 8192
    t = np.arange(n)
    envelope = np.zeros(n)
    for s in (1000, 2500, 4000):
        envelope[s:s + 700] = 10.0
    # 2 kHz in the first burst, 3 kHz after it: the estimate stays the first pulse's.
    frequency = np.where(t < 2000, 2000.0, 3000.0)
    tone = np.exp(2j * np.pi * np.cumsum(frequency) * TS)
    i, q = envelope * tone.real, envelope * tone.imag
    assert analyze(i, q, mode=2)[0] == 2
    assert pm.pulseGetMeasParams()[1] == pytest.approx(2000.0, rel=1e-6)
    carrier = doubles(pm.pulseGetFResults, 6, 2)[5]
    np.testing.assert_allclose(carrier, 0.0, atol=1e-3)


def test_ref_points_after_nothing_found():
    assert analyze(np.zeros(4096), np.zeros(4096))[0] == -4
    rise1, fall = ref_points(0)[:2]
    assert rise1[0] == -1 and fall[0] == 77


def test_getter_array_rules():
    assert analyze(*bursts(4096, [1000, 2000, 3000], 400))[0] == 2
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        pm.pulseGetXPoints(np.zeros(2), np.zeros(2), np.zeros(1), np.zeros(2))
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        pm.pulseGetXPoints(np.zeros(2), np.zeros(2), np.zeros(2, np.int32), np.zeros(2))
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        pm.pulseGetRefPoints(*[np.zeros(2, np.int32)] * 6, np.zeros(2))
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        pm.pulseAnalyze(np.zeros(10), np.zeros(10), np.zeros(9), 10, 0, 0, -1)
    with pytest.raises(ValueError, match="^The array is not an expected type$"):
        pm.pulseAnalyze(np.zeros(10), np.zeros(10), np.zeros(20)[::2], 10, 0, 0, -1)
    with pytest.raises(ValueError):
        pm.pulseSetMeasParams(THRESHOLD, 1e5, 99.0, -26.0, -1, 0.0)


def test_search_max_amp():
    i, q = np.array([1.0, -3.0, 2.0, 9.0]), np.array([2.0, 4.0, 0.0, 9.0])
    assert pm.pulseSearchMaxAmp(i, q, 3) == (0, 25.0)
    assert pm.pulseSearchMaxAmp(i, q, 0) == (0, 0.0)
    with pytest.raises(ValueError, match="^The length of array is too short$"):
        pm.pulseSearchMaxAmp(i, q, 5)


def analysis_with_trace_cleared_meanwhile():
    """Runs an analysis of 1001 pulses in another thread; this thread clears
    the tail of the power trace as soon as it sees the trace written. Gives
    the analysis' result: fewer pulses when the clearing came while the call
    was still searching."""
    n = 262144
    i, q = bursts(n, range(512, n - 600, 260), 130)
    w = np.full(n, np.nan)
    results = []
    worker = threading.Thread(target=lambda: results.append(pm.pulseAnalyze(i, q, w, n, 0, 0, -1)))
    worker.start()
    cleared = False
    while worker.is_alive():
        if not cleared and not np.isnan(w[n - 1]):
            w[250000:] = 0.0
            cleared = True
    worker.join()
    return results[0]


def test_other_threads_run_while_an_analysis_works():
    # A loaded machine may not schedule this thread during one search; any of
    # a few tries shows it. With the interpreter held no try can.
    results = [analysis_with_trace_cleared_meanwhile() for _ in range(6)]
    assert all(900 < r <= 1001 for r in results)
    assert min(results) < 1001
