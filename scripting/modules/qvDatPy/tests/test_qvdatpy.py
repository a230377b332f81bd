"""qvDatPy as the scripts see it: live source names reach the driver front
(a recording fake model driver behind it, or qvDrvCKtv5210 on the simulated
card), file names reach buffer 1 of qvFilC (a recording fake, or the real
library on files written here with struct). Each scenario runs in a fresh
interpreter, because the front chooses its model driver when it is loaded."""

import os
import shutil
import sys

import numpy as np
import pytest

import saved_frame_writer as sfw

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "driver_front"))
import front_fixture as ff  # noqa: E402

RECORDING_QVFIL = os.path.join(ff.TEST_LIBS, "recording_qvfil", "qvFilC.so")

PRELUDE = """
import ctypes, json, os
import numpy as np
import qvDatPy
def lines(read, clear):
    buf = ctypes.create_string_buffer(1 << 16)
    read(buf, len(buf))
    clear()
    return buf.value.decode("latin-1").splitlines()
def attempt(call):
    try:
        return ["ok", call()]
    except Exception as e:
        return [type(e).__name__, str(e)]
"""


def install(tmp_path, qvfil):
    """The front with the recording model driver, qvDatPy and the given qvFilC
    side by side; gives the folder, the model driver's path and the drives."""
    inst = ff.Installation(tmp_path / "inst", files=("tavikwin.so", "qvDrvC.so", "qvDatPy.so"))
    model = inst.model_driver("qvDrvCMzr460.so")
    shutil.copy(qvfil, inst.measdll / "qvFilC.so")
    return inst, model, ff.drives(tmp_path, "drives_none")


def installation(tmp_path, qvfil):
    """A runner for code that sees MODEL and FIL, the two libraries as loaded
    beside an imported qvDatPy."""
    inst, model, drive_root = install(tmp_path, qvfil)
    setup = ("MODEL = ctypes.CDLL(%r)\nFIL = ctypes.CDLL(%r)\n" % (model, str(inst.measdll / "qvFilC.so")) +
             "MODEL.FakeAnswer.argtypes = [ctypes.c_int64, ctypes.c_double, ctypes.c_char_p]\n")

    def run(code):
        return ff.run(PRELUDE + setup + code, drive_root, path=inst.measdll)
    return run


@pytest.fixture
def recording(tmp_path):
    return installation(tmp_path, RECORDING_QVFIL)


def test_method_table_names_and_texts(recording):
    out = recording("""
print(json.dumps({"names": [n for n in qvDatPy.__dict__ if not n.startswith("_") and n != "error"],
                  "docs": [qvDatPy.GetLData.__doc__, qvDatPy.CalcFrameMinMax.__doc__],
                  "error": [qvDatPy.error.__name__, qvDatPy.error.__module__]}))
""")
    assert out["names"] == ("GetHeader GetTriggerPosition GetFrameHeader GetLData GetPointsWithMask GetMinMax "
                            "GetEdge GetPeaks GetLFlatness CalcFrameMinMax SaveHeaderToBuf SaveHeader SaveFrame "
                            "SaveFlatness SaveDateTime").split()
    assert out["docs"] == [
        "function GetData(SourceName, FormatName: PChar; Z: Integer; Data: PDoubleArray; var TimeStamp: Double): "
        "Integer;",
        "procedure CalcFrameMinMax(SourceName: PChar; BeginZ, EndZ: Integer);"]
    assert out["error"] == ["error", "qvDatPy"]


def test_live_names_reach_the_front_and_file_names_buffer_one(recording):
    out = recording("""
MODEL.FakeAnswer(5, 2.0, b"driver text")
r = {"headers": [qvDatPy.GetHeader(n, "TimeI", "Span") for n in ("Active", "ZOOM", "Cal", "active ", "cal.iqt")],
     "trigger": [qvDatPy.GetTriggerPosition("zoom", -2), qvDatPy.GetTriggerPosition("z.iqt", -2)],
     "frame": [qvDatPy.GetFrameHeader("cal", 0), qvDatPy.GetFrameHeader("f.iqt", 0)],
     "minmax": [qvDatPy.GetMinMax("Active", "TimeN", 1, 2, 3), qvDatPy.GetMinMax("f.iqt", "TimeN", 1, 2, 3)],
     "edge": [qvDatPy.GetEdge("Active", "TimeN", 0, 1, 9, -1, 0.5), qvDatPy.GetEdge("f.iqt", "TimeN", 0, 1, 9, -1, 0.5)],
     "saves": [qvDatPy.SaveHeader("Active", -1, 0, "a"), qvDatPy.SaveFrame("f.iqt", -1, 0, "b"),
               qvDatPy.SaveFlatness("f.iqt", "c"), qvDatPy.SaveDateTime("Active", -4, "d")],
     "calc": [attempt(lambda: qvDatPy.CalcFrameMinMax(n, -3, 0)) for n in ("zoom", "Active", "f.iqt")],
     "file_header": qvDatPy.SaveHeaderToBuf("f.iqt", -1, 0)}
data = np.zeros(1024)
r["data"] = [qvDatPy.GetLData("Cal", "TimeI", 3, 1024, data), qvDatPy.GetLData("c.iqt", "TimeI", 3, 1024, data)]
r["first"] = data[0]
n, p = np.zeros(3, np.int32), np.zeros(3)
qvDatPy.GetPeaks("Active", "TimeA", 0, 0, 9, 1, 3, n, p)
r["live_peaks"] = [n.tolist(), p.tolist()]
a, ph = np.zeros(1024), np.zeros(1024)
qvDatPy.GetLFlatness("f.iqt", 1024, a, ph)
r["flatness"] = [a[0], ph[0]]
r["driver"] = lines(MODEL.FakeRecord, MODEL.FakeClear)
r["file"] = lines(FIL.RecorderCalls, FIL.RecorderClear)
print(json.dumps(r))
""")
    assert out["headers"] == ["driver text"] * 3 + ["h", "h"]
    assert out["trigger"] == [[2, 2], [11, 12]]
    assert out["frame"] == [[5, 2, "driver text"], [0x180, 77, "2026/12/17 3:00:00"]]
    assert out["minmax"] == [[2, 2, 2.0, 2.0], [1, 2, -1.0, 1.0]]
    assert out["edge"] == [[2, 2.0], [9, 0.25]]
    assert out["saves"] == [5, -250, -258, 5]
    assert out["calc"] == [["ValueError", "SourceName must be a filename"]] * 2 + [["ok", None]]
    assert out["file_header"] == "h" * 1500
    assert out["data"] == [[5, 2.0], [0x42, -7.0]] and out["first"] == 1.5
    assert out["live_peaks"] == [[2, 3, 4], [2.0, 3.0, 4.0]]
    assert out["flatness"] == [0.5, -0.5]
    assert [line.split(" ")[0] for line in out["driver"]] == (
        ["DrvGetHeader"] * 3 + ["DrvGetTriggerPosition", "DrvGetFrameHeader", "DrvGetMinMax", "DrvGetEdge",
                                "DrvSaveHeader", "DrvSaveDateTime", "DrvGetData", "DrvGetPeaks"])
    assert out["driver"][:3] == ['DrvGetHeader "Active" "TimeI" "Span" buffer', 'DrvGetHeader "ZOOM" "TimeI" "Span" buffer',
                                 'DrvGetHeader "Cal" "TimeI" "Span" buffer']
    assert out["driver"][7] == 'DrvSaveHeader "Active" -1 0 "a"'
    assert out["file"] == [
        "GetHeader 1 active  TimeI Span", "GetHeader 1 cal.iqt TimeI Span", "GetTriggerPosition 1 z.iqt -2",
        "GetFrameHeader 1 f.iqt 0", "GetMinMax 1 f.iqt TimeN 1 2 3", "GetEdge 1 f.iqt TimeN 0 1 9 -1 0.500000",
        "SaveFrame 1 f.iqt -1 0 b", "SaveFlatness 1 f.iqt c", "CalcFrameMinMax 1 f.iqt -3 0",
        "GetHeaderSize 1 f.iqt -1 0", "SaveHeaderToBuf 1 f.iqt", "GetData 1 c.iqt TimeI 3", "GetFlatness 1 f.iqt"]


def test_frame_ticks_come_back_as_the_unsigned_32_bit_count(recording):
    # The tick count is a DWORD: counts of 2**31 and above stay positive.
    out = recording("""
r = []
for ticks in (0, 2**31 - 1, 2**31, 3000000000, 2**32 - 1):
    MODEL.FakeAnswer(0, float(ticks), b"")
    r.append(qvDatPy.GetFrameHeader("Active", 0)[1])
print(json.dumps(r))
""")
    assert out == [0, 2**31 - 1, 2**31, 3000000000, 2**32 - 1]


def test_header_size_decides_the_second_call(recording):
    out = recording("""
r = {}
for size, text in ((12, b"header text!"), (0, b""), (-1, b"unused"), (2**20 + 1, b"unused")):
    MODEL.FakeAnswer(size, 0, text)
    r[str(size)] = [attempt(lambda: qvDatPy.SaveHeaderToBuf("Active", -2, 0)), lines(MODEL.FakeRecord, MODEL.FakeClear)]
print(json.dumps(r))
""")
    size_call = 'DrvGetHeaderSize "Active" -2 0'
    assert out["12"] == [["ok", "header text!"], [size_call, 'DrvSaveHeaderToBuf "Active" buffer']]
    assert out["0"] == [["ok", ""], [size_call, 'DrvSaveHeaderToBuf "Active" buffer']]
    assert out["-1"] == [["ok", ""], [size_call]]
    assert out[str(2**20 + 1)] == [["MemoryError", ""], [size_call]]


def test_points_are_written_back_only_into_a_callers_long_array(recording):
    out = recording("""
low, high, mask = np.zeros(100), np.zeros(100), np.zeros(100, np.int32)
own, gapped, listed = np.zeros(101, np.int32), np.zeros(202, np.int32)[::2], [0] * 101
results = [qvDatPy.GetPointsWithMask("f.iqt", "TimeN", 0, 0, 100, 1, 100, p, low, high, mask)
           for p in (own, gapped, listed)]
print(json.dumps({"results": results, "own": own.tolist(), "gapped": gapped.tolist(), "listed": listed,
                  "wide": attempt(lambda: qvDatPy.GetPointsWithMask("f.iqt", "TimeN", 0, 0, 100, 1, 100,
                                                                    np.zeros(101, np.int64), low, high, mask)),
                  "short": attempt(lambda: qvDatPy.GetPointsWithMask("f.iqt", "TimeN", 0, 0, 100, 1, 100, [0] * 100,
                                                                     low, high, mask)),
                  "file": lines(FIL.RecorderCalls, FIL.RecorderClear)}))
""")
    assert out["results"] == [[2, -3.0]] * 3
    assert out["own"] == list(range(1000, 1101))
    assert out["gapped"] == [0] * 101 and out["listed"] == [0] * 101
    # 64-bit integers do not convert to LONG: the conversion's own error, no call.
    assert out["wide"][0] == "TypeError"
    assert out["short"] == ["ValueError", "length of Points must be PointNum+1 or more"]
    assert out["file"] == ["GetPointsWithMask 1 f.iqt TimeN 0 0 100 1 100"] * 3


def test_array_checks_come_before_any_call(recording):
    out = recording("""
D, L = np.zeros(2048), np.zeros(2048, np.int32)
cases = [
  lambda: qvDatPy.GetLData("Active", "TimeI", 0, 1024, L),
  lambda: qvDatPy.GetLData("Active", "TimeI", 0, 1024, np.zeros(4096)[::2]),
  lambda: qvDatPy.GetLData("f.iqt", "TimeI", 0, 1023, D),
  lambda: qvDatPy.GetLData("f.iqt", "TimeI", 0, 2048, D[:2047]),
  lambda: qvDatPy.GetPointsWithMask("Active", "TimeI", 0, 0, 100, 1, 100, np.zeros(101, np.int32), D, D[:99], L),
  lambda: qvDatPy.GetPointsWithMask("Active", "TimeI", 0, 0, 100, 1, 100, np.zeros(100, np.int32), D, D, L),
  lambda: qvDatPy.GetPeaks("f.iqt", "TimeI", 0, 0, 100, 1, 8, L, D[:7]),
  lambda: qvDatPy.GetLFlatness("Cal", 1024, D, L),
  lambda: qvDatPy.GetLFlatness("Cal", 1024, D[:1023], D),
  lambda: qvDatPy.GetHeader("Active", "TimeI"),
]
r = [attempt(c) for c in cases]
print(json.dumps({"r": r, "driver": lines(MODEL.FakeRecord, MODEL.FakeClear),
                  "file": lines(FIL.RecorderCalls, FIL.RecorderClear)}))
""")
    assert out["r"][:9] == [
        ["ValueError", "array must be one-dimensional and of type DOUBLE"],
        ["ValueError", "array must be contiguous"],
        ["ValueError", "len must be 1024 or more"],
        ["ValueError", "length of Data must be len or more"],
        ["ValueError", "length of DataMax must be PointNum or more"],
        ["ValueError", "length of Points must be PointNum+1 or more"],
        ["ValueError", "length of Peaks must be iPeakNum or more"],
        ["ValueError", "array must be one-dimensional and of type DOUBLE"],
        ["ValueError", "length of Ampl must be len or more"],
    ]
    assert out["r"][9][0] == "TypeError" and "GetHeader" in out["r"][9][1]
    assert out["driver"] == [] and out["file"] == []


def test_saved_files_read_through_buffer_one(tmp_path):
    f = sfw.write(tmp_path / "saved.iqt", frames=4, seed=21, comment_length=2500)
    run = installation(tmp_path, os.path.join(ff.STAGE_MEASDLL, "qvFilC.so"))
    out = run("""
NAME = %r
r = {"header": [qvDatPy.GetHeader(NAME, "", k) for k in ("FFTPoints", "ValidFrames", "Type")],
     "text": qvDatPy.SaveHeaderToBuf(NAME, -1, 0)}
for z in (0, -2):
    for fmt in ("TimeN", "TimeU"):
        data = np.zeros(1024)
        status, _ = qvDatPy.GetLData(NAME, fmt, z, 1024, data)
        r["%%s%%d" %% (fmt, z)] = [status, data.tolist()]
r["minmax"] = qvDatPy.GetMinMax(NAME, "TimeN", -2, 0, 1023)
n, p = np.zeros(6, np.int32), np.zeros(6)
qvDatPy.GetPeaks(NAME, "TimeN", -2, 10, 1000, 7, 6, n, p)
r["peaks"] = [[int(a), float(b)] for a, b in zip(n, p)]
r["edge"] = qvDatPy.GetEdge(NAME, "TimeN", -2, 1023, 0, -1, -29500.0)
a, ph = np.zeros(1030), np.zeros(1030)
qvDatPy.GetLFlatness(NAME, 1024, a, ph)
r["flatness"] = [a.tolist(), ph.tolist()]
print(json.dumps(r))
""" % f.name)
    assert out["header"] == ["1024", "4", "KTV5210AIQT"]
    assert len(out["text"]) > 2500 and f.lines[-1] in out["text"]
    for z in (0, -2):
        i, q = f.frame(z)
        for fmt, expected in (("TimeN", i), ("TimeU", q)):
            status, data = out["%s%d" % (fmt, z)]
            assert status & 1 == 0
            np.testing.assert_array_equal(data, expected)
    values = f.frame(-2)[0].astype(float)
    assert out["minmax"] == [int(np.argmin(values)), int(np.argmax(values)), values.min(), values.max()]
    assert [tuple(x) for x in out["peaks"]] == sfw.expected_peaks(values, 10, 1000, 7, 6)
    assert tuple(out["edge"]) == sfw.expected_edge(values, 1023, 0, -1, -29500.0)
    ampl, phase = out["flatness"]
    np.testing.assert_allclose(ampl[:1024], f.ampl_code / 128.0, rtol=0, atol=1e-12)
    np.testing.assert_allclose(phase[:1024], -f.phase_code / 128.0, rtol=0, atol=1e-12)
    assert ampl[1024:] == [0.0] * 6, "nothing beyond the table"


def test_live_frames_of_a_run_on_the_simulated_card(tmp_path):
    """A run beaten to its end through qvDrvPy; qvDatPy reads frame 0 of
    "active": NumPy's FFT of its I and Q finds the card's tone in bin 924, and
    GetPeaks and GetMinMax agree with the frame's values."""
    code = ff.STEPPING_CLOCK + PRELUDE + "import qvDrvPy\n" + ff.RUN_ONE_BLOCK + """
r = {"settings": settings, "states": states}
for fmt in ("TimeI", "TimeQ"):
    data = np.zeros(1024)
    r[fmt] = [qvDatPy.GetLData("active", fmt, 0, 1024, data)[0], data.tolist()]
n, p = np.zeros(4, np.int32), np.zeros(4)
qvDatPy.GetPeaks("Active", "TimeI", 0, 0, 1023, 20, 4, n, p)
r["peaks"] = [n.tolist(), p.tolist()]
r["minmax"] = qvDatPy.GetMinMax("ACTIVE", "TimeI", 0, 0, 1023)
print(json.dumps(r))
"""
    out = ff.run(code, ff.drives(tmp_path, "drives_ktv5210"), backend="simulated,acq=atonce,engine=absent")
    assert out["settings"] == [0] * 5
    assert out["states"][-1] == 0 and any(s != 0 for s in out["states"]), "the run started and ended"
    (status_i, i), (status_q, q) = out["TimeI"], out["TimeQ"]
    assert status_i == status_q and not status_i & 1, "a valid frame"
    x = np.fft.fft(np.array(i) + 1j * np.array(q))
    assert int(np.argmax(np.abs(x[1:]))) + 1 == 1024 - 100
    i = np.array(i)
    indexes, peaks = out["peaks"]
    assert peaks == [i[k] for k in indexes], "each peak is the frame's value at its index"
    assert peaks == sorted(peaks, reverse=True) and peaks[0] == i.max()
    # With a separation of 20, no two peaks lie within 20 points of each other.
    assert all(abs(a - b) > 20 for a in indexes for b in indexes if a != b)
    assert out["minmax"] == [int(np.argmin(i)), int(np.argmax(i)), i.min(), i.max()]


def test_import_fails_and_releases_the_front_when_qvfilc_lacks_a_name(tmp_path):
    inst, _, drive_root = install(tmp_path, os.path.join(ff.TEST_LIBS, "recording_qvfil_nopeaks", "qvFilC.so"))
    out = ff.run("""
import json
try:
    import qvDatPy
    outcome = ["imported"]
except ImportError as e:
    outcome = [str(e), str(e.__cause__)]
maps = open("/proc/self/maps").read()
print(json.dumps(outcome + ["/qvDrvC.so" in maps, "/qvFilC.so" in maps]))
""", drive_root, path=inst.measdll)
    assert out == ["can't initialize module qvDatPy", "qvfilc.dll has no function FilGetPeaks", False, False]
