"""The IF normalizations' result files read back by the reader of the
vector dump files (tools/sorrel_dump.py)."""

import ctypes
import os
import sys

import numpy

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "tools"))
import pingpong_model  # noqa: E402
from nbwb_capture import narrowband_capture, wideband_capture  # noqa: E402
from sorrel_dump import read_dump  # noqa: E402

DOUBLE_P = ctypes.POINTER(ctypes.c_double)


def _d(array):
    return array.ctypes.data_as(DOUBLE_P)


def check_response_files(prefix, freq, mag, phase):
    """"<prefix>Freq.txt", "Mag.txt", "Pha.txt" hold the estimated response."""
    for suffix, want in (("Freq", freq), ("Mag", mag), ("Pha", phase)):
        assert numpy.allclose(read_dump(prefix + suffix + ".txt"), want, rtol=1e-15, atol=1e-15), suffix


def test_narrowband_files(analysis, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    x = numpy.ascontiguousarray(narrowband_capture(0), dtype=float)
    code, freq, mag, phase, _ = analysis.narrowband(x, 0, bits=18, taps=100)
    assert code == 0
    words = numpy.zeros(100, dtype=numpy.int32)
    lib = analysis.lib
    lib.narrowband_save.argtypes = [DOUBLE_P] + [ctypes.c_int] * 4 + [ctypes.POINTER(ctypes.c_int32)]
    assert lib.narrowband_save(_d(x), len(x), 0, 18, 100, words.ctypes.data_as(ctypes.POINTER(ctypes.c_int32))) == 0
    check_response_files("NBIF", freq, mag, phase)
    coded = read_dump("NBIFCoefFPGA.txt")
    assert coded.dtype == numpy.int64 and numpy.array_equal(coded, words)
    assert len(read_dump("NBIFCoef.txt")) > 0


def test_wideband_files(analysis, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    iq = wideband_capture(1)
    code, freq, mag, phase, _ = analysis.wideband(iq, 1, bits=18, taps=80)
    assert code == 0
    packed = numpy.ascontiguousarray(numpy.column_stack([iq.real, iq.imag]).ravel(), dtype=float)
    words = numpy.zeros(320, dtype=numpy.uint32)
    lib = analysis.lib
    lib.wideband_save.argtypes = [DOUBLE_P] + [ctypes.c_int] * 4 + [ctypes.POINTER(ctypes.c_uint32)]
    assert lib.wideband_save(_d(packed), len(iq), 1, 18, 80, words.ctypes.data_as(ctypes.POINTER(ctypes.c_uint32))) == 0
    check_response_files("WBIF", freq, mag, phase)
    assert numpy.array_equal(read_dump("WBIFCoefFPGA.txt"), words)
    taps = read_dump("WBIFCoef.txt")
    assert taps.dtype == complex and len(taps) == 80
    # The stored taps are the window the words were made of, before scaling
    # by the larger of the real and imaginary maxima.
    codes = words.astype(numpy.int64) >> 14
    codes = numpy.where(codes >= 1 << 17, codes - (1 << 18), codes)
    scale = max(taps.real.max(), taps.imag.max())
    assert numpy.max(numpy.abs(codes[:80][::-1] - taps.real / scale * ((1 << 16) - 1))) <= 0.5 + 1e-6


def test_pingpong_channel_files(analysis, pingpong, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    mag = pingpong_model.mismatch_db(pingpong_model.TONES)
    pha = pingpong_model.mismatch_deg(pingpong_model.TONES)
    code, data = pingpong.vectors(mag, pha, mag, pha)
    assert code == 0
    lib = analysis.lib
    lib.pingpong_save.argtypes = [DOUBLE_P] * 4 + [ctypes.c_int]
    v = [numpy.ascontiguousarray(a, dtype=float) for a in (mag, pha, mag, pha)]
    assert lib.pingpong_save(*(_d(a) for a in v), 243) == 0
    for name, key in (("freqVec.txt", "freq"), ("magDiffVec.txt", "magDiff"), ("phaDiffVec.txt", "phaDiff")):
        assert numpy.allclose(read_dump(name), data[key], rtol=1e-15, atol=1e-15), name
