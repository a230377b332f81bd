"""qvCalcTimePy as the scripts see it: the method table, the time-domain
traces against NumPy and hand-computed cases, averages, vector helpers and
the conditioning methods."""

import math

import numpy as np
import pytest

import qvCalcTimePy as ct

PI = math.pi


def tone(n, step, start=0.0, amplitude=1.0):
    phase = start + step * np.arange(n)
    return amplitude * np.cos(phase), amplitude * np.sin(phase)


def test_method_table_in_order():
    names = [n for n in ct.__dict__ if not n.startswith("__") and n != "error"]
    assert names == ["GetAmplitudeData", "GetFrequencyData", "GetIQData", "GetPhaseData", "PhaseNormalize",
                     "ippsAdd", "ippsMul", "ippsSum", "fspSetSamplingRate", "fspSetSymbolRate",
                     "fspSetFlatnessTable", "fspSetMeasurementFilter", "fspOverlapProcess", "AverageData",
                     "AverageDbmData"]
    assert ct.error.__module__ + "." + ct.error.__name__ == "qvCalcTimePy.error"
    assert ct.PhaseNormalize.__doc__ == "(phase, scale) -> pahse"


@pytest.mark.parametrize("args, expected", [
    ((3.5,), 3.5 - 2 * PI),
    ((3.5, 2), 3.5),
    ((-PI,), PI),
    ((PI,), PI),
    ((7.0, 0), 7.0),
    ((-3 * PI - 0.5, 1), PI - 0.5),
])
def test_phase_normalize(args, expected):
    assert ct.PhaseNormalize(*args) == pytest.approx(expected, abs=1e-12)


def test_phase_data_unwrapped_and_wrapped():
    i, q = tone(100, 0.1)
    mask = np.zeros(100, np.int32)
    line = ct.GetPhaseData(0, 0.0, i, q, mask)
    np.testing.assert_allclose(line, 0.1 * np.arange(100), atol=1e-9)
    np.testing.assert_allclose(line, np.unwrap(np.arctan2(q, i)), atol=1e-9)
    wrapped = ct.GetPhaseData(1, 0.0, i, q, mask)
    assert wrapped.max() <= PI and wrapped.min() > -PI
    np.testing.assert_allclose(np.exp(1j * wrapped), np.exp(1j * line), atol=1e-9)
    assert np.any(np.diff(wrapped) < -6)  # wraps at pi


# Phases of the samples, caller's mask, expected unwrapped phase (scale 0).
GAP_CASES = [
    # a zero sample: atan2 gives 0 there, the steps around it are taken as gap steps
    ([1.0, None, -2.5], [0, 0, 0], [1.0, 0.0, -2.5], [0, -1, 0]),
    # a 2.0 rad step after a masked sample from a positive phase is steered back by 2 pi
    ([1.0, 1.2, 3.2], [0, -1, 0], [1.0, 1.2, 3.2 - 2 * PI], [0, -1, 0]),
    # the same step without the mask is followed
    ([1.0, 1.2, 3.2], [0, 0, 0], [1.0, 1.2, 3.2], [0, 0, 0]),
    # a negative phase and a step below -pi/2 across the gap gains 2 pi
    ([-1.0, -1.2, -3.2], [0, -1, 0], [-1.0, -1.2, -3.2 + 2 * PI], [0, -1, 0]),
]


@pytest.mark.parametrize("phases, mask_in, expected, mask_out", GAP_CASES)
def test_phase_gap_rule(phases, mask_in, expected, mask_out):
    i = np.array([0.0 if p is None else math.cos(p) for p in phases])
    q = np.array([0.0 if p is None else math.sin(p) for p in phases])
    mask = np.array(mask_in, np.int32)
    np.testing.assert_allclose(ct.GetPhaseData(0, 0.0, i, q, mask), expected, atol=1e-12)
    assert mask.tolist() == mask_out


def test_frequency_of_a_tone_and_a_zero_sample():
    n, dt, center = 200, 10e-6, 5e6
    i, q = tone(n, 2 * PI * 1000 * dt)
    mask = np.zeros(n, np.int32)
    carrier, freq = ct.GetFrequencyData(center, dt, i, q, mask)
    np.testing.assert_allclose(freq, center + 1000, rtol=0, atol=1e-6)
    assert carrier == pytest.approx(center + 1000, abs=1e-6)
    i[50] = q[50] = 0.0
    carrier, freq = ct.GetFrequencyData(center, dt, i, q, mask)
    assert freq[49] == center and freq[50] == center
    assert mask[50] == -1 and mask.sum() == -1
    np.testing.assert_allclose(np.delete(freq, [49, 50]), center + 1000, atol=1e-6)
    assert carrier == pytest.approx(center + 1000, abs=1e-6)


def test_frequency_averaging_window():
    # steps 0.09 pi (counted), 0.2 pi (too large), 0.05 pi (counted), 0.05 pi
    # into a sample of power ratio 0.49 (not counted); deltaT 1 s
    phases = np.array([0, 0.09, 0.29, 0.34, 0.39]) * PI
    amps = np.array([1, 1, 1, 1, 0.7])
    i, q = amps * np.cos(phases), amps * np.sin(phases)
    mask = np.zeros(5, np.int32)
    carrier, freq = ct.GetFrequencyData(100.0, 1.0, i, q, mask)
    np.testing.assert_allclose(freq, 100 + np.array([0.045, 0.1, 0.025, 0.025, 0.025]), atol=1e-12)
    assert carrier == pytest.approx(100 + (0.045 + 0.025) / 2, abs=1e-12)


def test_iq_derotation():
    n, dt, f, start = 500, 1e-6, 12_345.0, 0.7
    i, q = tone(n, 2 * PI * f * dt, start, amplitude=2.0)
    mask = np.zeros(n, np.int32)
    average, roti, rotq = ct.GetIQData(f, dt, -start, i, q, mask)
    np.testing.assert_allclose(roti, 2.0, atol=1e-9)
    np.testing.assert_allclose(rotq, 0.0, atol=1e-9)
    assert average == pytest.approx(0.0, abs=1e-9)
    expected = (i + 1j * q) * np.exp(1j * (-start - 2 * PI * dt * f * np.arange(n)))
    np.testing.assert_allclose(roti + 1j * rotq, expected, atol=1e-12)


def test_delta_t_must_be_positive():
    a = np.ones(4)
    m = np.zeros(4, np.int32)
    for call in (lambda: ct.GetFrequencyData(0.0, 0.0, a, a, m), lambda: ct.GetIQData(1.0, 0.0, 0.0, a, a, m)):
        with pytest.raises(ValueError, match="^deltaT must be more 0$"):
            call()


def test_argument_checks():
    a = np.ones(4)
    with pytest.raises(ValueError, match="^length of Data must be same$"):
        ct.GetPhaseData(0, 0.0, a, np.ones(3), np.zeros(4, np.int32))
    with pytest.raises(ValueError, match="^array must be one-dimensional and of type LONG$"):
        ct.GetPhaseData(0, 0.0, a, a, np.zeros(4))
    with pytest.raises(ValueError, match="^array must be contiguous$"):
        ct.ippsSum(np.ones(8)[::2])
    with pytest.raises(ValueError, match="^must be same length$"):
        ct.AverageData(2, a, np.zeros(4, np.int32), np.ones(3), np.zeros(4, np.int32))


def test_amplitude_mask_and_ratio_clamp():
    rng = np.random.default_rng(3)
    i, q = rng.normal(size=300), rng.normal(size=300)
    p = (i * i + q * q) * 0.01
    average, amplitude, mask = ct.GetAmplitudeData(0.5, i, q)
    assert average == pytest.approx(p.mean(), rel=1e-12)
    np.testing.assert_allclose(amplitude, p, rtol=1e-15)
    assert mask.dtype == np.int32 and mask.tolist() == np.where(p < p.mean() * 0.5, -1, 0).tolist()
    # powers just below the mean: ratio 1 acts as 0.977 and keeps 0.98 of the mean
    i = np.sqrt(np.array([0.98, 0.98, 1.04]) * 100)
    _, _, mask = ct.GetAmplitudeData(1.0, i, np.zeros(3))
    assert mask.tolist() == [0, 0, 0]
    _, _, mask = ct.GetAmplitudeData(-1.0, np.array([0.0, 1.0]), np.zeros(2))
    assert mask.tolist() == [-1, 0]


@pytest.mark.parametrize("unit, convert", [
    ("W", lambda p: p),
    ("V", lambda p: np.sqrt(50 * p)),
    ("dBm", lambda p: 10 * np.log10(p) + 30),
    ("dBuV", lambda p: 10 * np.log10(p) + 140 - 10 * math.log10(2)),
    ("dB\u00b5V", lambda p: 10 * np.log10(p) + 140 - 10 * math.log10(2)),
    ("other", lambda p: p),
])
def test_amplitude_units(unit, convert):
    i = np.array([1.0, 3.0, 0.0])
    _, amplitude, mask = ct.GetAmplitudeData(0.0, i, np.zeros(3), unit)
    p = i[:2] ** 2 * 0.01
    np.testing.assert_allclose(amplitude[:2], convert(p), rtol=1e-12)
    assert mask.tolist() == [0, 0, -1]
    assert amplitude[2] == (-1000.0 if unit.startswith("dB") else convert(0.0))


def test_average_dbm_data():
    rslt = np.array([0.0, 0.0])
    rsltmsk = np.zeros(2, np.int32)
    ct.AverageDbmData(2, np.array([-3.0103, -3.0103]), np.array([0, -1], np.int32), rslt, rsltmsk)
    assert rslt[0] == pytest.approx(-1.2494, abs=1e-4)
    assert rslt[1] == -1000.0 and rsltmsk.tolist() == [0, -1]
    ct.AverageDbmData(1, np.array([5.0, 6.0]), np.array([0, -1], np.int32), rslt, rsltmsk)
    assert rslt.tolist() == [5.0, 6.0] and rsltmsk.tolist() == [0, -1]


def test_average_data():
    rslt = np.array([1.0, 2.0, 3.0])
    rsltmsk = np.array([0, -1, 0], np.int32)
    ct.AverageData(4, np.array([5.0, 6.0, 7.0]), np.array([0, 0, -1], np.int32), rslt, rsltmsk)
    np.testing.assert_allclose(rslt, [(3 + 5) / 4, (6 + 6) / 4, (9 + 7) / 4])
    assert rsltmsk.tolist() == [0, -1, -1]
    ct.AverageData(0, np.array([5.0, 6.0, 7.0]), np.zeros(3, np.int32), rslt, rsltmsk)
    assert rslt.tolist() == [5.0, 6.0, 7.0] and rsltmsk.tolist() == [0, 0, 0]


def test_vector_helpers_against_numpy():
    rng = np.random.default_rng(5)
    data = rng.normal(size=1001)
    buffer = data.copy()
    assert ct.ippsSum(buffer) == pytest.approx(data.sum(), rel=1e-12)
    assert ct.ippsAdd(buffer, 2.5) is None
    np.testing.assert_allclose(buffer, data + 2.5, rtol=1e-15)
    assert ct.ippsMul(buffer, -3.0) is None
    np.testing.assert_allclose(buffer, (data + 2.5) * -3.0, rtol=1e-15)
    assert ct.ippsSum(np.zeros(0)) == 0.0
    readonly = np.ones(4)
    readonly.flags.writeable = False
    with pytest.raises(ValueError):
        ct.ippsAdd(readonly, 1.0)


def test_conditioning_methods():
    assert ct.fspSetSamplingRate(0.0) == -1
    assert ct.fspSetSamplingRate(-5.0) == -1
    assert ct.fspSetSamplingRate(1e6) == 0
    assert ct.fspSetSymbolRate(1e5) == 0
    assert ct.fspSetFlatnessTable(np.zeros(32), np.zeros(32)) == -1
    assert ct.fspSetFlatnessTable(np.zeros(256), np.zeros(256)) == 0
    assert ct.fspSetMeasurementFilter("none at all", 0.3) == -1  # unknown name: filter off
    rng = np.random.default_rng(9)
    i, q = rng.normal(size=3000), rng.normal(size=3000)
    idst, qdst = np.zeros(3000), np.zeros(3000)
    assert ct.fspOverlapProcess(i, q, idst, qdst) == 0
    # the framework's transform runs in single precision here
    np.testing.assert_allclose(idst, i, atol=1e-5)
    np.testing.assert_allclose(qdst, q, atol=1e-5)
    with pytest.raises(ValueError, match="^must be same length$"):
        ct.fspOverlapProcess(i, q, idst, np.zeros(5))
