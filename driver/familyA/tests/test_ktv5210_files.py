"""The frame-data exports of qvDrvCKtv5210.so with frame files: a range saved
on the simulated card replays as the simulation file of a driver without
hardware, and a loaded file takes every request until the next run."""

import json
import os
import struct
import subprocess
import sys
import textwrap

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(__file__))
from test_ktv5210 import PRELUDE, drives  # noqa: E402,F401

FRAMES = """
    from ctypes import c_double, c_void_p
    lib = load()
    lib.DrvBeat.restype, lib.DrvBeat.argtypes = c_int32, [ctypes.POINTER(c_uint16)]
    lib.DrvGetData.restype = c_int32
    lib.DrvGetData.argtypes = [c_char_p, c_char_p, c_int32, c_void_p, c_void_p]
    lib.DrvGetHeader.argtypes = [c_char_p, c_char_p, c_char_p, c_char_p]
    lib.DrvGetHeaderSize.restype = c_int32
    lib.DrvGetHeaderSize.argtypes = [c_char_p, c_int32, c_int32]
    lib.DrvSaveHeaderToBuf.argtypes = [c_char_p, c_char_p]
    for name in ("DrvSaveHeader", "DrvSaveFrame"):
        getattr(lib, name).restype = c_int32
        getattr(lib, name).argtypes = [c_char_p, c_int32, c_int32, c_char_p]
    lib.DrvSaveFlatness.restype, lib.DrvSaveFlatness.argtypes = c_int32, [c_char_p, c_char_p]
    lib.DrvSaveDateTime.restype, lib.DrvSaveDateTime.argtypes = c_int32, [c_char_p, c_int32, c_char_p]
    lib.DrvLoadHeader.argtypes = [ctypes.POINTER(c_int32), ctypes.POINTER(c_int32), c_char_p]

    def acquire(block_size=None):
        settings = [(b"TriggerCount", b"On"), (b"TriggerTimes", b"1")]
        if block_size:
            settings.append((b"BlockSize", block_size))
        for name, value in settings:
            assert lib.DrvSetValue(name, value) == 0, name
        flags = c_uint16()
        lib.DrvSetHWValue(b"Start", b"")
        for _ in range(200):
            lib.DrvBeat(ctypes.byref(flags))
            if lib.DrvGetState() == 0:
                break

    def data(fmt, z):
        values = (c_double * 1024)(*([123.0] * 1024))
        stamp = c_double(9)
        status = lib.DrvGetData(b"Active", fmt, z, values, ctypes.byref(stamp))
        return [status, list(values), stamp.value]

    lib.DrvGetMinMax.argtypes = [c_char_p, c_char_p, c_int32, c_int32, c_int32] + [c_void_p] * 4
    lib.DrvGetEdge.argtypes = [c_char_p, c_char_p, c_int32, c_int32, c_int32, c_int32, c_double, c_void_p, c_void_p]
    lib.DrvGetPeaks.argtypes = [c_char_p, c_char_p] + [c_int32] * 5 + [c_void_p] * 2
    lib.DrvGetPointsWithMask.restype = c_int32
    lib.DrvGetPointsWithMask.argtypes = [c_char_p, c_char_p] + [c_int32] * 5 + [c_void_p] * 5
    lib.DrvGetFrameHeader.restype = c_int32
    lib.DrvGetFrameHeader.argtypes = [c_char_p, c_int32, c_void_p, c_char_p]
    lib.DrvGetFlatness.argtypes = [c_char_p, c_void_p, c_void_p]

    def searches():
        i2, d2 = (c_int32 * 2)(), (c_double * 2)()
        out = {}
        for z, n1 in ((0, 1023), (-1, 2047)):
            lib.DrvGetMinMax(b"Active", b"TimeAmpl", z, 0, n1, ctypes.byref(i2, 0), ctypes.byref(i2, 4),
                             ctypes.byref(d2, 0), ctypes.byref(d2, 8))
            out["minmax%d" % z] = [i2[0], i2[1], d2[0], d2[1]]
        lib.DrvGetEdge(b"Active", b"TimeN", 0, 0, 1023, 1, 0.0, ctypes.byref(i2), ctypes.byref(d2))
        out["edge"] = [i2[0], d2[0]]
        peaks, values = (c_int32 * 4)(), (c_double * 4)()
        lib.DrvGetPeaks(b"Active", b"TimeAmpl", -2, 0, 1023, 8, 4, peaks, values)
        out["peaks"] = [list(peaks), list(values)]
        points = (c_int32 * 17)(*range(0, 17 * 256, 256))
        low, high, mask, stamp = (c_double * 16)(), (c_double * 16)(), (c_int32 * 16)(), c_double()
        status = lib.DrvGetPointsWithMask(b"Active", b"TimeAmpl", -3, 0, 15, 1, 16, points, low, high, mask,
                                          ctypes.byref(stamp))
        out["points"] = [status, list(low), list(high), list(mask), stamp.value]
        ticks, text = c_uint32(), ctypes.create_string_buffer(256)
        out["frame"] = [lib.DrvGetFrameHeader(b"Active", -2, ctypes.byref(ticks), text), ticks.value,
                        text.value.decode()]
        ampl, phase = (c_double * 1024)(), (c_double * 1024)()
        lib.DrvGetFlatness(b"Active", ampl, phase)
        out["flatness"] = [list(ampl)[:16], list(phase)[:16]]
        return out

    def header(key, fmt=b""):
        out = ctypes.create_string_buffer(b"\\xAA" * 300)
        lib.DrvGetHeader(b"Active", fmt, key, out)
        return out.value.decode("latin-1")
"""

FORMATS = [b"TimeN", b"TimeU", b"TimeAmpl", b"TimePhase", b"TimeR"]
KEYS = [b"CenterFrequency", b"Span", b"FFTPoints", b"Bins", b"LevelOffset", b"FramePeriod", b"FrameLength",
        b"UnitPeriod", b"GainOffset", b"IOffset", b"QOffset", b"ReferenceLevel"]


def run(code, drives, *args, backend="simulated"):
    env = dict(os.environ, TAVIK_DRIVES=str(drives), TAVIK_PCI_BACKEND=backend)
    result = subprocess.run(["/usr/bin/python3", "-c", PRELUDE + textwrap.dedent(FRAMES) + textwrap.dedent(code),
                             *args], env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


READ_BACK = """
        got = {"data": {f.decode(): [data(f, z) for z in (0, -1, -2, -3)] for f in %r},
               "header": {k.decode(): header(k) for k in %r}, "yscale": header(b"YStart", b"TimeAmpl")}
        got.update(searches())
""" % (FORMATS, KEYS)


def flat(value):
    """The numbers of nested lists in order."""
    if isinstance(value, list):
        return [x for item in value for x in flat(item)]
    return [float(value)]


def test_saved_range_replays_as_the_simulation_file(drives):
    saved = run(
        """
        acquire(b"10")
        """ + READ_BACK + """
        name = b"C:\\\\temp\\\\range.iqt"
        got["invalid"] = data(b"TimeN", 1)[0]
        got["positive"] = lib.DrvSaveFrame(b"Active", 1, 0, name)
        got["saves"] = [lib.DrvSaveHeader(b"Active", -3, 0, name), lib.DrvSaveFrame(b"Active", -3, 0, name),
                        lib.DrvSaveFlatness(b"Active", name), lib.DrvSaveDateTime(b"Active", 0, name)]
        print(json.dumps(got))
        """,
        drives, backend="simulated,acq=atonce")
    assert saved["saves"] == [0, 0, 0, 0]
    assert saved["invalid"] == 1 and saved["positive"] == -200
    assert all(status & 1 == 0 for status, _, _ in saved["data"]["TimeN"])
    path = drives / "C" / "temp" / "range.iqt"
    assert path.read_bytes()[:1] == b"4"

    replayed = run(
        """
        acquire()
        """ + READ_BACK + """
        got["znum"] = header(b"ZNum")
        got["blocksize"] = header(b"BlockSize")
        print(json.dumps(got))
        """,
        drives, "/I", "/s", "C:\\temp\\range.iqt")
    assert replayed["znum"] == "4" and replayed["blocksize"] == "4"
    assert replayed["header"] == saved["header"]
    assert replayed["yscale"] == saved["yscale"]
    # The card's answers are real frames, not failure values.
    assert saved["minmax0"][0] >= 0 and saved["peaks"][0][0] >= 0 and saved["edge"][0] >= 0
    assert saved["points"][0] & 1 == 0 and saved["frame"][0] & 0x180 == 0x180 and saved["frame"][2]
    assert replayed["frame"] == saved["frame"]
    for key in ("minmax0", "minmax-1", "edge", "peaks", "points"):
        assert np.allclose(flat(replayed[key]), flat(saved[key]), rtol=1e-12, atol=1e-9), key
    assert np.allclose(replayed["flatness"], saved["flatness"], atol=0.5 / 32768)
    assert saved["minmax-1"][1] != saved["minmax0"][1] or saved["minmax-1"][0] != saved["minmax0"][0]
    for fmt in FORMATS:
        for (s_status, s_values, s_stamp), (r_status, r_values, r_stamp) in zip(saved["data"][fmt.decode()],
                                                                               replayed["data"][fmt.decode()]):
            assert r_status == s_status, fmt
            assert np.allclose(r_values, s_values, rtol=1e-12, atol=1e-9), fmt
            assert r_stamp == pytest.approx(s_stamp), fmt


def write_file(path, frames, reverse, extra=()):
    points = 1024
    lines = ["Type=KTV5210AIQT", "FrameReverse=" + reverse, "FFTPoints=%d" % points, "MaxInputLevel=0",
             "LevelOffset=0", "BlockSize=%d" % frames, "ValidFrames=%d" % frames, "FramePeriod=1m",
             "UnitPeriod=1u", "FrameLength=1m", "DateTime=2026/12/17@3:00:00", "GainOffset=0", "IOffset=0",
             "QOffset=0", *extra]
    text = "".join(line + "\r\n" for line in lines).encode()
    raw = b"4%04d" % len(text) + text
    for r in range(frames):
        raw += struct.pack("<HHHhhHiHhI", 16, 0, 0, -1, -1, 0, 64000, 0, 0, 1000 + r)
        raw += (np.arange(points, dtype=np.uint32) | np.uint32(r << 16)).astype("<u4").tobytes()
    path.write_bytes(raw)


@pytest.mark.parametrize("reverse,expected", [("Off", [-4, 0]), ("On", [0, -4])])
def test_loaded_file_takes_every_request_until_the_next_run(drives, tmp_path, reverse, expected):
    path = tmp_path / "loaded.iqt"
    write_file(path, 5, reverse, extra=["Note%02d=%s" % (k, "n" * 50) for k in range(24)])
    out = run(
        """
        begin, end = c_int32(7), c_int32(7)
        lib.DrvLoadHeader(ctypes.byref(begin), ctypes.byref(end), %r)
        got = {"range": [begin.value, end.value], "n0": data(b"TimeN", 0)[1][:2], "znum": header(b"ZNum")}
        size = lib.DrvGetHeaderSize(b"Active", -1, 0)
        buf = ctypes.create_string_buffer(b"\\xAA" * (size + 4))
        lib.DrvSaveHeaderToBuf(b"Active", buf)
        got["header"] = [size, len(buf.value), buf.raw[size], buf.raw[size + 1]]
        acquire()
        got["after"] = [data(b"TimeN", 0)[1][:2], header(b"ZNum")]
        print(json.dumps(got))
        """ % str(path).encode(),
        drives, "/I")
    assert out["range"] == expected
    newest = 4 if reverse == "Off" else 0
    assert out["n0"] == [newest, newest] and out["znum"] == "5"
    size, length, terminator, after = out["header"]
    assert size > 1500 and length == size and terminator == 0 and after == 0xAA
    # The run made the loaded file the simulation file: still its frames.
    assert out["after"] == [[newest, newest], "5"]


def test_each_run_drops_the_frame_read_before(drives):
    out = run(
        """
        lib.DrvGetFrameHeader.restype = c_int32
        lib.DrvGetFrameHeader.argtypes = [c_char_p, c_int32, c_void_p, c_char_p]

        def ticks():
            value, text = c_uint32(), ctypes.create_string_buffer(256)
            status = lib.DrvGetFrameHeader(b"Active", 0, ctypes.byref(value), text)
            return [status, value.value]

        acquire(b"10")
        first = ticks()
        acquire()
        print(json.dumps([first, ticks()]))
        """,
        drives, backend="simulated,acq=atonce")
    (first_status, first), (second_status, second) = out
    assert first_status & 0x180 == 0x180 and second_status & 0x180 == 0x180
    assert second != first


def test_hostile_arguments_on_the_simulated_card(drives, tmp_path):
    """Drive paths that map to no drive are refused by every save and never
    written as literal names; a frame number of INT_MIN is no frame; and
    searches over INT_MIN .. INT_MAX answer as over the record's own samples
    (frame -2 on: the three newest frames) without walking the range."""
    work = tmp_path / "work"
    work.mkdir()
    out = run(
        """
        INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1
        acquire(b"10")
        os.chdir(%r)
        got = {"saves": []}
        for name in (b"C:\\\\..\\\\..\\\\..\\\\tmp\\\\x.iqt", b"Z:\\\\x.iqt"):
            got["saves"].append([lib.DrvSaveHeader(b"Active", -3, 0, name), lib.DrvSaveFrame(b"Active", -3, 0, name),
                                 lib.DrvSaveFlatness(b"Active", name), lib.DrvSaveDateTime(b"Active", 0, name)])
        begin, end = c_int32(7), c_int32(7)
        lib.DrvLoadHeader(ctypes.byref(begin), ctypes.byref(end), b"Z:\\\\x.iqt")
        got["load"] = [begin.value, end.value]
        got["cwd"] = sorted(os.listdir("."))
        ticks, text = c_uint32(5), ctypes.create_string_buffer(256)
        got["frame"] = [lib.DrvGetFrameHeader(b"Active", INT_MIN, ctypes.byref(ticks), text), ticks.value]

        def points(first, last, min_max):
            pts = (c_int32 * 2)(first, last)
            low, high, mask, stamp = (c_double * 1)(), (c_double * 1)(), (c_int32 * 1)(), c_double()
            status = lib.DrvGetPointsWithMask(b"Active", b"TimeAmpl", -2, 0, 0, min_max, 1, pts, low, high, mask,
                                              ctypes.byref(stamp))
            return [status, low[0], high[0], mask[0]]

        def peaks(first, last):
            found, values = (c_int32 * 4)(), (c_double * 4)()
            lib.DrvGetPeaks(b"Active", b"TimeAmpl", -2, first, last, 8, 4, found, values)
            return [list(found), list(values)]

        got["wide"] = [points(INT_MIN, INT_MAX, -2), points(INT_MIN, INT_MAX, 1), peaks(INT_MIN, INT_MAX - 1)]
        got["own"] = [points(0, 3072, -2), points(0, 3072, 1), peaks(0, 3071)]
        print(json.dumps(got))
        """ % str(work),
        drives, backend="simulated,acq=atonce")
    assert out["saves"] == [[-200] * 4, [-200] * 4]
    assert out["load"] == [0, 0] and out["cwd"] == []
    assert not (tmp_path / "x.iqt").exists() and not (drives / "x.iqt").exists()
    assert out["frame"] == [1, 0]
    assert out["own"][0][0] & 1 == 0 and out["own"][2][0][0] >= 0
    assert np.allclose(flat(out["wide"]), flat(out["own"]), rtol=1e-12, atol=1e-9)
