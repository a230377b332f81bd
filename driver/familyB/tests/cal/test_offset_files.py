"""The offset files the family-B calibration object writes, byte for byte
against Python's % formatting of the same values."""

import ctypes
import os

import numpy
import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_familyb_cal_probe.so"))
PROBE.FbCalProbeWriteOffsets.restype = ctypes.c_int32
KEYS = ["IOffset1M", "QOffset1M", "IOffset500k", "QOffset500k",
        "IqIOffset1M", "IqQOffset1M", "IqIOffset500k", "IqQOffset500k"]


@pytest.fixture
def folder(tmp_path, monkeypatch):
    monkeypatch.setenv("TAVIK_DRIVES", str(tmp_path))
    (tmp_path / "C" / "__VeskCalData__").mkdir(parents=True)
    return tmp_path / "C" / "__VeskCalData__"


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_written_offset_files_match_percent_formatting(folder, seed):
    rng = numpy.random.default_rng(seed)
    center = rng.normal(0, 500, 8)
    center[0] = -0.004  # rounds to "-0.00"
    center[1] = 2.675   # binary value just below the half
    dc = rng.integers(-32768, 32768, 51, dtype=numpy.int16)
    i = rng.integers(-32768, 32768, 31, dtype=numpy.int16)
    q = rng.integers(-32768, 32768, 31, dtype=numpy.int16)
    as_c = lambda a, t: a.ctypes.data_as(ctypes.POINTER(t))
    assert PROBE.FbCalProbeWriteOffsets(as_c(center, ctypes.c_double), as_c(dc, ctypes.c_int16),
                                        as_c(i, ctypes.c_int16), as_c(q, ctypes.c_int16)) == 0

    expected_center = "".join("%s=%.2f\r\n" % (k, v) for k, v in zip(KEYS, center))
    expected_dc = "".join("%d=%d\r\n" % (n, v) for n, v in zip(range(-30, 21), dc))
    expected_iq = "".join("%d=%d,%d\r\n" % (n, a, b) for n, a, b in zip(range(-10, 21), i, q))
    assert (folder / "CenterOffset.cal").read_bytes() == expected_center.encode()
    assert (folder / "DcOffset.cal").read_bytes() == expected_dc.encode()
    assert (folder / "IqOffset.cal").read_bytes() == expected_iq.encode()
