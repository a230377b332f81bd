"""qvFspPhaseNoisePy as the scripts see it: the method table, the zone
table, the carrier measurement, the frequency deviation and settling points,
the zone curves, the spur phase and the curve helpers. Ts is 10 us (100 kHz)
unless a test sets another."""

import json
import math
import os
import subprocess
import sys

import numpy as np
import pytest

import qvFspPhaseNoisePy as pn

TS = 1e-5

METHODS = [
    ("fspSetSamplingInterval", "long fspSetSamplingInterval(double interval)"),
    ("fspSetCorrectionTable", "long fspSetCorrectionTable(double *gain, double *phase)"),
    ("pnSetZoneInfo", "long pnSetZoneInfo(int zoneNo, double startFreq, double span, int data1Offset, "
                      "int data2Offset, int dataRawOffset)"),
    ("pnDoFFT", "ret, carrierFreqError, carrierPower, nbw = pnDoFFT(double *iData, double *qData, double *wData, "
                "int flag, double carrierBW, double carrierFreqError, double span)"),
    ("pnGetFreqDeviation", "ret = pnGetFreqDeviation(double *iData, double *qData, double *fdData, int smoothing)"),
    ("pnCalcFreqSettlingTime", "ret, freq1, freq2, pos1, pos2 = pnCalcFreqSettlingTime(double *fdData, int nData, "
                               "double freqDeviation)"),
    ("pnCalcPhaseNoise", "ret = pnCalcPhaseNoise(double *wData, double *xData1, double *yData1, double *xData2, "
                         "double *yData2, double *rawData, int zoneStart, int zoneStop, int sideBand, "
                         "double carrierPower, double nbw, int smoothing)"),
    ("pnThinOutPNoiseData", "long pnThinOutPNoiseData(double *src, double startFreq, endFreq, int dstLen, "
                            "int validLen)"),
    ("pnCalcPeakPhi", "ret, peakPhi = pnCalcPeakPhi(double *avgFreq, double *avgCN, double *nonavgFreq, "
                      "double *nonavgCN, double threshold, double nbw)"),
    ("fspReverseOrder", "long fspReverseOrder(double *array)"),
]

TOO_SHORT = "The length of array is too short"


@pytest.fixture(autouse=True)
def sampling_interval():
    assert pn.fspSetSamplingInterval(TS) == 0


def tone(freq, n, amplitude=1.0):
    x = amplitude * np.exp(2j * np.pi * freq * TS * np.arange(n))
    return np.ascontiguousarray(x.real), np.ascontiguousarray(x.imag)


def test_method_table_and_error_class():
    names = [n for n in pn.__dict__ if not n.startswith("_") and n != "error"]
    assert names == [name for name, _ in METHODS]
    for name, doc in METHODS:
        assert getattr(pn, name).__doc__ == doc
    assert pn.error.__module__ + "." + pn.error.__name__ == "qvFspPhaseNoise.error"


def test_arrays_of_another_type_are_refused():
    with pytest.raises(ValueError, match="The array is not an expected type"):
        pn.fspReverseOrder(np.zeros(4, dtype=np.int32))
    with pytest.raises(ValueError, match="The array is not an expected type"):
        pn.fspReverseOrder(np.zeros(8)[::2])
    with pytest.raises(ValueError, match="The length of data need be the same"):
        pn.fspSetCorrectionTable(np.zeros(1024), np.zeros(512))


def test_sampling_interval_not_above_zero_is_refused_and_kept():
    i, q = tone(1000.0, 2048 + 1024)
    fd = np.zeros(i.size)
    assert pn.fspSetSamplingInterval(0.0) == -1
    assert pn.fspSetSamplingInterval(-1.0) == -1
    assert pn.pnGetFreqDeviation(i, q, fd, 1) == 2047
    np.testing.assert_allclose(fd[:2047], 1000.0, rtol=1e-9)


def test_correction_table_corrects_the_record_in_place():
    # In a fresh interpreter: the table stays for every later call.
    code = """
ts = 1e-5
pn.fspSetSamplingInterval(ts)
x = np.exp(2j * np.pi * 1000.0 * ts * np.arange(5120))
results = [pn.fspSetCorrectionTable(np.zeros(100), np.zeros(100))]
i, q, w = x.real.copy(), x.imag.copy(), np.zeros(4096)
results.append(pn.pnDoFFT(i, q, w, 5, 1000.0, 0.0)[2])
results.append(pn.fspSetCorrectionTable(np.full(1024, -6.020599913279624), np.zeros(1024)))
i, q = x.real.copy(), x.imag.copy()
results.append(pn.pnDoFFT(i, q, w, 5, 1000.0, 0.0)[2])
results.append(float(np.abs(i[1000] + 1j * q[1000])))
print(json.dumps(results))
"""
    out = subprocess.run([sys.executable, "-c", "import json\nimport numpy as np\nimport qvFspPhaseNoisePy as pn\n"
                          + code], check=True, capture_output=True, text=True, env=os.environ, timeout=120)
    refused, plain, built, corrected, amplitude = json.loads(out.stdout)
    assert refused == -1 and built == 0
    assert plain == pytest.approx(0.01, rel=1e-4)
    assert corrected == pytest.approx(0.04, rel=1e-4)  # 6 dB of gain made up: twice the amplitude
    assert amplitude == pytest.approx(2.0, rel=1e-4)


# --- Carrier measurement ---

NW = 4096


def measure(freq, flags, carrier_bw=1000.0, error=0.0, *extra, amplitude=1.0):
    i, q = tone(freq, NW + 1024, amplitude)
    w = np.zeros(NW)
    return pn.pnDoFFT(i, q, w, flags, carrier_bw, error, *extra), w


def test_carrier_error_is_estimated_and_the_derotated_spectrum_peaks_at_dc():
    (ret, error, _, _), w = measure(1000.0, 1)
    assert ret == 0
    assert error == pytest.approx(1000.0, abs=0.05)
    assert np.argmax(w) == round(1000.0 * NW * TS)  # the spectrum as measured
    (ret, error, _, _), w = measure(1000.0, 3)
    assert ret == 0 and error == pytest.approx(1000.0, abs=0.05)
    assert np.argmax(w) == 0


def test_carrier_on_a_negative_frequency():
    (ret, error, _, _), _ = measure(-2500.0, 1, 500.0)
    assert ret == 0 and error == pytest.approx(-2500.0, abs=0.05)


def test_carrier_power_and_noise_bandwidth():
    (ret, error, power, nbw), w = measure(1000.0, 5, 1000.0, amplitude=3.0)
    assert ret == 0
    assert power == pytest.approx(9.0 / 100, rel=1e-4)
    # The spectrum handed back is the measured one, not the de-rotated one.
    assert np.argmax(w) == round(1000.0 * NW * TS)
    k = np.arange(NW)
    t = (k - NW // 2) * 2 * np.pi / NW
    win = 0.35875 + 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) + 0.01168 * np.cos(3 * t)
    enbw = NW * np.sum(win ** 2) / np.sum(win) ** 2
    assert nbw == pytest.approx(enbw / (NW * TS), rel=1e-9)


def test_carrier_error_given_is_used_without_estimation():
    (ret, error, power, _), w = measure(1000.0, 6, 1000.0, 1000.0)
    assert ret == 0 and error == 1000.0
    assert np.argmax(w) == 0 and power == pytest.approx(0.01, rel=1e-4)


def test_bandwidth_wider_than_the_span_is_reported_after_the_spectrum():
    (ret, _, _, _), w = measure(1000.0, 4, 9000.0, 1000.0, 10000.0)
    assert ret == -2
    assert np.argmax(w) == round(1000.0 * NW * TS) and w.max() > 0
    (ret, _, _, _), _ = measure(1000.0, 4, 7900.0, 1000.0, 10000.0)
    assert ret == 0


def test_without_span_the_sampling_rate_is_the_span():
    # 1/Ts = 100 kHz: 97 kHz fits beside twice the 1 kHz error, 99 kHz does not.
    assert measure(1000.0, 4, 99000.0, 1000.0)[0][0] == -2
    assert measure(1000.0, 4, 97000.0, 1000.0)[0][0] == 0
    assert measure(1000.0, 4, 99000.0, 1000.0, -5.0)[0][0] == -2


@pytest.mark.parametrize("n_i, n_q, n_w, message", [
    (5120, 5120, 1000, "power of two"),
    (5120, 5120, 131072, "power of two"),
    (5120, 5119, 4096, TOO_SHORT),
    (4096 + 511, 4096 + 511, 4096, TOO_SHORT),
])
def test_do_fft_guards(n_i, n_q, n_w, message):
    with pytest.raises(ValueError, match=message):
        pn.pnDoFFT(np.zeros(n_i), np.zeros(n_q), np.zeros(n_w), 1, 1000.0, 0.0)


# --- Frequency deviation and settling ---

def fm_signal(n, seed=1):
    rng = np.random.default_rng(seed)
    freq = 2000.0 * np.cumsum(rng.normal(size=n)) / np.sqrt(n)
    x = 2.0 * np.exp(2j * np.pi * TS * np.cumsum(freq))
    return x


@pytest.mark.parametrize("smoothing, count", [(1, 3071), (0, 3071), (5, 3067)])
def test_frequency_deviation_against_numpy(smoothing, count):
    x = fm_signal(4096)
    i, q = np.ascontiguousarray(x.real), np.ascontiguousarray(x.imag)
    fd = np.zeros(4096)
    assert pn.pnGetFreqDeviation(i, q, fd, smoothing) == count
    expected = np.diff(np.unwrap(np.angle(x[512:4096 - 512]))) / (2 * np.pi * TS)
    if smoothing > 1:
        expected = np.convolve(expected, np.ones(smoothing) / smoothing, mode="valid")[:count]
    np.testing.assert_allclose(fd[:count], expected, rtol=1e-9, atol=1e-6)


def test_frequency_deviation_guards():
    with pytest.raises(ValueError, match=TOO_SHORT):
        pn.pnGetFreqDeviation(np.zeros(4096), np.zeros(4096), np.zeros(4095), 1)
    with pytest.raises(ValueError, match=TOO_SHORT):
        pn.pnGetFreqDeviation(np.zeros(4096), np.zeros(4000), np.zeros(4096), 1)


def test_settling_points_of_a_frequency_step():
    fd = np.zeros(6000)
    fd[3000:] = 10000.0
    fd[3000:3050] = 10500.0  # overshoot outside the final band
    ret, freq1, freq2, pos1, pos2 = pn.pnCalcFreqSettlingTime(fd, 6000, 100.0)
    assert ret == 0
    assert freq1 == pytest.approx(0.0) and freq2 == pytest.approx(10000.0)
    assert (pos1, pos2) == (3000, 3049)


def test_settling_of_a_steady_frequency_and_too_few_values():
    fd = np.full(4096, 500.0)
    assert pn.pnCalcFreqSettlingTime(fd, 4096, 10.0) == (0, 500.0, 500.0, -1, -1)
    assert pn.pnCalcFreqSettlingTime(fd, 2047, 10.0)[0] == -101
    with pytest.raises(ValueError, match=TOO_SHORT):
        pn.pnCalcFreqSettlingTime(fd, 4097, 10.0)


# --- Zone table and curves ---

def curve_arrays(n1=202, n2=84, n_raw=400):
    return np.zeros(n1), np.zeros(n1), np.zeros(n2), np.zeros(n2), np.zeros(n_raw)


def set_two_zones(start=1000.0, span=20000.0, pairs_points=40):
    # Zone 0 covers bins 1680 .. 2048 of a 4096-point spectrum: 369 raw points.
    assert pn.pnSetZoneInfo(0, start, span, 0, 0, 0) == 0
    assert pn.pnSetZoneInfo(1, 10 * start, span, 101, pairs_points, 369) == 0


def raw_window(raw, i, l, big_l, s):
    """The s raw values of curve point i: moved to the zone's start when it
    begins on a 0, to end at the next zone's start when it ends on one."""
    def clamp(t):
        return max(0, min(t, raw.size - s))
    t = clamp(math.floor((10 ** (i / 100) - 1) * (big_l - l) / 9 + 0.5) + l - s // 2)
    if raw[t] == 0:
        t = l
    if raw[t + s - 1] == 0:
        t = big_l - s + 1
    t = clamp(t)
    return raw[t:t + s]


def envelope_segments(raw, l, big_l, pairs_points):
    h = pairs_points // 2
    step = (big_l - l) / h
    position, index = float(l), l
    for _ in range(h + 1):
        position += step
        end = math.floor(position + 0.5)
        first, last = index, end
        if last > raw.size:
            first -= last - raw.size
            last = raw.size
        yield raw[first:max(last, first + 1)]
        index = end


def test_flat_raw_spectrum_gives_a_flat_curve_over_a_decade():
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    w = np.full(NW, 4e-6)
    assert pn.pnCalcPhaseNoise(w, x1, y1, x2, y2, raw, 0, 1, 1, 2e-3, 0.5) == 0
    level = 10 * np.log10(4e-6 / (2e-3 * 0.5))
    np.testing.assert_allclose(y1[:101], level)
    np.testing.assert_allclose(x1[:101], 1000.0 * 10 ** (np.arange(101) / 100))
    assert x1[100] == pytest.approx(10000.0)
    np.testing.assert_allclose(raw[:369], 4e-6 / 1e-3)
    np.testing.assert_allclose(y2[:40], level)
    # The last pair lies at the next zone's start, on its raw points (not set).
    np.testing.assert_array_equal(y2[40:42], -1000.0)


def test_median_curve_and_envelope_against_numpy():
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    rng = np.random.default_rng(7)
    w = rng.uniform(0.5, 1.5, NW)
    spectrum = np.concatenate([w[NW // 2:], w[:NW // 2]])  # the upper sideband order
    assert pn.pnCalcPhaseNoise(w.copy(), x1, y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0, 11) == 0
    np.testing.assert_array_equal(raw[:369], spectrum[1680:2049])
    medians = [np.median(raw_window(raw, i, 0, 369, 11)) for i in range(101)]
    np.testing.assert_allclose(y1[:101], 10 * np.log10(medians), rtol=1e-12)
    segments = list(envelope_segments(raw, 0, 369, 40))
    assert len(segments) == 21 and np.all(np.concatenate(segments[:20]) > 0)
    np.testing.assert_allclose(y2[0:40:2], [10 * np.log10(s.max()) for s in segments[:20]], rtol=1e-12)
    np.testing.assert_allclose(y2[1:40:2], [10 * np.log10(s.min()) for s in segments[:20]], rtol=1e-12)
    c = 9000.0 / 40
    np.testing.assert_allclose(x2[0:42:2], 1000.0 + 2 * c * np.arange(21))
    np.testing.assert_allclose(x2[1:42:2], 1000.0 + c + 2 * c * np.arange(21))


def test_lower_sideband_and_first_point_kept_when_set():
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    y1[0], x1[0], y2[0] = -55.0, 123.0, -66.0
    w = np.arange(NW, dtype=float) + 1.0
    assert pn.pnCalcPhaseNoise(w, x1, y1, x2, y2, raw, 0, 1, 0, 1.0, 1.0, 1) == 0
    # Each half reversed: index 2048 + k holds bin -(k + 1).
    lower = np.concatenate([(np.arange(NW // 2) + 1.0)[::-1], (np.arange(NW // 2, NW) + 1.0)[::-1]])
    np.testing.assert_array_equal(raw[:369], lower[1680:2049])
    assert (x1[0], y1[0], y2[0]) == (123.0, -55.0, -66.0)
    expected = [10 * np.log10(raw_window(raw, i, 0, 369, 1)[0]) for i in range(1, 101)]
    np.testing.assert_allclose(y1[1:101], expected, rtol=1e-12)


def test_zero_raw_values_give_minus_1000_db():
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.zeros(NW), x1, y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0, 3) == 0
    np.testing.assert_array_equal(y1[:101], -1000.0)
    np.testing.assert_array_equal(y2[:42], -1000.0)


def test_zone_set_makes_the_next_zone_start_a_decade_higher():
    assert pn.pnSetZoneInfo(2, 1000.0, 20000.0, 0, 0, 0) == 0
    assert pn.pnSetZoneInfo(3, 0.0, 20000.0, 101, 40, 369) == 0
    assert pn.pnSetZoneInfo(2, 1000.0, 20000.0, 0, 0, 0) == 0  # zone 3 now starts at 10 kHz
    x1, y1, x2, y2, raw = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.ones(NW), x1, y1, x2, y2, raw, 2, 3, 1, 1.0, 1.0) == 0
    assert x1[100] == pytest.approx(10000.0)
    assert x2[1] - x2[0] == pytest.approx(9000.0 / 40)


def test_zone_numbers_and_clearing():
    assert pn.pnSetZoneInfo(9, 1.0, 1.0, 0, 0, 0) == -1
    assert pn.pnSetZoneInfo(-2, 1.0, 1.0, 0, 0, 0) == -1
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.ones(NW), x1, y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0) == 0
    # A spur at 2 kHz is counted in zone 0's bandwidth while the zone is done.
    avg_f = np.array([100.0, 100000.0])
    avg_cn = np.array([-100.0, -100.0])
    non_f = np.array([1000.0, 2000.0, 3000.0])
    non_cn = np.array([-100.0, -40.0, -100.0])
    assert pn.pnCalcPeakPhi(avg_f, avg_cn, non_f, non_cn, 10.0, 0.0) == (0, pytest.approx(0.02))
    assert pn.pnSetZoneInfo(-1, 0.0, 0.0, 0, 0, 0) == 0
    # Not done: zone 1's bandwidth, never set, counts as 1e-30.
    ret, phi = pn.pnCalcPeakPhi(avg_f, avg_cn, non_f, non_cn, 10.0, -1.0)
    assert ret == 0 and phi == pytest.approx(0.02 * 10 ** (-30 / 2))
    # The zones themselves stay: the same curves come again.
    x1b, y1b, x2b, y2b, rawb = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.ones(NW), x1b, y1b, x2b, y2b, rawb, 0, 1, 1, 1.0, 1.0) == 0
    np.testing.assert_array_equal(x1b, x1)


@pytest.mark.parametrize("start, stop", [(9, 10), (-1, 1), (0, 10)])
def test_zones_outside_the_table(start, stop):
    x1, y1, x2, y2, raw = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.ones(NW), x1, y1, x2, y2, raw, start, stop, 1, 1.0, 1.0) == -1
    assert not raw.any()


def test_zone_bins_outside_the_spectrum():
    assert pn.pnSetZoneInfo(0, 1000.0, 200000.0, 0, 0, 0) == 0
    assert pn.pnSetZoneInfo(1, 10000.0, 20000.0, 101, 40, 369) == 0
    x1, y1, x2, y2, raw = curve_arrays()
    assert pn.pnCalcPhaseNoise(np.ones(NW), x1, y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0) == -1


@pytest.mark.parametrize("sizes, smoothing, message", [
    ((100, 84, 400), 11, TOO_SHORT),   # 101 curve points
    ((202, 41, 400), 11, TOO_SHORT),   # 21 envelope pairs
    ((202, 84, 369), 11, TOO_SHORT),   # the raw point at zone 1's start is read
    ((202, 84, 400), 0, "smoothing"),
    ((202, 84, 400), 401, "smoothing"),
])
def test_zone_room_guards(sizes, smoothing, message):
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays(*sizes)
    before = raw.copy()
    with pytest.raises(ValueError, match=message):
        pn.pnCalcPhaseNoise(np.ones(NW), x1, y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0, smoothing)
    np.testing.assert_array_equal(raw, before)


def test_x_arrays_shorter_than_y_arrays():
    set_two_zones()
    x1, y1, x2, y2, raw = curve_arrays()
    with pytest.raises(ValueError, match=TOO_SHORT):
        pn.pnCalcPhaseNoise(np.ones(NW), x1[:150], y1, x2, y2, raw, 0, 1, 1, 1.0, 1.0)


STEPPED_SPAN = 78200.0  # floor(span Ts 1024) = 800


def set_stepped_zone():
    assert pn.pnSetZoneInfo(6, 1e5, STEPPED_SPAN, 0, 0, 0) == 0
    assert pn.pnSetZoneInfo(7, 1e6, STEPPED_SPAN, 101, 40, 7201) == 0


def test_stepped_zone_needs_nine_spectra_of_800_points():
    set_stepped_zone()
    x1, y1, x2, y2, raw = curve_arrays(n_raw=7300)
    assert pn.pnCalcPhaseNoise(np.ones(8192), x1, y1, x2, y2, raw, 6, 7, 1, 1.0, 1.0) == -1
    assert pn.pnSetZoneInfo(6, 1e5, 70000.0, 0, 0, 0) == 0
    assert pn.pnCalcPhaseNoise(np.ones(9216), x1, y1, x2, y2, raw, 6, 7, 1, 1.0, 1.0) == -1


@pytest.mark.parametrize("side_band", [1, 0])
def test_stepped_zone_places_each_spectrum_800_points_apart(side_band):
    set_stepped_zone()
    x1, y1, x2, y2, raw = curve_arrays(n_raw=7300)
    blocks = np.arange(9)[:, None] * 10000.0 + np.arange(1024)[None, :] + 1.0
    assert pn.pnCalcPhaseNoise(blocks.ravel().copy(), x1, y1, x2, y2, raw, 6, 7, side_band, 2.0, 1.0) == 0
    m = np.arange(801)
    for b in range(9):
        if side_band:
            bins = m - 400
        else:
            bins = np.where(m < 400, 399 - m, -(m - 400 + 1))
        expected = blocks[b][bins % 1024] / 2.0
        got = raw[800 * b:800 * b + 801]
        # The later spectrum wins where two meet.
        limit = 801 if b == 8 else 800
        np.testing.assert_array_equal(got[:limit], expected[:limit])
    assert np.all(y1[:101] != 0)


# --- Spurs ---

def test_peak_phi_without_spur_is_zero_and_one_spur_in_one_hertz():
    avg_f = np.array([10.0, 100.0, 1000.0, 10000.0])
    avg_cn = np.array([-80.0, -90.0, -100.0, -110.0])
    non_f = np.array([20.0, 200.0, 500.0, 2000.0, 5000.0])
    non_cn = np.array([-81.0, -91.0, -100.0, -105.0, -109.0])
    assert pn.pnCalcPeakPhi(avg_f, avg_cn, non_f, non_cn, 6.0, 1.0) == (0, 0.0)
    non_cn[2] = -40.0
    ret, phi = pn.pnCalcPeakPhi(avg_f, avg_cn, non_f, non_cn, 6.0, 1.0)
    assert ret == 0 and phi == pytest.approx(0.02)


def test_peak_phi_runs_interpolation_and_bandwidth():
    avg_f = np.array([100.0, 200.0])
    avg_cn = np.array([-100.0, -90.0])
    # Linear in power halfway: 10 log10((1e-10 + 1e-9) / 2).
    half = 10 * np.log10(5.5e-10)
    non_f = np.array([50.0, 150.0, 160.0, 170.0, 300.0])
    non_cn = np.array([-100.0, half + 3.0, -60.0, half - 1.0, -50.0])
    ret, phi = pn.pnCalcPeakPhi(avg_f, avg_cn, non_f, non_cn, 3.0 - 1e-9, 100.0)
    # Run 150..160 (peak -60), then 300 (peak -50, run reaches the end), each in 100 Hz.
    expected = 2 * (10 ** ((-60 + 20) / 20) + 10 ** ((-50 + 20) / 20))
    assert ret == 0 and phi == pytest.approx(expected)


# --- Curve helpers ---

def test_thin_out_takes_the_largest_of_each_ten():
    rng = np.random.default_rng(3)
    src = rng.normal(size=1001)
    ret, x, y = pn.pnThinOutPNoiseData(src, 100.0, 1100.0, 101, 1001)
    assert ret == 0 and x.size == 101 and y.size == 101
    np.testing.assert_allclose(x, 100.0 + 10.0 * np.arange(101))
    expected = [src[10 * k:10 * k + 10].max() for k in range(100)] + [src[991:1001].max()]
    np.testing.assert_array_equal(y, expected)


def test_thin_out_guards():
    with pytest.raises(ValueError, match="dstLen"):
        pn.pnThinOutPNoiseData(np.zeros(10), 0.0, 1.0, 1, 10)
    with pytest.raises(ValueError, match=TOO_SHORT):
        pn.pnThinOutPNoiseData(np.zeros(0), 0.0, 1.0, 2, 10)


@pytest.mark.parametrize("values", [[1.0, 2.0, 3.0], [7.0], []])
def test_reverse_order(values):
    a = np.array(values, dtype=float)
    assert pn.fspReverseOrder(a) == 0
    np.testing.assert_array_equal(a, values[::-1])
