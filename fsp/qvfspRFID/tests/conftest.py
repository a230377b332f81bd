import ctypes
import os
import sys

import numpy as np
import pytest

from qvfspRFID_signatures import SIGNATURES
from tavik_testlib import double_pointer, fresh_copy, staged_library_path

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))

VP = ctypes.c_void_p
I32 = ctypes.c_int32
D = ctypes.c_double

PROBE_SIGNATURES = dict(SIGNATURES)
PROBE_SIGNATURES.update({
    "probeFillBurst": (None, [I32, I32, D, I32]),
    "probeSetBurstScalars": (None, [I32, D, D, D, D, D, D, D]),
    "probeFillRiseFall": (None, [I32, I32]),
    "probeSetCounts": (None, [I32, I32, I32]),
    "probeIntSettings": (None, [VP]),
    "probeRealSettings": (None, [VP]),
    "probeFilterName": (ctypes.c_char_p, [I32]),
    "probeReferenceSamples": (I32, [D]),
    "probeSelectReference": (I32, [ctypes.c_char_p, D]),
    "probeReferenceState": (I32, [VP, VP, VP]),
    "probeOversampleReference": (I32, [VP, VP, I32, I32, VP, VP]),
    "probeSelectFilter": (I32, [ctypes.c_char_p, D]),
    "probeOverlapCore": (I32, [VP, VP, I32, I32, I32, VP, VP]),
    "probeResample": (I32, [I32, D, D, VP, VP, VP, VP]),
    "probeOversampleBurst": (I32, [VP, VP, I32, D, VP]),
    "probeBurstIQ": (None, [VP, VP, I32]),
    "probeRunningMedian": (I32, [I32, I32, VP, VP, I32]),
    "probeRotateIQ": (None, [I32, VP, VP, VP, VP, D, D]),
    "probeRotateByFrequency": (None, [I32, D, D, D, VP, VP]),
    "probeSumSquaredDeviation": (D, [I32, VP]),
    "probeCountBelow": (I32, [D, I32, VP, I32]),
    "probeSymbolAmplitude": (I32, [I32, VP, VP, VP]),
    "probeSliceLevels": (None, [I32, VP, D, VP]),
    "probeSplinePair": (I32, [I32, VP, VP, I32, VP, VP, VP]),
    "probeMovingMean": (I32, [I32, I32, VP, VP]),
    "probeMovingVariance": (I32, [I32, I32, VP, VP]),
    "probeFrequencyTrace": (None, [I32, VP, VP, D, VP]),
    "probeSmoothingWidth": (I32, []),
    "probeSetSamplesPerSymbol": (None, [D]),
    "probeFindBursts": (I32, [I32, I32, D, VP, VP]),
    "probeSegmentRecord": (I32, [I32, VP, VP, VP]),
    "probeEstimateSymbolRate": (I32, [I32, I32, VP, VP, VP]),
    "probeCheckPreamble": (I32, [I32, VP, VP, VP]),
    "probeSymbolCount": (I32, [D, I32, VP]),
    "probeMeasureLevels": (I32, [I32, VP, I32, VP]),
    "probeLevelStage": (I32, [I32, VP, VP, VP, VP]),
    "probeCoarseFrequency": (I32, [I32, VP, VP, D, VP]),
    "probeStrongestBand": (I32, [I32, I32, VP, VP]),
    "probeFineFrequency": (D, [I32, VP, VP, I32, VP, VP, D, D, VP]),
    "probeSearchFine": (D, [I32, D, VP, VP, VP]),
    "probeBuildEnvelopes": (I32, [VP, I32, VP]),
    "probeMeasureEnvelopes": (I32, [I32, VP, I32, VP, VP, D, D, VP, VP]),
    "probeRipple": (D, [D, D, VP, D]),
    "probeEdgeTimes": (I32, [I32, VP, D, D, VP, VP, VP]),
    "probeDecode": (I32, [I32, I32, I32, I32, VP, VP, VP, VP]),
    "probeFskLevels": (I32, [I32, VP, I32, VP]),
    "probePreambleWindows": (None, [D, VP]),
    "probeDetectFskLink": (I32, [I32, VP, D, VP]),
    "probeRiseFallWindows": (I32, [I32, I32, VP, VP]),
    "probeEstimatePeriod": (D, [I32, VP, D]),
    "probeFirstLevelChange": (I32, [I32, VP]),
    "probeFindPreamble": (I32, [I32, I32, VP, I32, I32, VP]),
    "probeTrim": (None, [I32, I32, I32, I32, I32, VP]),
    "probeSampleGen2Reader": (I32, [I32, VP, VP, D, VP, I32, I32, D, I32, VP, VP, VP]),
    "probeGridPhase": (I32, [I32, D, VP, VP, VP]),
    "probeRemoveMeanPhase": (I32, [I32, VP, VP, I32, VP, VP, VP]),
    "probeSliceBpsk": (I32, [VP, D, VP, VP, VP]),
    "probePhaseLineFit": (I32, [I32, VP, VP, VP, VP, VP]),
    "probeRefineBpsk": (I32, [I32, VP, VP, VP, I32, VP, VP, D, I32, VP]),
})

SCRIPTED_SIGNATURES = dict(SIGNATURES)
SCRIPTED_SIGNATURES.update({
    "probeScriptEnvelopes": (None, [I32, VP]),
    "probeScriptPipelines": (None, [I32, VP]),
    "probeScriptSteps": (None, [I32, I32, I32, I32]),
    "probeCalls": (None, [VP]),
    "probeResetCalls": (None, []),
    "probeSamplesPerSymbol": (D, []),
    "probeSamplesPerSymbolCheck": (I32, [I32]),
    "probeGen2Preamble": (I32, [I32, I32, VP]),
    "probeFrameTail": (I32, []),
    "probeContinuation": (I32, [I32, I32, I32, I32, D, VP, VP]),
})

INT_FIELDS = ["modulation", "standard", "link", "format", "miller", "auto", "preamble", "sideband",
              "ratio", "window_start", "window_end"]
REAL_FIELDS = ["interval", "period", "tari", "rf_low", "rf_high", "env_low", "env_mid", "env_high",
               "inverse_ratio", "filter_parameter", "max_freq_error", "freq_error"]


@pytest.fixture
def rfid(tmp_path):
    """qvfspRFID.so as staged, a private copy with its load values, unloaded
    after the test."""
    with fresh_copy(staged_library_path("qvfspRFID.so"), tmp_path, SIGNATURES) as lib:
        yield lib


@pytest.fixture
def probe(tmp_path):
    """The probe library (qvfspRFID's objects with test entries), a private
    copy, unloaded after the test."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "qvfspRFID_probe.so")
    with fresh_copy(source, tmp_path, PROBE_SIGNATURES) as lib:
        yield lib


@pytest.fixture
def scripted(tmp_path):
    """qvfspRFID's objects with scripted analysis steps, a private copy,
    unloaded after the test."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "qvfspRFID_scripted_probe.so")
    with fresh_copy(source, tmp_path, SCRIPTED_SIGNATURES) as lib:
        yield lib


ptr = double_pointer


def int_ptr(array):
    assert array.dtype == np.int32 and array.flags.c_contiguous
    return array.ctypes.data_as(ctypes.POINTER(ctypes.c_int32))


def int_settings(lib):
    out = np.zeros(len(INT_FIELDS), np.int32)
    lib.probeIntSettings(int_ptr(out))
    return dict(zip(INT_FIELDS, out.tolist()))


def real_settings(lib):
    out = np.zeros(len(REAL_FIELDS))
    lib.probeRealSettings(ptr(out))
    return dict(zip(REAL_FIELDS, out.tolist()))
