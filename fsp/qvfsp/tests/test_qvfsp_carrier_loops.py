"""The PSK carrier and timing searches' element loops against their definitions in
NumPy, to the bit: each element is a few correctly rounded operations, so
the loops (vectorised where the processor allows) must give exactly what
the operations give one at a time."""
import numpy as np
import pytest

from conftest import ptr


def reduce_into(x, period):
    return x - np.floor(x / period) * period


@pytest.mark.parametrize("M,rotated", [(2, False), (4, False), (8, False), (4, True), (8, True)])
def test_reduced_phases_are_the_phases_less_the_frequency_ramp_on_their_circle(probe, M, rotated):
    rng = np.random.default_rng(M + 10 * rotated)
    n = 1001  # odd: a remainder after any vector width
    phases = rng.uniform(-40.0, 40.0, n)
    u = 2 * np.pi / M
    phases[:8] = np.arange(8) * u / 2  # on the circle's edges at f = 0
    for f in (0.0, 0.0123, -1.7):
        out = np.full(n, np.nan)
        probe.probeReduceEveryPskPhase(ptr(phases), n, f, u, int(rotated), ptr(out))
        k = np.arange(n, dtype=float)
        if rotated:
            expected = reduce_into(phases - k * f + np.where(np.arange(n) % 2 != 0, u, 0.0), 2 * u)
        else:
            expected = reduce_into(phases - k * f + u / 2, u) - u / 2
        np.testing.assert_array_equal(out, expected)


@pytest.mark.parametrize("M,rotated", [(2, False), (4, False), (8, False), (4, True), (8, True)])
def test_phase_step_costs_follow_the_whole_multiple_of_the_grid(probe, M, rotated):
    """q = |x - f| / v truncated as a whole number, moved to the next odd
    number above the even one below (rotated) or to the even one at or
    above, at most `most`; the cost (|x - f| - q v)^2."""
    v = 2 * np.pi / M if rotated else np.pi / M
    most = M // 2 - 1 if rotated else M
    rng = np.random.default_rng(M + 10 * rotated)
    n = 777
    steps = rng.uniform(-2 * np.pi, 2 * np.pi, n)
    steps[:12] = np.arange(12) * v  # exact multiples: q even and odd, past `most`
    for f in (0.0, 0.05, -0.3):
        out = np.full(n, np.nan)
        probe.probePhaseStepCosts(ptr(steps), n, f, v, int(rotated), float(most), ptr(out))
        a = np.abs(steps - f)
        q = (a / v).astype(np.int64)
        q = (q & ~1) + 1 if rotated else np.where(q % 2 != 0, q + 1, q)
        q = np.minimum(q, most)
        expected = (a - q * v) * (a - q * v)
        np.testing.assert_array_equal(out, expected)


@pytest.mark.parametrize("M", [2, 4, 8])
def test_step_residuals_are_the_steps_less_the_centre_on_the_unit(probe, M):
    """x - centre less its truncated whole units, one unit up where that is
    negative; then moved by a shift and brought back by one unit."""
    U = 2 * np.pi / M
    rng = np.random.default_rng(M)
    n = 1003  # odd: a remainder after any vector width
    steps = rng.uniform(-3 * np.pi, 3 * np.pi, n)
    steps[:9] = np.arange(-4, 5) * U  # whole units, of both signs
    for centre in (0.0, 0.4, -1.1):
        x = steps.copy()
        probe.probeStepResiduals(ptr(x), n, centre, U)
        d = steps - centre
        r = d - np.trunc(d / U) * U
        expected = np.where(r < 0.0, r + U, r)
        np.testing.assert_array_equal(x, expected)
        for shift in (0.0, U / 3, -U / 2, -U):
            moved = expected.copy()
            probe.probeShiftResiduals(ptr(moved), n, shift, U)
            s = expected + shift
            np.testing.assert_array_equal(moved, np.where(s >= U, s - U, np.where(s < 0.0, s + U, s)))
