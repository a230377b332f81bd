"""Calibration tables read from files against NumPy: the interpolation of the
old IF flatness tables (numpy.interp), edge filling and the RF attenuator
combinations, on generated folders and on the fixture folder in testdata."""

import ctypes
import os
import shutil

import numpy
import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_cal_probe.so"))
PROBE.CalProbeTable.restype = ctypes.c_int32
PROBE.CalProbeTable.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32,
                                ctypes.POINTER(ctypes.c_double), ctypes.c_int32]
FIXTURE = os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "calibration", "ktv5210", "__VeskCalData__")


@pytest.fixture
def drives(tmp_path):
    (tmp_path / "C" / "__VeskCalData__").mkdir(parents=True)
    (tmp_path / "measdll" / "SYS").mkdir(parents=True)
    return tmp_path


def table(drives, name, a=0, b=0):
    out = (ctypes.c_double * 4096)()
    n = PROBE.CalProbeTable(str(drives).encode(), (str(drives / "measdll") + "/").encode(), name.encode(), a, b,
                            out, 4096)
    assert n > 0
    return numpy.array(out[:n])


def write(drives, name, indices, values):
    text = "".join(f"{i}={v!r}\r\n" for i, v in zip(indices, values))
    (drives / "C" / "__VeskCalData__" / name).write_text(text)


def edge_filled(first, size, indices, values):
    """The table an indexed file gives with edge filling: entries read, the
    first value below the smallest index, the last above the largest."""
    t = numpy.zeros(size)
    t[numpy.asarray(indices) - first] = values
    lo, hi = min(indices) - first, max(indices) - first
    t[:lo] = t[lo]
    t[hi + 1:] = t[hi]
    return t


def quarter_steps(old):
    return numpy.interp(numpy.arange(-2048, 2048) / 4.0, numpy.arange(-512, 512), old)


def test_old_if_tables_are_interpolated_to_quarter_steps(drives):
    rng = numpy.random.default_rng(11)
    olds = {}
    for n, cls in ((1, "Wide"), (2, "Wide"), (3, "Wide"), (1, "Narrow")):
        lo, hi = sorted(rng.integers(-520, 520, 2))
        idx = numpy.arange(lo, hi + 1)
        vals = rng.normal(0, 1, idx.size)
        write(drives, f"IF{n}Flatness{cls}.cal", idx, vals)
        keep = (idx >= -512) & (idx <= 511)
        olds[(n, cls)] = edge_filled(-512, 1024, idx[keep], vals[keep])
    for f in range(6):
        source = 1 if f < 4 else f - 2
        numpy.testing.assert_allclose(table(drives, "IfFlatness", 1, f), quarter_steps(olds[(source, "Wide")]),
                                      rtol=0, atol=1e-12)
        numpy.testing.assert_array_equal(table(drives, "IfPhase", 1, f), 0)
    numpy.testing.assert_allclose(table(drives, "IfFlatness", 0, 2), quarter_steps(olds[(1, "Narrow")]), atol=1e-12)
    numpy.testing.assert_array_equal(table(drives, "IfFlatness", 0, 5), 0)


def test_rf_attenuator_combinations_add_section_departures(drives):
    rng = numpy.random.default_rng(3)
    singles = {}
    for suffix, combo in (("0", 0), ("5", 1), ("10", 2), ("20", 4), ("40", 8)):
        singles[combo] = rng.normal(0, 1, 3501)
        write(drives, f"RF3Flatness{suffix}.cal", range(3501), singles[combo])
    t0 = singles[0]
    for combo in range(16):
        expected = t0 + sum(singles[bit] - t0 for bit in (1, 2, 4, 8) if combo & bit)
        numpy.testing.assert_allclose(table(drives, "RfFlatness", 3, combo), expected, rtol=0, atol=1e-12)
    numpy.testing.assert_array_equal(table(drives, "RfFlatness", 1, 15), 0)


def lines_of(name):
    pairs = []
    with open(os.path.join(FIXTURE, name)) as f:
        for line in f:
            if line.startswith("#") or "=" not in line:
                continue
            key, value = line.strip().split("=", 1)
            pairs.append((key, value))
    return pairs


def test_fixture_folder(drives):
    shutil.rmtree(drives / "C" / "__VeskCalData__")
    shutil.copytree(FIXTURE, drives / "C" / "__VeskCalData__")

    bb = lines_of("BbFlatness.cal")
    idx = [int(k) for k, _ in bb]
    vals = [float(v) for _, v in bb]
    expected = numpy.zeros(1024)
    expected[idx] = vals
    expected[:min(idx)] = vals[0]
    expected[max(idx) + 1:] = vals[-1]
    numpy.testing.assert_array_equal(table(drives, "BbFlatness"), expected)

    for cls, c in (("Wide", 1), ("Narrow", 0)):
        pairs = lines_of(f"IF1Flatness{cls}.cal")
        old = edge_filled(-512, 1024, [int(k) for k, _ in pairs], [float(v) for _, v in pairs])
        numpy.testing.assert_allclose(table(drives, "IfFlatness", c, 3), quarter_steps(old), atol=1e-12)
    pairs = lines_of("IF2FlatnessWide.cal")
    numpy.testing.assert_allclose(table(drives, "IfFlatness", 1, 4),
                                  quarter_steps(numpy.array([float(v) for _, v in pairs])), atol=1e-12)

    gain = dict(lines_of("BBGain.cal"))
    ifatt = numpy.array([0.5 * m - float(gain[f"IFATT_{0.5 * m:.1f}"]) for m in range(63)])
    numpy.testing.assert_allclose(table(drives, "IfAtt", 1, 0), ifatt, atol=1e-12)
