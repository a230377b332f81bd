"""qvCalcUtilPy as the scripts see it: its methods in table order with their
documentation strings, its error class and its tick count."""

import time

import qvCalcUtilPy as cu

MASKED = "(srcData: double_array, srcMask: int_array, dstData: double_array, dstMask: int_array)"
SIMPLE = "(srcData: double_array, dstData: double_array)"
FIT = "long fspmklDgels(int data, int coef, double *xaxis, double *yaxis)"

# The 51 methods in the module's table order.
METHODS = [
    ("Now", "() -> tick_count: int"),
    ("Coordination", "(src: double_array, dst: double_array)"),
    ("SortFDomainData", "(start: int, stop: int, turnning_point: int, raw: double_array, bin: double_array)"),
    ("GetAmplFDomainData",
     "(start: int, stop: int, w: double_array, data: double_array, mask: int_array, unit: string)"),
    ("CopyData", "(start: int, stop: int, src: array, dst: array)"),
    ("CopyOffset", "(offset: int src: array, dst: array)"),
    ("SetData", "(start: int, stop: int, src: array, val: double)"),
    ("AverageData", "(start: int, stop: int, count: double; data: double_array, rslt: double_array)"),
    ("MaxholdData", "(start: int, stop: int, data: double_array, rslt: double_array)"),
    ("MinholdData", "(start: int, stop: int, data: double_array, rslt: double_array)"),
    ("GetRBWData", "(start: int, stop: int, enbw: double, weight: double_array, data: double_array, "
                   "rslt: double_array)"),
    ("GetPower", "(pos: int, enbw: double, weight: double_array, data: double_array)"),
    ("GetWData", "(i: double_array, q: double_array, w: double_array)"),
    ("GetSingleData", "(ratio: double, window: double_array, i: double_array, q: double_array, "
                      "flatness: double_array, w: double_array)"),
    ("GetSingleData2", "(ratio: double, window: double_array, i: double_array, q: double_array, noise: double, "
                       "flatness: double_array, w: double_array)"),
    ("GetNoCalData", "(ratio: double, window: double_array, i: double_array, q: double_array, w: double_array)"),
    ("GetMultiData", "(count: int, singlesize: int, single: double_array, multi: double_array)"),
    ("GetMultiCorrData", "(count: int, singlesize: int, single: double_array, corr: double_array, "
                         "multi: double_array)"),
    ("GetRatio", "(dB: double_array, ratio: double_array)"),
    ("ReScaleData", "(srcStart: double, srcRes: double, srcData: double_array, srcMask: int_array, "
                    "dstStart: double, dstRes: double, dstData: double_array, dstMask: int_array)"),
    ("WTodBm", MASKED), ("WTodBmSimple", SIMPLE), ("dBmToW", MASKED), ("dBmToWSimple", SIMPLE),
    ("WTodBuV", MASKED), ("WTodBuVSimple", SIMPLE), ("dBuVToW", MASKED), ("dBuVToWSimple", SIMPLE),
    ("WToV", MASKED), ("WToVSimple", SIMPLE), ("VToW", MASKED), ("VToWSimple", SIMPLE),
    ("ReUnitData", "(srcUnit: string, srcData: double_array, srcMask: int_array, double, dstUnit: string, "
                   "dstData: double_array, dstMask: int_array)"),
    ("CopyDataMask", "(start: int, stop: int, srcdata: double_array, srcmask: long_array, "
                     "dstdata: double_array, dstmask: long_array)"),
    ("GetCarrierFrequency", "(centerFreq, samplingRate, threshold, i, q) -> carrierFreq"),
    ("GetFrequencyData", "(centerFreq, samplingRate, threshold, i, q, freq, mask) -> flag, carrierFreq"),
    ("fspMakeMatrix", FIT),
    ("fspFreeMatrix", FIT),
    ("fspmklDgels", "long fspmklDgels(int data, int coef, double *xaxis, double *afitting, double *coef)"),
    ("fspSetSamplingRate", "(double)"),
    ("fspSetSymbolRate", "(double)"),
    ("fspSetFlatnessTable", "(amp: double_array, phs: double_array)"),
    ("fspSetMeasurementFilter", "(string, double)"),
    ("fspOverlapProcess", "(isrc: double_array, qsrc: double_array, idst: double_array, qdst: double_array)"),
    ("GetFrequencyShiftIQ", "(deltaF, deltaT, deltaP, isrc, qsrc, idst, qdst)"),
    ("fft", "(i, q|, inv)"),
    ("MakeFFTWindowTable", "(len: int, Window: string) -> array"),
    ("MakeFFTWindowTable2", "(len, fftPoints: int, Window: string) -> array"),
    ("GetENBW", "(window) -> enbw"),
    ("MakeWeightTable", "(BandWidth, Resplution, Filter|, Rolloff) -> array"),
    ("VBWFilter", "(vbw, sweep, data) -> data"),
]


def test_methods_in_table_order_with_their_documentation():
    assert len(METHODS) == 51
    names = [n for n in cu.__dict__ if not n.startswith("_") and n != "error"]
    assert names == [name for name, _ in METHODS]
    for name, doc in METHODS:
        assert getattr(cu, name).__doc__ == doc, name


def test_error_class():
    assert cu.error.__module__ + "." + cu.error.__name__ == "qvCalcUtilPy.error"
    assert issubclass(cu.error, Exception)


def test_now_is_the_millisecond_tick_count():
    # The tick count is the monotonic clock in milliseconds, wrapping at 2**32.
    before = int(time.monotonic() * 1000) % 2**32
    tick = cu.Now()
    after = int(time.monotonic() * 1000) % 2**32
    assert isinstance(tick, int)
    assert (tick - before) % 2**32 <= (after - before) % 2**32 + 1
