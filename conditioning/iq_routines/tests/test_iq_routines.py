"""The shared I/Q routines against NumPy/SciPy and their documented edge cases."""

import ctypes
import math

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

from conftest import ptr, random_iq

TOL = 1e-12


def parts(x):
    return np.ascontiguousarray(x.real).copy(), np.ascontiguousarray(x.imag).copy()


def turn(lib_call, x, start, step, in_place):
    """Runs a rotation routine on a complex record: the complex result."""
    i, q = parts(x)
    if in_place:
        lib_call(ptr(i), ptr(q), start, step, len(x), ptr(i), ptr(q))
        return i + 1j * q
    out_i, out_q = np.full(len(x), np.nan), np.full(len(x), np.nan)
    lib_call(ptr(i), ptr(q), start, step, len(x), ptr(out_i), ptr(out_q))
    np.testing.assert_array_equal(i + 1j * q, x)  # the input is left alone
    return out_i + 1j * out_q


@pytest.mark.parametrize("start,step", [(0.3, 0.01), (-2.0, 1.7), (math.pi / 2, 0.0), (0.0, -0.25)])
@pytest.mark.parametrize("in_place", [False, True])
def test_rotations_match_the_complex_exponential(iq, start, step, in_place):
    x = random_iq(4000, 1)
    ramp = start + np.arange(len(x)) * step
    np.testing.assert_allclose(turn(iq.probeRotateIQ, x, start, step, in_place), x * np.exp(1j * ramp), atol=1e-12)
    # The derotation's phasor recurrence drifts by a rounding per sample.
    np.testing.assert_allclose(turn(iq.probeDerotateIQ, x, start, step, in_place), x * np.exp(-1j * ramp), atol=1e-9)


def test_rotation_edge_points(iq):
    one = np.array([1.0 + 0j])
    np.testing.assert_allclose(turn(iq.probeRotateIQ, one, math.pi / 2, 0.0, False), [1j], atol=TOL)
    np.testing.assert_allclose(turn(iq.probeDerotateIQ, one, math.pi / 2, 0.0, False), [-1j], atol=TOL)
    x = random_iq(17, 2)
    np.testing.assert_array_equal(turn(iq.probeDerotateIQ, x, 0.0, 0.0, False), x)  # a plain copy


def test_scale_reference_to_measured_rms(iq):
    measured, reference = random_iq(500, 3) * 2.5, random_iq(500, 4)
    rms = math.sqrt(np.mean(np.abs(measured) ** 2))
    mi, mq = parts(measured)
    ri, rq = parts(reference)
    got = iq.probeScaleReferenceToRms(ptr(mi), ptr(mq), ptr(ri), ptr(rq), 0.5, len(measured), ptr(ri), ptr(rq))
    assert got == pytest.approx(rms, rel=1e-14)
    np.testing.assert_allclose(ri + 1j * rq, reference * rms / 0.5, rtol=1e-13)


def test_energy_matching(iq):
    rng = np.random.default_rng(5)
    x, y = rng.standard_normal(300) * 3.0, rng.standard_normal(300)
    y0 = y.copy()
    factor = iq.probeScaleToMatchEnergy(ptr(x), ptr(y), 0.0, len(x))
    assert factor == pytest.approx(math.sqrt(np.sum(x**2) / np.sum(y0**2)), rel=1e-13)
    assert np.sum(y**2) == pytest.approx(np.sum(x**2), rel=1e-12)
    # A given factor is applied as is; x is not read (a null x would crash).
    y = y0.copy()
    assert iq.probeScaleToMatchEnergy(None, ptr(y), 1.5, len(y)) == 1.5
    np.testing.assert_array_equal(y, y0 * 1.5)
    # A silent y: factor 0 and y unchanged.
    zeros = np.zeros(8)
    assert iq.probeScaleToMatchEnergy(ptr(x), ptr(zeros), 0.0, 8) == 0.0
    np.testing.assert_array_equal(zeros, np.zeros(8))


def test_origin_offset_estimate_and_removal(iq):
    reference = random_iq(1000, 6)
    offset = 0.3 - 0.7j
    measured = reference + offset
    mi, mq = parts(measured)
    ri, rq = parts(reference)
    oi, oq = ctypes.c_double(), ctypes.c_double()
    iq.probeMeanOffsetIQ(ptr(mi), ptr(mq), ptr(ri), ptr(rq), len(mi), ctypes.byref(oi), ctypes.byref(oq))
    assert (oi.value, oq.value) == pytest.approx((offset.real, offset.imag), abs=1e-12)
    iq.probeSubtractOffsetIQ(ptr(mi), ptr(mq), oi.value, oq.value, len(mi))
    np.testing.assert_allclose(mi + 1j * mq, reference, atol=1e-12)


def test_power_magnitude_and_means(iq):
    x = random_iq(257, 7)
    i, q = parts(x)
    power, magnitude = np.zeros(len(x)), np.zeros(len(x))
    iq.probePowerIQ(len(x), ptr(i), ptr(q), ptr(power))
    np.testing.assert_allclose(power, np.abs(x) ** 2, rtol=1e-14)
    mean = ctypes.c_double(-1.0)
    iq.probeMagnitudeMean(len(x), ptr(i), ptr(q), ptr(magnitude), ctypes.byref(mean))
    np.testing.assert_allclose(magnitude, np.abs(x), rtol=1e-14)
    assert mean.value == pytest.approx(np.mean(np.abs(x)), rel=1e-13)
    iq.probeMeanValue(len(i), ptr(i), ctypes.byref(mean))
    assert mean.value == pytest.approx(np.mean(i), rel=1e-12, abs=1e-15)
    # n = 0 leaves the mean alone; a null mean is allowed.
    mean.value = 42.0
    iq.probeMeanValue(0, ptr(i), ctypes.byref(mean))
    iq.probeMagnitudeMean(0, ptr(i), ptr(q), ptr(magnitude), ctypes.byref(mean))
    assert mean.value == 42.0
    iq.probeMagnitudeMean(len(x), ptr(i), ptr(q), ptr(magnitude), None)


@pytest.mark.parametrize("step", [0.3, -1.1, 3.5, -3.5])
def test_unwrap_against_numpy(iq, step):
    n = 400
    rng = np.random.default_rng(8)
    x = (1.0 + 0.2 * rng.standard_normal(n)) * np.exp(1j * (0.4 + step * np.arange(n)))
    i, q = parts(x)
    phase = np.zeros(n)
    iq.probeUnwrapPhase(n, ptr(i), ptr(q), ptr(phase))
    np.testing.assert_allclose(phase, np.unwrap(np.angle(x)), atol=1e-9)
    if abs(step) > math.pi:
        # The true step is beyond pi: the phase moves by step -+ 2 pi instead.
        np.testing.assert_allclose(np.diff(phase), step - math.copysign(2 * math.pi, step), atol=1e-9)


def test_unwrap_counts_minus_pi_as_pi(iq):
    # Samples on the negative real axis with a negative zero imaginary part
    # (atan2 gives -pi there): their phase is +pi and there is no jump.
    i, q = np.array([-1.0, -1.0, -1.0]), np.array([-0.0, 0.0, -0.0])
    phase = np.zeros(3)
    iq.probeUnwrapPhase(3, ptr(i), ptr(q), ptr(phase))
    np.testing.assert_array_equal(phase, [math.pi] * 3)


@pytest.mark.parametrize("n", [3, 10, 1001])
def test_spline_matches_scipy_natural_spline(iq, n):
    y = np.random.default_rng(n).standard_normal(n)
    m = np.full(n, np.nan)
    assert iq.probeSplineSetupUniform(ptr(y), n, ptr(m), -1) == 0
    reference = CubicSpline(np.arange(n), y, bc_type="natural")
    np.testing.assert_allclose(m, reference(np.arange(n), 2) / 6.0, atol=1e-12)
    t = np.random.default_rng(1).uniform(0, n - 1, 200)
    t = t[t < n - 1]
    got = np.array([iq.probeSplineEvalUniform(ptr(y), ptr(m), v) for v in t])
    np.testing.assert_allclose(got, reference(t), atol=1e-12)


def test_spline_of_a_straight_line_is_the_line(iq):
    n = 50
    y = 0.75 * np.arange(n) - 3.0
    m = np.full(n, np.nan)
    assert iq.probeSplineSetupUniform(ptr(y), n, ptr(m), -1) == 0
    np.testing.assert_allclose(m, np.zeros(n), atol=1e-14)
    for t in (0.0, 0.5, 17.25, n - 1.5):
        assert iq.probeSplineEvalUniform(ptr(y), ptr(m), t) == pytest.approx(0.75 * t - 3.0, abs=1e-12)


def test_spline_longer_than_its_scratch_is_refused(iq):
    n = 64
    y = np.random.default_rng(9).standard_normal(n)
    m = np.full(n, np.nan)
    assert iq.probeSplineSetupUniform(ptr(y), n, ptr(m), n - 1) == -1
    assert np.isnan(m).all()
    assert iq.probeSplineSetupUniform(ptr(y), n, ptr(m), n) == 0
    assert not np.isnan(m).any()


@pytest.mark.parametrize("n", [1, 2, 3, 4, 17, 1000])
def test_spline_pair_is_each_spline_alone_to_the_bit(iq, n):
    """The two systems solved together give what each gives alone; a pair
    longer than the scratch is refused with nothing written."""
    rng = np.random.default_rng(n + 3)
    y0, y1 = rng.standard_normal(n), 1e3 * rng.standard_normal(n)
    alone = [np.full(n, np.nan), np.full(n, np.nan)]
    for y, m in zip((y0, y1), alone):
        assert iq.probeSplineSetupUniform(ptr(y), n, ptr(m), n) == 0
    m0, m1 = np.full(n, np.nan), np.full(n, np.nan)
    assert iq.probeSplineSetupUniformPair(ptr(y0), ptr(y1), n, ptr(m0), ptr(m1), n) == 0
    np.testing.assert_array_equal(m0, alone[0])
    np.testing.assert_array_equal(m1, alone[1])
    m0[:], m1[:] = np.nan, np.nan
    assert iq.probeSplineSetupUniformPair(ptr(y0), ptr(y1), n, ptr(m0), ptr(m1), n - 1) == -1
    assert np.isnan(m0).all() and np.isnan(m1).all()


@pytest.mark.parametrize("v,expected", [(0, 0), (1, 1), (-1, 1), (4096, 4096), (8191, 4096), (-5000, 4096),
                                        (3, 2), (2**30 - 1, 2**29)])
def test_floor_power_of_two(iq, v, expected):
    assert iq.probeFloorPowerOfTwo(v) == expected


@pytest.mark.parametrize("span,first,last,minimum,shift,expected", [
    (10000, 100, 10099, 4096, 1, (4096, 100, 4195)),  # span >> 1 = 5000 -> 4096
    (10000, 100, 2099, 4096, 1, (1024, 100, 1123)),   # past last: 2000 -> 1024, minimum dropped
    (3000, 0, 10000, 4096, 0, (4096, 0, 4095)),       # 2048 raised to the minimum
    (8192, 10, 8201, 256, 0, (8192, 10, 8201)),       # ends exactly at last
])
def test_clamp_window(iq, span, first, last, minimum, shift, expected):
    out = [ctypes.c_int32() for _ in range(3)]
    iq.probeClampWindow(span, first, last, minimum, shift, *[ctypes.byref(v) for v in out])
    assert tuple(v.value for v in out) == expected


@pytest.mark.parametrize("values,expected", [
    ([], (-1, 0.0, 0.0)),
    ([3.0], (0, 3.0, 3.0)),
    ([-1e308, -2.0, -5e307], (0, -2.0, -1e308)),   # all negative: the maximum is not the start value
    ([2.5, 9.0, -4.0, 9.0], (0, 9.0, -4.0)),
])
def test_find_max_min(iq, values, expected):
    x = np.array(values + [np.nan])  # a trailing element beyond n is never read
    hi, lo = ctypes.c_double(7.0), ctypes.c_double(7.0)
    status = iq.probeFindMaxMin(len(values), ptr(x), ctypes.byref(hi), ctypes.byref(lo))
    assert (status, hi.value, lo.value) == expected


@pytest.mark.parametrize("y,x,expected", [
    (0.0, 0.0, -math.pi / 2),
    (1.0, 0.0, math.pi / 2),
    (-1.0, 0.0, -math.pi / 2),
    (0.0, -0.0, -math.pi / 2),
    (0.0, -1.0, math.pi),
    (-0.0, -1.0, math.pi),      # the range is (-pi, pi]
    (1.0, 1.0, math.atan2(1.0, 1.0)),
    (-2.0, -3.0, math.atan2(-2.0, -3.0)),
])
def test_safe_atan2(iq, y, x, expected):
    assert iq.probeSafeAtan2(y, x) == expected
