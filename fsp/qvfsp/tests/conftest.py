import ctypes
import os

import numpy as np
import pytest

from qvfsp_signatures import SIGNATURES
from tavik_testlib import double_pointer, load_fresh_copy, staged_library_path

VP = ctypes.c_void_p
I32 = ctypes.c_int32
I64 = ctypes.c_int64
D = ctypes.c_double

PROBE_SIGNATURES = dict(SIGNATURES)
PROBE_SIGNATURES.update({
    "probeInterruptAfterBlock": (None, [I32, I32]),
    "probeInterruptResult": (I32, []),
    "probeRestoreBlockCheck": (None, []),
    "probeFrameworkInterrupt": (I32, []),
    "probeArenaAlloc": (I64, [I64]),
    "probeArenaRelease": (None, [I32]),
    "probeArenaUsed": (I32, []),
    "probeArenaBlocks": (I32, []),
    "probeArenaReset": (None, []),
    "probeSplineSetupUniformArena": (I32, [VP, I32, VP]),
    "probeSettings": (None, [VP]),
    "probeSvcSetDataLength": (I32, [I32]),
    "probeSvcStoreSymbolIQ": (I32, [VP, VP, VP, VP, I32]),
    "probeModulationRow": (I32, [I32, ctypes.c_char_p, I32, VP, VP, VP, VP, VP, VP, VP]),
    "probeFilterRecord": (I32, [I32, ctypes.c_char_p, I32, VP, VP, VP, VP]),
    "probeBuildOwnRecord": (I32, [ctypes.c_char_p, D, D]),
    "probeUserFilter": (I32, [I32, VP, VP, VP, VP]),
    "probeShape": (I32, [ctypes.c_char_p, D, D, VP, VP]),
    "probeMeasurementFilter": (I32, [VP, VP, I32, I32, I32, VP, VP]),
    "probeSymbolsToWaveform": (I32, [VP, VP, D, I32, I32, VP, VP, I32]),
    "probeShapeSymbols": (I32, [VP, VP, I32, I32, VP, VP]),
    "probeUseSpreadReference": (I32, [I32]),
    "probeSetUpState": (I32, [ctypes.c_char_p, D, I32, I32, I32, VP, VP]),
    "probeDetectBurst": (I32, [I32, VP]),
    "probeCountSymbols": (I32, [I32, I32, I32, VP]),
    "probeSampleSplines": (I32, [D, D, I32, VP, VP]),
    "probeTimingSearch": (I32, [D, D, I32, I32, VP, I32, I32, VP, VP, VP]),
    "probeFrequencySearch": (D, [D, D, D, I32, I32, I32, VP]),
    "probeFrequencyMetrics": (I32, [D, I32, I32, VP, I32, VP]),
    "probeDecidePsk": (None, [VP, VP, I32, I32, I32, D, VP, VP]),
    "probeDecideQam": (None, [VP, VP, I32, I32, D, VP, VP]),
    "probeFitPhaseFrequency": (D, [VP, VP, VP, VP, I32, D, VP, VP]),
    "probeFitPhaseFrequencyTurned": (D, [VP, VP, VP, VP, I32, D, VP, VP, VP, VP]),
    "probeSymbolKnots": (I32, [I32, D, I32, I32, VP, I32, VP, VP, VP, VP, VP]),
    "probeEstimationPass": (I32, [I32, I32, I32, I32, VP, VP]),
    "probeReferenceScale": (D, [I32, D, I32, I32, VP]),
    "probeTimingMetric": (D, [ctypes.c_char_p, D, I32]),
    "probeLevelHistogramMetric": (D, [VP, I32, I32, I32]),
    "probeRefineLevel": (D, [VP, D, D, I32]),
    "probeOqpskDetectBurst": (I32, [VP, VP, I32, D, I32, D, I32, I32, VP]),
    "probeOqpskSpectrumPeak": (I32, [VP, VP, I32, D, I32, VP]),
    "probeOqpskFourthPower": (I32, [VP, VP, I32, D, I32, VP]),
    "probeOqpskResolveHalfTurn": (D, [VP, VP, I32, D]),
    "probeOqpskPhaseLineFit": (D, [VP, VP, VP, VP, I32, I32, VP]),
    "probeOqpskCoarseCarrier": (I32, [VP, VP, I32, D, I32, I32, D, I32, VP, VP, VP]),
    "probeRotateQuarterTurn": (None, [VP, VP, I32]),
    "probeOqpskDecide": (None, [VP, VP, I32, I32, VP, VP]),
    "probeOqpskScaleReference": (I32, [VP, VP, VP, VP, I32, I32, VP]),
    "probeOqpskClipToWindow": (I32, [D, I32, D, I32, I32, VP]),
    "probeOqpskSymbolTiming": (I32, [VP, VP, I32, D, I32, I32, I32, I32, I32, VP, VP, I32, VP]),
    "probeOqpskTrimByPower": (None, [VP, VP, D, VP]),
    "probeOqpskFineSearch": (I32, [VP, VP, I32, D, VP, VP, VP, VP]),
    "probeLevelStatistics": (I32, [VP, D, D, D, I32, VP]),
    "probeReduceEveryPskPhase": (None, [VP, I32, D, D, I32, VP]),
    "probePhaseStepCosts": (None, [VP, I32, D, D, I32, D, VP]),
    "probeStepResiduals": (None, [VP, I32, D, D]),
    "probeShiftResiduals": (None, [VP, I32, D, D]),
    "probeCoarseFrequency": (D, [ctypes.c_char_p, D, VP, VP, I32]),
    "probeAtan2Guarded": (D, [D, D]),
    "probeMagnitudePhaseIQ": (None, [VP, VP, I32, VP, VP]),
    "probePolarToIQ": (None, [VP, VP, VP, VP, I32]),
})

SCRIPTED_SIGNATURES = dict(SIGNATURES)
SCRIPTED_SIGNATURES.update({
    "probeScriptCoarse": (None, [D]),
    "probeScriptPass": (None, [I32, D, D, D, I32, I32, I32]),
    "probeScriptAmplitude": (None, [D]),
    "probeCalls": (None, [VP]),
})


@pytest.fixture
def drives(tmp_path, monkeypatch):
    """A drive root in a temporary folder with C:\\TEMP; the error log's path."""
    root = tmp_path / "drives"
    (root / "C" / "TEMP").mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(root))
    return root / "C" / "TEMP" / "FSP.TXT"


@pytest.fixture
def fsp(tmp_path, drives):
    """qvfsp.so as staged, a private copy with its load values."""
    return load_fresh_copy(staged_library_path("qvfsp.so"), tmp_path, SIGNATURES)


@pytest.fixture
def probe(tmp_path, drives):
    """The probe library (qvfsp's objects with test entries), a private copy."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "qvfsp_probe.so")
    return load_fresh_copy(source, tmp_path, PROBE_SIGNATURES)


@pytest.fixture
def scripted(tmp_path, drives):
    """qvfsp's objects with scripted estimation steps, a private copy."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "qvfsp_scripted_probe.so")
    return load_fresh_copy(source, tmp_path, SCRIPTED_SIGNATURES)


ptr = double_pointer


def log_text(path):
    return path.read_text(encoding="latin-1") if path.exists() else None


def random_record(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n), rng.standard_normal(n)


def set_rates(lib, samples_per_symbol, rate=1e6):
    """Symbol rate `rate` and the sampling interval for samples_per_symbol."""
    assert lib.fspSetSymbolRate(rate) == 0
    assert lib.fspSetSamplingInterval(1.0 / (rate * samples_per_symbol)) == 0


def flat_correction(lib, db, points=256):
    """A correction table of `points` equal gains of db dB and no phase."""
    assert lib.fspSetCorrectionTable(ptr(np.full(points, float(db))), None, points) == 0
