"""qvfsps11n result files through ctypes: save, load and save again give the
same bytes; an independent struct reader checks the layout; the getters
answer alike after a load; header refusals keep the old result, failures
after the header leave none; malformed files (a table of mutations of a
saved file) fail with their message and never crash."""

import ctypes
import errno
import os
import struct
import sys

import numpy as np
import pytest

from qvfsps11n_testkit import cck_record, legacy_record, load, run_analysis, take_message, use_drives

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
import wlan_ofdm as w  # noqa: E402

HEADER, RECORD = 302, 176


@pytest.fixture
def drive_c(tmp_path, monkeypatch):
    return use_drives(tmp_path, monkeypatch)


def fresh(tmp_path, name):
    folder = tmp_path / name
    folder.mkdir()
    return load(folder)


@pytest.fixture
def lib(tmp_path, drive_c):
    return fresh(tmp_path, "first")


def analyze(lib, kind="ofdm", channels=1):
    """A 54 Mbit/s legacy packet at 40 MHz, or an 11 Mbit/s CCK packet
    (code bytes) at 44 MHz; returns the record length."""
    rng = np.random.default_rng(5)
    if kind == "ofdm":
        fs = 40e6
        tones, _ = w.legacy_data_symbols(4, 6, rng)
        x = legacy_record(w.legacy_frame20(54, 100, tones))
        x *= np.exp(2j * np.pi * 50e3 * np.arange(len(x)) / fs)
    else:
        fs = 44e6
        x = cck_record(rng, 40)
    x = x + 0.001 * (rng.standard_normal(len(x)) + 1j * rng.standard_normal(len(x)))
    run_analysis(lib, x, fs, channels)
    assert lib.s11GetSegmentCount() > 3
    return len(x)


def snapshot(lib):
    """What the getters say about a result."""
    out = {"settings": [getattr(lib, g)() for g in (
        "s11GetStandardType", "s11GetDefaultModulationType", "s11GetAutoDetect", "s11GetOFDMLTSFlatness",
        "s11GetOFDMLTSSync", "s11GetOFDMFFTPosition", "s11GetSegmentCount", "s11GetPacketCount",
        "s11GetRawDataCount", "s11MimoGetNumberOfTxAntenna", "s11MimoGetNumberOfRxAntenna",
        "s11GetMeasurementSegmentCount", "s11GetMeasurementPacketCount")]}
    n = lib.s11GetMeasurementSegmentCount()
    out["types"] = [lib.s11GetSignalType(k) for k in range(n)]
    t = ctypes.c_double()
    out["times"] = [lib.s11SegmentNumberToTime(k, ctypes.byref(t)) == 0 and t.value for k in range(n)]
    big = 200000
    for g in ("s11GetPower", "s11GetEVM", "s11GetFrequencyError", "s11GetPhaseError"):
        tp, vp, dm = np.zeros(big), np.zeros(big), np.zeros(big, np.int32)
        c = getattr(lib, g)(tp.ctypes.data, vp.ctypes.data, dm.ctypes.data, 0)
        out[g] = (c, tp[:max(c, 0)].tolist(), vp[:max(c, 0)].tolist())
    tp, ip, qp = np.zeros(big), np.zeros(big), np.zeros(big)
    c = lib.s11GetConstellation(tp.ctypes.data, ip.ctypes.data, qp.ctypes.data, 0)
    out["constellation"] = (c, ip[:max(c, 0)].tolist(), qp[:max(c, 0)].tolist())
    cp = np.zeros(big, np.int32)
    c = lib.s11GetCode(tp.ctypes.data, cp.ctypes.data, 0)
    out["codes"] = (c, cp[:max(c, 0)].tolist())
    return out


def read_file(data):
    """An independent reader of the layout: header blocks and entries."""
    assert data[:6] == b"W11N.3"
    settings = struct.unpack_from("<18i3d", data, 6)
    selection = struct.unpack_from("<12i3d", data, 102)
    carriers = data[174:302]
    at, entries = HEADER, []
    for _ in range(settings[2]):
        ints = struct.unpack_from("<12i", data, at)
        reals = struct.unpack_from("<9d", data, at + 48)
        f, = struct.unpack_from("<i", data, at + 120)
        g, = struct.unpack_from("<i", data, at + 140)
        slots = struct.unpack_from("<4i", data, at + 124) + struct.unpack_from("<4i", data, at + 144)
        code_slot, nxt, prev = struct.unpack_from("<3i", data, at + 164)
        at += RECORD
        first = np.frombuffer(data, "<f8", 4 * f, at).reshape(4, f)
        at += 32 * f
        second = np.frombuffer(data, "<f8", 4 * g, at).reshape(4, g) if g > 0 else None
        at += 32 * g
        codes = np.frombuffer(data, "i1", f, at) if code_slot else None
        at += f if code_slot else 0
        entries.append(dict(ints=ints, reals=reals, f=f, g=g, slots=slots, links=(nxt, prev), first=first,
                            second=second, codes=codes))
    assert at == len(data)
    return settings, selection, carriers, entries


@pytest.mark.parametrize("kind", ["ofdm", "cck"])
def test_save_load_save_same_bytes_layout_and_getters(lib, tmp_path, drive_c, kind):
    n = analyze(lib, kind)
    before = snapshot(lib)
    assert lib.s11SaveResult(b"C:\\temp\\one.res") == 0
    data = (drive_c / "temp" / "one.res").read_bytes()
    settings, selection, carriers, entries = read_file(data)
    assert settings[0] == ord("n") and settings[1] == n and settings[2] == lib.s11GetSegmentCount()
    assert settings[3] == lib.s11GetPacketCount()
    assert list(carriers) == [1 if 2 <= abs(k - 64) <= 58 else 0 for k in range(128)]
    assert selection[11] == 8  # the delay-profile resolution at load
    fs = 40e6 if kind == "ofdm" else 44e6
    t = ctypes.c_double()
    for k, e in enumerate(entries):
        assert e["slots"] == (0,) * 8 and e["links"] == (0, 0)
        assert lib.s11GetSignalType(k) == e["ints"][8]
        assert lib.s11SegmentNumberToTime(k, ctypes.byref(t)) == 0
        assert t.value == pytest.approx(e["reals"][1] / fs, abs=1e-12)
    if kind == "cck":
        assert any(e["codes"] is not None for e in entries)

    other = fresh(tmp_path, "second")
    assert other.s11LoadResult(b"C:\\temp\\one.res") == len(entries)
    assert snapshot(other) == before
    assert other.s11SaveResult(b"C:\\temp\\two.res") == 0
    assert (drive_c / "temp" / "two.res").read_bytes() == data


def test_no_result_and_file_failures(lib, drive_c):
    assert lib.s11SaveResult(b"C:\\temp\\none.res") == -1
    assert take_message(lib) == "No result"
    assert not (drive_c / "temp" / "none.res").exists()
    analyze(lib)
    name = "C:\\nofolder\\x.res"
    assert lib.s11SaveResult(name.encode()) == -1
    assert take_message(lib) == name + ": " + os.strerror(errno.ENOENT)
    assert lib.s11LoadResult(name.encode()) == -1
    assert take_message(lib) == name + ": " + os.strerror(errno.ENOENT)


def test_empty_name_resets_to_the_requested_settings(lib):
    analyze(lib)
    assert lib.s11SetOFDMFFTPosition(5) == 0
    assert lib.s11LoadResult(b"") == 0
    assert lib.s11GetOFDMFFTPosition() == 5
    assert lib.s11GetSegmentCount() == 0 and lib.s11GetRawDataCount() == 0
    assert lib.s11GetMeasurementSegmentCount() == 0
    assert lib.s11SaveResult(b"C:\\temp\\after.res") == -1


def test_two_channel_guard_of_the_loading_library(lib, tmp_path):
    n = analyze(lib, channels=2)
    assert lib.s11SaveResult(b"C:\\temp\\two.res") == 0
    other = fresh(tmp_path, "second")
    assert other.s11MimoSetMaximumTriggerDifference(100) == 0
    assert other.s11LoadResult(b"C:\\temp\\two.res") > 0
    assert other.s11MimoGetNumberOfRxAntenna() == 2
    assert other.s11GetRawDataCount() == n - 2 * (256 + 100)


def saved(lib, drive_c):
    analyze(lib)
    assert lib.s11SaveResult(b"C:\\temp\\base.res") == 0
    return (drive_c / "temp" / "base.res").read_bytes()


def entry_offsets(data):
    """The file offsets of the segment entries."""
    at, out = HEADER, []
    for _ in range(struct.unpack_from("<i", data, 6 + 8)[0]):
        out.append(at)
        f, = struct.unpack_from("<i", data, at + 120)
        g, = struct.unpack_from("<i", data, at + 140)
        code, = struct.unpack_from("<i", data, at + 164)
        at += RECORD + 32 * (f + g) + (f if code else 0)
    return out


def patched(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def test_header_refusals_keep_the_old_result(lib, drive_c):
    data = saved(lib, drive_c)
    count = lib.s11GetSegmentCount()
    cases = [b"W11G.1" + data[6:], data[:50], patched(data, 6, "<i", ord("x")), patched(data, 10, "<i", 1023),
             patched(data, 14, "<i", 300001), patched(data, 14, "<i", -1)]
    for k, bad in enumerate(cases):
        path = drive_c / "temp" / ("h%d.res" % k)
        path.write_bytes(bad)
        assert lib.s11LoadResult(("C:\\temp\\h%d.res" % k).encode()) == -1, k
        assert take_message(lib) == "Illegal result file"
        assert lib.s11GetSegmentCount() == count
    # 300,000 passes the header; the missing segments then end the load.
    (drive_c / "temp" / "max.res").write_bytes(patched(data, 14, "<i", 300000))
    assert lib.s11LoadResult(b"C:\\temp\\max.res") == -1
    assert take_message(lib) == "Illegal result file"
    assert lib.s11GetSegmentCount() == 0


def test_malformed_bodies_fail_with_their_message_and_no_result(lib, drive_c):
    data = saved(lib, drive_c)
    offs = entry_offsets(data)
    third = offs[2]
    f3, = struct.unpack_from("<i", data, third + 120)
    last = offs[-1]
    assert struct.unpack_from("<i", data, last + 164)[0] != 0  # the file ends with code bytes
    huge = 2**31 - 1
    cases = [
        (data[:third + RECORD + 8 * f3], "Illegal result file"),  # cut inside the third segment's arrays
        (data[:120], "Illegal result file"),  # inside the selection
        (data[:200], "Illegal result file"),  # inside the carrier table
        (data[:HEADER + 100], "Illegal result file"),  # inside the first record
        (patched(data, third + 120, "<i", -1), "Illegal result file"),
        (patched(data, third + 140, "<i", -5), "Illegal result file"),
        (patched(data, third + 120, "<i", huge), "Result file is too large"),
        (patched(patched(data, third + 120, "<i", huge), third + 140, "<i", huge), "Result file is too large"),
        (patched(data, third + 140, "<i", 5_000_000), "Result file is too large"),  # 160 MB of arrays
        (patched(data, third + 140, "<i", 4_000_000), "Illegal result file"),  # 128 MB fit, the file ends
        (patched(data, last + 120, "<i", 1000), "Illegal result file"),  # the last arrays run past the end
        (data[:-1], "Illegal result file"),  # the last segment's code bytes cut short
    ]
    for k, (bad, message) in enumerate(cases):
        (drive_c / "temp" / ("m%d.res" % k)).write_bytes(bad)
        assert lib.s11LoadResult(("C:\\temp\\m%d.res" % k).encode()) == -1, k
        assert take_message(lib) == message, k
        assert lib.s11GetSegmentCount() == 0 and lib.s11GetMeasurementSegmentCount() == 0
        assert lib.s11GetRawDataCount() == 0
    # A whole file still loads afterwards.
    assert lib.s11LoadResult(b"C:\\temp\\base.res") == len(offs)
