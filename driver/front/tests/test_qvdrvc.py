"""The driver front qvDrvC.so as its callers see it: which model driver it
loads, that it hands every call on unchanged, and what it does without one."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "driver_front"))
import front_fixture as ff  # noqa: E402

PRELUDE = """
import ctypes, json, os
from ctypes import (byref, c_char_p, c_double, c_int32, c_int64, c_uint16, c_uint32, c_void_p,
                    create_string_buffer, POINTER)
P_I32, P_F64 = POINTER(c_int32), POINTER(c_double)
SIGNATURES = {
    "DrvSetValue": (c_int32, [c_char_p, c_char_p]),
    "DrvGetValue": (c_int32, [c_char_p, c_char_p]),
    "DrvGetTriggerMask": (None, [P_F64, c_int32]),
    "DrvGetState": (c_int32, []),
    "DrvBeat": (c_int32, [POINTER(c_uint16)]),
    "DrvSelfGainCal": (c_int32, [P_F64, P_F64, P_F64]),
    "DrvGetLuxData": (c_int32, [c_int32, P_I32, P_I32, P_I32, P_I32, P_I32]),
    "SlaveWrite16": (None, [c_uint32, c_uint16]),
    "SlaveRead16": (c_uint16, [c_uint32]),
    "KBReadRegister": (c_uint32, [c_uint32]),
    "PciWrite32": (None, [c_uint32, c_uint32]),
    "SlaveCopyToSdram": (None, [c_uint16, c_uint16, c_uint32]),
    "DrvGetEdge": (None, [c_char_p, c_char_p, c_int32, c_int32, c_int32, c_int32, c_double, P_I32, P_F64]),
    "DrvGetPointsWithMask": (c_int32, [c_char_p, c_char_p] + [c_int32] * 5 + [P_I32, P_F64, P_F64, P_I32, P_F64]),
    "DrvGetPeaks": (None, [c_char_p, c_char_p] + [c_int32] * 5 + [P_I32, P_F64]),
    "DrvLoadHeader": (None, [P_I32, P_I32, c_char_p]),
    "DrvLoadFrame": (None, [c_int32, c_int32, c_char_p]),
}
def bind(lib):
    for name, (res, args) in SIGNATURES.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib
def fake(path):
    lib = ctypes.CDLL(path)
    lib.FakeAnswer.argtypes = [c_int64, c_double, c_char_p]
    lib.FakeRecord.argtypes = [c_char_p, c_int32]
    return lib
def record(lib):
    buf = create_string_buffer(1 << 16)
    lib.FakeRecord(buf, len(buf))
    return buf.value.decode("latin-1").splitlines()
def mapped(name):
    return name in open("/proc/self/maps").read()
"""

FORWARDING = PRELUDE + """
front = bind(ctypes.CDLL(%(front)r))
model = fake(%(model)r)
model.FakeAnswer(-220, 65535, b"fake value \\xb5s")
arr = (c_int32 * 4)()
dbl = (c_double * 4)()
flags, d1, d2, d3 = c_uint16(1), c_double(), c_double(), c_double()
buf = create_string_buffer(b"x" * 20)
n1, n2 = c_int32(), c_int32()
results = {
    "set": front.DrvSetValue(b"Span", b"1e6"),
    "get": front.DrvGetValue(b"Center\\xb5", buf), "text": buf.value.decode("latin-1"),
    "beat": front.DrvBeat(byref(flags)), "flags": flags.value,
    "gain": front.DrvSelfGainCal(byref(d1), byref(d2), byref(d3)), "delta": d1.value,
    "lux": front.DrvGetLuxData(4, arr, arr, arr, arr, byref(n1)), "wfms": n1.value,
    "read16": front.SlaveRead16(0xFFFFFFFF),
    "kb": front.KBReadRegister(0x80000000),
    "points": front.DrvGetPointsWithMask(b"active", b"dBm", -3, 1, 2, 3, 4, arr, dbl, dbl, arr, dbl),
}
front.SlaveWrite16(0x00A00004, 0xFFFF)
front.PciWrite32(0xFFFFFFFF, 0x80000001)
front.SlaveCopyToSdram(65535, 1, 4294967295)
front.DrvGetEdge(b"cal", b"V", 0, 10, 20, 1, -0.1, byref(n1), d1)
front.DrvLoadFrame(-5, 7, b"C:\\\\data\\\\f.iqt")
results["addr"] = {name: ctypes.addressof(v) for name, v in
                   [("arr", arr), ("dbl", dbl), ("n1", n1), ("flags", flags), ("d1", d1), ("d2", d2), ("d3", d3)]}
results["record"] = record(model)
print(json.dumps(results))
"""


def fake_address(value):
    return "@%x" % value


def test_every_call_reaches_the_model_driver_unchanged(tmp_path):
    inst = ff.Installation(tmp_path / "inst")
    model = inst.model_driver("qvDrvCMzr460.so")  # no Option.cal, no version file: MZR460
    out = ff.run(FORWARDING % {"front": inst.front, "model": model}, ff.drives(tmp_path, "drives_none"))
    a = {k: fake_address(v) for k, v in out["addr"].items()}
    # The fake returns -220 as every result, 65535 into every variable and its text into buffers.
    assert out["set"] == out["get"] == out["beat"] == out["gain"] == out["lux"] == out["points"] == -220
    assert out["read16"] == 65316 and out["kb"] == 4294967076  # -220 in 16 and 32 bits
    assert out["text"] == "fake value \xb5s" and out["flags"] == 65535 and out["delta"] == 65535
    assert out["wfms"] == 65535
    assert out["record"] == [
        'DrvSetValue "Span" "1e6"',
        'DrvGetValue "Center\xb5" buffer',
        "DrvBeat {}".format(a["flags"]),
        "DrvSelfGainCal {} {} {}".format(a["d1"], a["d2"], a["d3"]),
        "DrvGetLuxData 4 {0} {0} {0} {0} {1}".format(a["arr"], a["n1"]),
        "SlaveRead16 4294967295",
        "KBReadRegister 2147483648",
        'DrvGetPointsWithMask "active" "dBm" -3 1 2 3 4 {0} {1} {1} {0} {1}'.format(a["arr"], a["dbl"]),
        "SlaveWrite16 10485764 65535",
        "PciWrite32 4294967295 2147483649",
        "SlaveCopyToSdram 65535 1 4294967295",
        'DrvGetEdge "cal" "V" 0 10 20 1 -0.10000000000000001 {0} {1}'.format(a["n1"], a["d1"]),
        'DrvLoadFrame -5 7 "C:\\data\\f.iqt"',
    ]


UNBOUND = PRELUDE + """
front = bind(ctypes.CDLL(%(front)r))
buf = create_string_buffer(b"stale text")
flags, n1, n2 = c_uint16(7), c_int32(5), c_int32(6)
mask = (c_double * 3)(1, 2, 3)
peaks_n, peaks = (c_int32 * 2)(9, 9), (c_double * 2)(9, 9)
out = {
    "get": front.DrvGetValue(b"Span", buf), "text": buf.value.decode(),
    "state": front.DrvGetState(),
    "beat": front.DrvBeat(byref(flags)), "flags": flags.value,
    "read16": front.SlaveRead16(0), "kb": front.KBReadRegister(0),
}
front.DrvGetTriggerMask(mask, 2)
front.DrvLoadHeader(byref(n1), byref(n2), b"x.iqt")
front.DrvGetPeaks(b"active", b"dBm", 0, 0, 10, 1, 1, peaks_n, peaks)
front.SlaveWrite16(1, 2)
out.update(mask=list(mask), frames=[n1.value, n2.value], peaks=[list(peaks_n), list(peaks)])
out["model_mapped"] = mapped(%(model_name)r) if %(model_name)r else False
out["record"] = record(fake(%(model)r)) if %(model)r else None
print(json.dumps(out))
"""


def test_without_a_model_driver_every_call_reports_minus_200_and_empty_outputs(tmp_path):
    inst = ff.Installation(tmp_path / "inst")
    inst.model_driver("qvDrvCMzr460.so")  # there, but "Other" names no driver
    out = ff.run(UNBOUND % {"front": inst.front, "model": "", "model_name": "qvDrvCMzr460.so"},
                 ff.drives(tmp_path, "drives_other"))
    assert out["get"] == out["state"] == out["beat"] == -200
    assert out["read16"] == 65336 and out["kb"] == 2**32 - 200
    assert out["text"] == "" and out["flags"] == 0
    assert out["mask"] == [0.0, 0.0, 3.0]  # n elements emptied, no more
    assert out["frames"] == [0, 0]
    assert out["peaks"] == [[0, 9], [0.0, 9.0]]
    assert out["model_mapped"] is False


def test_a_missing_name_alone_stays_unbound(tmp_path):
    inst = ff.Installation(tmp_path / "inst")
    model = inst.model_driver("qvDrvCMzr460.so", fake=ff.FAKE_LACKING)
    out = ff.run(UNBOUND % {"front": inst.front, "model": model, "model_name": "qvDrvCMzr460.so"},
                 ff.drives(tmp_path, "drives_none"))
    assert out["state"] == -200  # DrvGetState is the name the fake lacks
    assert out["get"] == 0 and out["beat"] == 0  # the others reach the fake (its result 0)
    assert out["model_mapped"] is True
    assert [line.split()[0] for line in out["record"]] == [
        "DrvGetValue", "DrvBeat", "SlaveRead16", "KBReadRegister", "DrvGetTriggerMask", "DrvLoadHeader",
        "DrvGetPeaks", "SlaveWrite16"]


WHICH = PRELUDE + """
front = bind(ctypes.CDLL(%(front)r))
front.DrvSetValue(b"Probe", b"1")
print(json.dumps({name: mapped(name) for name in %(names)r}))
"""

MODEL_FILES = ["qvDrvCKtv5210.so", "qvDrvCKtv460.so", "qvDrvCMzr460.so", "qvDrvCMzr460New.so"]


@pytest.mark.parametrize("drive_fixture, version_fixture, expected", [
    ("drives_ktv460", None, "qvDrvCKtv460.so"),
    ("drives_none", None, "qvDrvCMzr460.so"),
    ("drives_none", "meassys_ktv5120b", "qvDrvCMzr460New.so"),
    ("drives_ktv5210", "meassys_ktv5120b", "qvDrvCKtv5210.so"),
])
def test_model_driver_by_calibration_and_version_files(tmp_path, drive_fixture, version_fixture, expected):
    inst = ff.Installation(tmp_path / "inst")
    for name in MODEL_FILES:
        inst.model_driver(name)
    if version_fixture:
        inst.version_file(version_fixture)
    out = ff.run(WHICH % {"front": inst.front, "names": MODEL_FILES}, ff.drives(tmp_path, drive_fixture))
    assert out == {name: name == expected for name in MODEL_FILES}


def test_fallback_folder_below_the_installation(tmp_path):
    inst = ff.Installation(tmp_path / "inst")
    inst.model_driver("qvDrvCMzr460.so", fallback=True)
    out = ff.run(WHICH % {"front": inst.front, "names": ["devtree/qvDrvCMzr460/qvDrvCMzr460.so"]},
                 ff.drives(tmp_path, "drives_none"))
    assert out == {"devtree/qvDrvCMzr460/qvDrvCMzr460.so": True}


@pytest.mark.parametrize("answers, expected", [
    ([b"a"], "qvDrvCKtv5210.so"),     # the panel wins over Option.cal (KTV460)
    ([b"x", b"x", b"x"], "qvDrvCKtv460.so"),
])
def test_front_panel_probe_on_com1(tmp_path, answers, expected):
    inst = ff.Installation(tmp_path / "inst")
    for name in MODEL_FILES:
        inst.model_driver(name)
    peer = ff.PanelPeer(answers)
    try:
        out = ff.run(WHICH % {"front": inst.front, "names": MODEL_FILES},
                     ff.drives(tmp_path, "drives_ktv460"), com1=peer.path)
    finally:
        peer.close()
    assert out == {name: name == expected for name in MODEL_FILES}
    assert peer.received == (b"?Bq" if expected == "qvDrvCKtv5210.so" else b"?BBB")


UNLOAD = PRELUDE + """
import _ctypes
front = ctypes.CDLL(%(front)r)
loaded = mapped("qvDrvCMzr460.so")
_ctypes.dlclose(front._handle)
print(json.dumps({"loaded": loaded, "front": mapped("qvDrvC.so"), "model": mapped("qvDrvCMzr460.so")}))
"""


@pytest.mark.parametrize("drive_fixture, loaded", [("drives_none", True), ("drives_other", False)])
def test_unloading_the_front_unloads_the_model_driver(tmp_path, drive_fixture, loaded):
    inst = ff.Installation(tmp_path / "inst")
    inst.model_driver("qvDrvCMzr460.so")
    out = ff.run(UNLOAD % {"front": inst.front}, ff.drives(tmp_path, drive_fixture))
    assert out == {"loaded": loaded, "front": False, "model": False}
