"""qvFspPulseMeasPy as the scripts see it: the method table, the error class
and the six setter methods. Scenarios that depend on the module's state as
loaded run in a fresh interpreter each."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

import qvFspPulseMeasPy as pm

METHODS = [
    ("fspSetSamplingInterval", "long fspSetSamplingInterval(double interval)"),
    ("fspSetSymbolRate", "long fspSetSymbolRate(double rate)"),
    ("fspSetBins", "long fspSetBins(int bins)"),
    ("fspSetCorrectionTable", "long fspSetCorrectionTable(double *gain, double *phase)"),
    ("fspSetMeasurementFilter", "long fspSetMeasurementFilter(char *filterName, double param)"),
    ("fspSetFFTWindow", "long fspSetFFTWindow(char *windowName, double param)"),
    ("pulseSetMeasParams", "int pulseSetMeasParams(double threshold, double chPowBW, double obwPowRatio, "
                           "double ebwMeasLevel, int ppPhaseOffset, double freqOffset)"),
    ("pulseGetMeasParams", "int pulseGetMeasParams(double *freqOffset)"),
    ("pulseGetLineParams", "int pulseGetLineParams(double *aRise1Array, double *bRise1Array, double *aTopArray, "
                           "double *bTopArray, double *aFallArray, double *bFallArray, double *aBtmArray, "
                           "double *bBtmArray, double *aRise2Array, double *bRise2Array)"),
    ("pulseGetXPoints", "int pulseGetXPoints(double *xRise1TopArray, double *xTopFallArray, "
                        "double *xFallBtmArray, double *xBtmRise2Array)"),
    ("pulseGetResults", "int pulseGetResults(double *onMaxPowerArray, double *onMinPowerArray, "
                        "int *onMaxPosArray, double *onPowerArray, double *offPowerArray, "
                        "double *phaseForPPPhaseArray, double *pwThresholdArray, int *pwStartArray, "
                        "int *pwEndArray)"),
    ("pulseGetFResults", "int pulseGetFResults(double *chanPowerArray, double *obwLeftArray, "
                         "double *obwRightArray, double *ebwLeftArray, double *ebwRightArray, "
                         "double *carrierFreqArray)"),
    ("pulseGetRefPoints", "int pulseGetRefPoints(int *rise1Array, int *fallArray, int *rise2Array, "
                          "int *onStartArray, int *onEndArray, int *offStartArray, int *offEndArray)"),
    ("pulseOverlapFFT", "long pulseOverlapFFT(double *iData, double *qData, double *fdbmData, int onStart, "
                        "int onEnd)"),
    ("pulseGetFreqDeviation", "long pulseGetFreqDeviation(double *iData, double *qData, double *fData, "
                              "int onStart, int onEnd, double phaseError, int mode, int diff1stPulse)"),
    ("pulseAnalyze", "long pulseAnalyze(double *iData, double *qData, double *wData, long nData, long mode, "
                     "long sampleOffset, long firstPulseOffset)"),
    ("pulseSearchMaxAmp", "long pulseSearchMaxAmp(double *iData, double *qData, long nData, double *maxAmp)"),
]


def fresh(code):
    """Runs code in a new interpreter that has imported the module as pm;
    gives what the code printed as JSON."""
    out = subprocess.run([sys.executable, "-c", "import json\nimport numpy as np\nimport qvFspPulseMeasPy as pm\n"
                          + code], check=True, capture_output=True, text=True, env=os.environ, timeout=120)
    return json.loads(out.stdout)


def test_method_table_order_and_texts():
    names = [n for n in pm.__dict__ if not n.startswith("_") and n != "error"]
    assert names == [name for name, _ in METHODS]
    for name, doc in METHODS:
        assert getattr(pm, name).__doc__ == doc
    assert pm.__doc__ == ""


def test_error_class():
    assert issubclass(pm.error, Exception)
    assert pm.error.__module__ == "qvFspPulseMeas" and pm.error.__name__ == "error"


def test_simple_setters():
    assert pm.fspSetSamplingInterval(1e-7) == 0
    assert pm.fspSetSamplingInterval(-1.0) == 0  # any value is stored
    assert pm.fspSetSymbolRate(1e6) == 0
    assert pm.fspSetSymbolRate(0.0) == -1
    assert pm.fspSetSymbolRate(-5.0) == -1
    assert pm.fspSetBins(0) == 0
    assert pm.fspSetBins(-1) == -1
    with pytest.raises(TypeError, match="fspSetBins"):
        pm.fspSetBins()


def test_correction_table_lengths_and_types():
    assert pm.fspSetCorrectionTable(np.zeros(256), np.zeros(256)) == 0
    assert pm.fspSetCorrectionTable(np.zeros(1024), np.zeros(1024)) == 0
    assert pm.fspSetCorrectionTable(np.zeros(512), np.zeros(512)) == -1
    with pytest.raises(ValueError, match="^The length of data need be the same$"):
        pm.fspSetCorrectionTable(np.zeros(256), np.zeros(1024))
    for bad in (np.zeros(256, np.float32), np.zeros((16, 16)), np.zeros(512)[::2], np.zeros(256, ">f8")):
        with pytest.raises(ValueError, match="^The array is not an expected type$"):
            pm.fspSetCorrectionTable(bad, np.zeros(256))
        with pytest.raises(ValueError, match="^The array is not an expected type$"):
            pm.fspSetCorrectionTable(np.zeros(256), bad)
    with pytest.raises(TypeError, match="fspSetCorrectionTable"):
        pm.fspSetCorrectionTable([0.0] * 256, np.zeros(256))


def test_measurement_filter_waits_for_both_rates():
    out = fresh("""
r = [pm.fspSetMeasurementFilter("nyquist", 0.35)]
pm.fspSetSamplingInterval(1e-6)
r.append(pm.fspSetMeasurementFilter("nyquist", 0.35))
pm.fspSetSymbolRate(2.5e5)
r += [pm.fspSetMeasurementFilter("nyquist", 0.35), pm.fspSetMeasurementFilter("gaussian", 0.5),
      pm.fspSetMeasurementFilter("nyquist ", 0.35), pm.fspSetMeasurementFilter("gauss", 0.5),
      pm.fspSetMeasurementFilter(b"gaussian", 0.0)]
print(json.dumps(r))
""")
    assert out == [-1, -1, 0, 0, -1, -1, 0]


def test_fft_window_names():
    assert pm.fspSetFFTWindow("hanning", 0.0) == 0
    assert pm.fspSetFFTWindow("Hanning", 0.0) == -1
    assert pm.fspSetFFTWindow("blackmanharris 4b", 0.2) == 0
    assert pm.fspSetFFTWindow("nyquist", 0.25) == 0
    assert pm.fspSetFFTWindow("kaiser", 0.25) == -1
    with pytest.raises(TypeError, match="fspSetFFTWindow"):
        pm.fspSetFFTWindow("rect")
