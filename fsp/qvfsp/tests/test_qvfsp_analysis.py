"""The analysis frame and the driver's checks: messages in the error log,
the correction-only row, interruption, the work arena."""

import ctypes

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

from conftest import flat_correction, log_text, ptr, random_record, set_rates

ARENA_BYTES = 40_000_000
ARENA_BLOCKS = 100


def analyze(lib, n, seed=3, references=False):
    i, q = random_record(n, seed)
    refs = (np.zeros(n), np.zeros(n)) if references else (None, None)
    result = lib.fspAnalyzeIQData(ptr(i), ptr(q), ptr(refs[0]), ptr(refs[1]), n)
    return result, i, q


# modulation (None: not set), samples per symbol (None: rates not set), n,
# message, data length status afterwards
FAILURES = [
    (None, 4.0, 1000, "Parameter setting error.", 0),
    (None, 4.0, 81921, "Parameter setting error.", 0),   # no modulation is checked first
    ("QPSK", None, 1000, "Parameter setting error.", 0),
    ("QPSK", 4.0, 81921, "Too long input data.", 1),
    ("QPSK", None, 81921, "Too long input data.", 1),    # the length before the rates
    ("QPSK", 0.999, 1000, "Too long sampling interval.", 0),
    ("8FSK", 0.5, 1000, "Too long sampling interval.", 0),
]


@pytest.mark.parametrize("modulation,sps,n,message,status", FAILURES)
def test_settings_checks_fail_with_their_message(fsp, drives, modulation, sps, n, message, status):
    if modulation is not None:
        assert fsp.fspSetModulationType(modulation.encode()) == 0
    if sps is not None:
        set_rates(fsp, sps)
    assert analyze(fsp, n)[0] == -1
    assert log_text(drives) == "ERROR: %s\n" % message
    assert fsp.fspGetDataLengthStatus() == status


@pytest.mark.parametrize("sps", [1.0, 4.0, 20.0])
def test_the_longest_record_and_one_sample_per_symbol_pass_the_checks(fsp, drives, sps):
    assert fsp.fspSetModulationType(b"QPSK") == 0
    set_rates(fsp, sps)
    analyze(fsp, 81920)
    text = log_text(drives) or ""
    for message in ("Too long input data.", "Parameter setting error.", "Too long sampling interval."):
        assert message not in text
    assert fsp.fspGetDataLengthStatus() == 0
    # The analysis got as far as computing samples per symbol.
    offset = ctypes.c_double()
    assert fsp.fspGetSymbolOffset(ctypes.byref(offset)) == 0


def all_results(lib):
    """Every result getter's return and outputs."""
    values = []
    for getter in ("fspGetSymbolOffset", "fspGetFrequencyError", "fspGetPhaseOffset", "fspGetSymbolAmplitude",
                   "fspGetSymbolFrequency", "fspGetSymbolTiming"):
        out = ctypes.c_double(-77.0)
        values.append((getattr(lib, getter)(ctypes.byref(out)), out.value))
    a, b = ctypes.c_double(-77.0), ctypes.c_double(-77.0)
    values.append((lib.fspGetOriginOffset(ctypes.byref(a), ctypes.byref(b)), a.value, b.value))
    values += [lib.fspGetDataLength(), lib.fspGetDataLengthStatus(), lib.fspGetBurstDetectionResult()]
    return values


@pytest.mark.parametrize("n", [100, 3000, 81921])
def test_row_none_only_corrects_the_record(fsp, drives, n):
    flat_correction(fsp, 6.0206)  # 10^(-6.0206/20) = 0.5
    set_rates(fsp, 4)
    assert fsp.fspSetFrequencyError(1000.0) == 0  # not applied by "NONE"
    assert fsp.fspSetModulationType(b"NONE") == 0
    before = all_results(fsp)
    result, i, q = analyze(fsp, n)
    assert result == 0
    i0, q0 = random_record(n, 3)
    gain = 10 ** (-6.0206 / 20)
    np.testing.assert_allclose(i + 1j * q, gain * (i0 + 1j * q0), rtol=0, atol=2e-5)
    assert all_results(fsp) == before
    assert log_text(drives) is None


def test_interrupt_when_idle_is_refused(fsp):
    assert fsp.fspInterrupt() == -1


@pytest.mark.parametrize("modulation", ["QPSK", "NONE"])
def test_interrupt_during_an_analysis(probe, drives, modulation):
    assert probe.fspSetModulationType(modulation.encode()) == 0
    set_rates(probe, 4)
    flat_correction(probe, 0.0)  # the block filter runs its blocks
    probe.probeInterruptAfterBlock(1, 4096)
    result, i, q = analyze(probe, 5000)
    assert result == -1
    assert probe.probeInterruptResult() == 0
    # Every exit leaves the arena empty and no run behind.
    assert (probe.probeArenaUsed(), probe.probeArenaBlocks()) == (0, 0)
    assert probe.fspInterrupt() == -1
    assert probe.probeFrameworkInterrupt() == -1
    assert log_text(drives) is None  # an interruption logs nothing

    # The next analysis runs to its normal end.
    probe.probeRestoreBlockCheck()
    flat_correction(probe, 6.0206)
    assert probe.fspSetModulationType(b"NONE") == 0
    result, i, q = analyze(probe, 5000)
    assert result == 0
    i0, q0 = random_record(5000, 3)
    np.testing.assert_allclose(i + 1j * q, 0.5 * (i0 + 1j * q0), atol=2e-5)
    assert probe.probeInterruptResult() == 0  # the restored check interrupted nothing more


def test_arena_rounds_to_whole_doubles_and_releases_newest_first(probe):
    # Every block starts on a multiple of 8 bytes, where a double may be stored.
    assert probe.probeArenaAlloc(5) == 0
    assert probe.probeArenaAlloc(1) == 8
    assert probe.probeArenaAlloc(12) == 16
    assert probe.probeArenaUsed() == 32
    probe.probeArenaRelease(1)
    assert probe.probeArenaUsed() == 16
    probe.probeArenaRelease(0)  # releases nothing
    probe.probeArenaRelease(-3)
    assert probe.probeArenaBlocks() == 2
    probe.probeArenaRelease(5)  # never more than are held
    assert (probe.probeArenaUsed(), probe.probeArenaBlocks()) == (0, 0)


def test_arena_overflow_and_block_limit(probe, drives):
    assert probe.probeArenaAlloc(ARENA_BYTES - 8) == 0
    assert probe.probeArenaAlloc(9) == -1  # rounds to 16, past the end
    assert log_text(drives) == "ERROR: Stack buffer overflow\n"
    assert probe.probeArenaAlloc(8) == ARENA_BYTES - 8  # exactly full fits
    probe.probeArenaReset()
    for k in range(ARENA_BLOCKS):
        assert probe.probeArenaAlloc(4) == 8 * k
    drives.unlink()
    assert probe.probeArenaAlloc(4) == -1
    assert log_text(drives) == "ERROR: Too many stack buffers\n"
    assert probe.probeArenaBlocks() == ARENA_BLOCKS


def test_spline_with_arena_scratch(probe):
    n = 300
    y = np.random.default_rng(4).standard_normal(n)
    m = np.full(n, np.nan)
    assert probe.probeSplineSetupUniformArena(ptr(y), n, ptr(m)) == 0
    np.testing.assert_allclose(m, CubicSpline(np.arange(n), y, bc_type="natural")(np.arange(n), 2) / 6, atol=1e-12)
    assert (probe.probeArenaUsed(), probe.probeArenaBlocks()) == (0, 0)  # its one block released
    # A refused scratch block: -1 and nothing written.
    assert probe.probeArenaAlloc(ARENA_BYTES - 8 * (n - 1)) == 0
    m[:] = np.nan
    assert probe.probeSplineSetupUniformArena(ptr(y), n, ptr(m)) == -1
    assert np.isnan(m).all()
