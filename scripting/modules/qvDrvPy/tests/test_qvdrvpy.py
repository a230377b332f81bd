"""qvDrvPy as the scripts see it: imported from the stage tree, driving the
driver front into a recording fake model driver and into qvDrvCKtv5210 on
the simulated card. Every scenario runs in a fresh interpreter, because the
front chooses its model driver when it is loaded."""

import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "driver_front"))
import front_fixture as ff  # noqa: E402
from module_folder import FAKE_STEERING  # noqa: E402

PRELUDE = """
import ctypes, gc, json, sys
import numpy as np
import qvDrvPy
""" + FAKE_STEERING + """def addr(a):
    return "@%x" % a.ctypes.data
def attempt(call):
    try:
        return ["ok", repr(call())]
    except Exception as e:
        return [type(e).__name__, str(e)]
"""


@pytest.fixture
def with_fake(tmp_path):
    """An installation whose front loads the recording fake (default model);
    gives a runner for code that sees the fake's path as MODEL."""
    inst = ff.Installation(tmp_path / "inst")
    model = inst.model_driver("qvDrvCMzr460.so")
    drive_root = ff.drives(tmp_path, "drives_none")

    def run(code):
        return ff.run(PRELUDE + "MODEL = %r\nmodel = steer(MODEL)\n" % model + code, drive_root, path=inst.measdll)
    return run


def test_method_table_names_order_and_texts(with_fake):
    out = with_fake("""
print(json.dumps({"names": [n for n in qvDrvPy.__dict__ if not n.startswith("_") and n != "error"],
                  "docs": {n: getattr(qvDrvPy, n).__doc__ for n in ["DrvSetValue", "DrvBeat", "DrvSetCoeffMemory",
                           "SlaveIOWrite", "SlaveLoadAndGoProg"]},
                  "module_doc": qvDrvPy.__doc__, "error": [qvDrvPy.error.__name__, qvDrvPy.error.__module__,
                  issubclass(qvDrvPy.error, Exception)]}))
""")
    assert out["names"] == (
        "DrvSetValue DrvGetValue DrvSetTriggerMask DrvGetTriggerMask DrvSaveSetup DrvRestoreSetup DrvGetState "
        "DrvBeat DrvSelfGainCal DrvLoadHeader DrvLoadFrame DrvSetHWValue DrvGetHWValue DrvFlushPipeline "
        "DrvReadDiagResult DrvSetSynthe DrvSyntheScan DrvGetLuxData DrvGetLuxData64 DrvClearLuxSimData "
        "DrvAddLuxSimData DrvGetLuxSimDataLength DrvResetLuxSimDataIndex DrvSetCoeffMemory DrvSetFIRMemory "
        "DrvLuxStartRequest SlaveWrite16 SlaveRead16 SlaveSendVRES SlaveIOWriteClear SlaveIOWriteFlush "
        "SlaveIOWrite KBWriteRegister KBReadRegister PciWrite16 PciRead16 PciWrite32 PciRead32 SlaveSendSerial "
        "SlaveSendLCD SlaveCopyToSdram SlaveCopyFromSdram SlaveRtToSdram SlaveLoadAndGoProg").split()
    assert out["docs"] == {
        "DrvSetValue": "function DrvSetValue(Name, Value: PChar): Integer;",
        "DrvBeat": "function DrvBeat(var Flags: WORD): Integer;",
        "DrvSetCoeffMemory": "procedure DrvSetCoeffMemory(rbwReal, rbwImag, vrReal, vrImag, wkReal, wkImag: "
                             "PIntegerArray);",
        "SlaveIOWrite": "procedure SlaveIOWrite(const addr68k: DWORD; const data16: WORD)",
        "SlaveLoadAndGoProg": "procedure SlaveLoadAndGoProg(Filename: PChar);",
    }
    assert out["module_doc"] == ""
    assert out["error"] == ["error", "qvDrvPy", True]


def test_calls_reach_the_driver_with_their_arguments_and_results_come_back(with_fake):
    out = with_fake("""
model.FakeAnswer(-220, 65535, b"fake value \\xb5s")
bitmap, traces = np.zeros(100701, np.int32), [np.zeros(501, np.int32) for _ in range(4)]
coeff = [np.arange(7, dtype=np.int32) for _ in range(6)]
r = {
  "set": qvDrvPy.DrvSetValue("Span", b"1e6"),
  "get": qvDrvPy.DrvGetHWValue("Center\\xb5"),
  "beat": qvDrvPy.DrvBeat(),
  "gain": qvDrvPy.DrvSelfGainCal(),
  "header": qvDrvPy.DrvLoadHeader("C:\\\\data\\\\a.iqt"),
  "lux": qvDrvPy.DrvGetLuxData(4, bitmap, *traces[:3]),
  "lux64": qvDrvPy.DrvGetLuxData64(4, bitmap, *traces),
  "state": qvDrvPy.DrvGetState(),
  "none": [qvDrvPy.DrvSaveSetup(1, 2), qvDrvPy.DrvSetCoeffMemory(*coeff), qvDrvPy.SlaveWrite16(0xA00004, 65535),
           qvDrvPy.KBWriteRegister(0xFFFFFFFF, -1), qvDrvPy.SlaveCopyToSdram(65535, 0, 2**32 - 1),
           qvDrvPy.DrvSetSynthe(-1, 2, 3, 4, 2**31 - 1), qvDrvPy.DrvLoadFrame(-3, 4, b"f.iqt")],
}
model.FakeAnswer(0xFFFF, 0, b"")
r["read16"] = qvDrvPy.SlaveRead16(0)
model.FakeAnswer(0xFFFFFFFF, 0, b"")
r["read32"] = [qvDrvPy.PciRead32(0), qvDrvPy.KBReadRegister(0), qvDrvPy.PciRead16(0)]
r["record"] = record(model)
r["addr"] = [addr(bitmap)] + [addr(t) for t in traces] + [addr(c) for c in coeff]
print(json.dumps(r))
""")
    assert out["set"] == -220 and out["state"] == -220
    assert out["get"] == [-220, "fake value \xb5s"]
    assert out["beat"] == [-220, 65535]
    assert out["gain"] == [-220, 65535.0, 65535.0, 65535.0]
    assert out["header"] == [65535, 65535]
    assert out["lux"] == [-220, 65535]
    assert out["lux64"] == [-220, 65535.0, 65535.0, 65535]
    assert out["none"] == [None] * 7
    assert out["read16"] == 65535 and out["read32"] == [-1, -1, 65535]
    b, t0, t1, t2, t3 = out["addr"][:5]
    c = out["addr"][5:]
    assert out["record"] == [
        'DrvSetValue "Span" "1e6"',
        'DrvGetHWValue "Center\xb5" buffer',
        "DrvBeat " + out["record"][2].split()[1],
        "DrvSelfGainCal " + " ".join(out["record"][3].split()[1:]),
        'DrvLoadHeader %s %s "C:\\data\\a.iqt"' % tuple(out["record"][4].split()[1:3]),
        "DrvGetLuxData 4 %s %s %s %s %s" % (b, t0, t1, t2, out["record"][5].split()[-1]),
        "DrvGetLuxData64 4 %s %s %s %s %s " % (b, t0, t1, t2, t3) + " ".join(out["record"][6].split()[-3:]),
        "DrvGetState",
        "DrvSaveSetup",
        "DrvSetCoeffMemory %s 7" % " ".join(c),
        "SlaveWrite16 10485764 65535",
        "KBWriteRegister 4294967295 4294967295",
        "SlaveCopyToSdram 65535 0 4294967295",
        "DrvSetSynthe -1 2 3 4 2147483647",
        'DrvLoadFrame -3 4 "f.iqt"',
        "SlaveRead16 0",
        "PciRead32 0",
        "KBReadRegister 0",
        "PciRead16 0",
    ]


def test_trigger_mask_in_place_or_converted(with_fake):
    out = with_fake("""
model.FakeAnswer(0, 10, b"")
mask = np.zeros(4)
qvDrvPy.DrvGetTriggerMask(mask)
other = [0.0, 0.0]
qvDrvPy.DrvGetTriggerMask(other)
frozen = np.zeros(3); frozen.flags.writeable = False
qvDrvPy.DrvGetTriggerMask(frozen)
qvDrvPy.DrvSetTriggerMask(mask)
qvDrvPy.DrvSetTriggerMask([1, 2, 3])
rec = record(model)
print(json.dumps({"mask": mask.tolist(), "other": other, "frozen": frozen.tolist(), "rec": rec,
                  "addr": addr(mask), "bad": attempt(lambda: qvDrvPy.DrvSetTriggerMask([[1.0], [2.0]]))}))
""")
    assert out["mask"] == [10.0, 11.0, 12.0, 13.0]  # written in place
    assert out["other"] == [0.0, 0.0] and out["frozen"] == [0.0, 0.0, 0.0]  # copies written, callers' kept
    assert [line.split()[-1] for line in out["rec"]] == ["4", "2", "3", "4", "3"]
    assert out["rec"][0].split()[1] == out["addr"] and out["rec"][3].split()[1] == out["addr"]
    assert out["rec"][2].split()[1] != out["addr"]
    assert out["bad"][0] == "ValueError"


LUX = """
def lux(size=1, bitmap=None, traces=None, method="DrvGetLuxData"):
    bitmap = np.zeros(25176, np.int32) if bitmap is None else bitmap
    n = {"DrvGetLuxData": 3, "DrvGetLuxData64": 4, "DrvAddLuxSimData": 3}[method]
    traces = traces or [np.zeros(501, np.int32) for _ in range(n)]
    extra = [1] if method == "DrvAddLuxSimData" else []
    return attempt(lambda: getattr(qvDrvPy, method)(size, bitmap, *traces, *extra))
def short(i, n=4, length=501, bad=None):
    t = [np.zeros(length if k != i else length - 1, np.int32) for k in range(n)]
    if bad is not None:
        t[i] = bad
    return t
unaligned = np.frombuffer(bytearray(4 * 600 + 1), np.int32, 501, 1)
frozen = np.zeros(501, np.int32); frozen.flags.writeable = False
cases = {
  "size1 short": lux(1, np.zeros(25175, np.int32)),
  "size1 exact": lux(1, np.zeros(25176, np.int32)),
  "size2 short": lux(2, np.zeros(50350, np.int32)),
  "size4 short": lux(4, np.zeros(100700, np.int32)),
  "size4 exact": lux(4, np.zeros(100701, np.int32)),
  "size3": lux(3, np.zeros(200000, np.int32)),
  "bitmap float": lux(1, np.zeros(25176)),
  "bitmap int64": lux(1, np.zeros(25176, np.int64)),
  "bitmap 2-D": lux(1, np.zeros((2, 25176), np.int32)),
  "bitmap big-endian": lux(1, np.zeros(25176, ">i4")),
  "bitmap strided short": lux(1, np.zeros(2 * 25175, np.int32)[::2]),
  "bitmap list": lux(1, [0] * 25176),
  "bitmap bad before trace": lux(1, np.zeros(10, np.int32), short(0, 3)),
  "MaxTrace short": lux(1, None, short(0, 3)),
  "MinTrace float": lux(1, None, short(1, 3, bad=np.zeros(501))),
  "AverageTrace strided": lux(1, None, short(2, 3, bad=np.zeros(1002, np.int32)[::2])),
  "AverageHi short": lux(1, None, short(2), "DrvGetLuxData64"),
  "AverageLo short": lux(1, None, short(3), "DrvGetLuxData64"),
  "AverageLo unaligned": lux(1, None, short(3, bad=unaligned), "DrvGetLuxData64"),
  "MaxTrace read-only": lux(1, None, short(0, 3, bad=frozen)),
  "read-only for adding": lux(1, None, short(1, 3, bad=frozen)[:1] + [frozen, frozen], "DrvAddLuxSimData"),
  "adding short": lux(1, None, short(2, 3), "DrvAddLuxSimData"),
}
print(json.dumps({"cases": cases, "record": [line.split()[0] for line in record(model)]}))
"""


def test_persistence_arrays_are_checked_before_the_driver_is_called(with_fake):
    out = with_fake(LUX)
    bitmap_short = ["ValueError", "length of array must be LUX_BITMAP_SIZE or more"]
    bitmap_type = ["ValueError", "array must be one-dimensional and of type LONG"]
    assert out["cases"] == {
        "size1 short": bitmap_short,
        "size1 exact": ["ok", "(0, 0)"],
        "size2 short": bitmap_short,
        "size4 short": bitmap_short,
        "size4 exact": ["ok", "(0, 0)"],
        "size3": bitmap_short,
        "bitmap float": bitmap_type,
        "bitmap int64": bitmap_type,
        "bitmap 2-D": bitmap_type,
        "bitmap big-endian": bitmap_type,
        "bitmap strided short": ["ValueError", "array must be contiguous"],
        "bitmap list": ["TypeError", out["cases"]["bitmap list"][1]],
        "bitmap bad before trace": bitmap_short,
        "MaxTrace short": ["ValueError", "length of MaxTrace must be LUX_BITMAP_WIDTH or more"],
        "MinTrace float": ["ValueError", "MinTrace must be one-dimensional and of type LONG"],
        "AverageTrace strided": ["ValueError", "AverageTrace must be contiguous"],
        "AverageHi short": ["ValueError", "length of AverageHi must be LUX_BITMAP_WIDTH or more"],
        "AverageLo short": ["ValueError", "length of AverageLo must be LUX_BITMAP_WIDTH or more"],
        "AverageLo unaligned": ["ValueError", "AverageLo must be aligned"],
        "MaxTrace read-only": ["ValueError", "MaxTrace must be writeable"],
        "read-only for adding": ["ok", "None"],
        "adding short": ["ValueError", "length of AverageTrace must be LUX_BITMAP_WIDTH or more"],
    }
    assert "DrvGetLuxData" in out["cases"]["bitmap list"][1]
    assert out["record"] == ["DrvGetLuxData", "DrvGetLuxData", "DrvAddLuxSimData"]


MEMORIES = """
def arrays(n, length=5, change=None, bad=None):
    a = [np.zeros(length, np.int32) for _ in range(n)]
    if change is not None:
        a[change] = bad
    return a
cases = {
  "coeff equal": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6))),
  "coeff empty": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6, 0))),
  "wkImag short": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6, change=5, bad=np.zeros(4, np.int32)))),
  "vrImag strided and short": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(
      *arrays(6, change=3, bad=np.zeros(8, np.int32)[::2]))),
  "rbwReal float": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6, change=0, bad=np.zeros(5)))),
  "rbwReal strided": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6, change=0, bad=np.zeros(10, np.int32)[::2]))),
  "vrReal longer": attempt(lambda: qvDrvPy.DrvSetCoeffMemory(*arrays(6, change=2, bad=np.zeros(6, np.int32)))),
  "filterC short": attempt(lambda: qvDrvPy.DrvSetFIRMemory(*arrays(4, change=2, bad=np.zeros(4, np.int32)))),
  "filterB int16": attempt(lambda: qvDrvPy.DrvSetFIRMemory(*arrays(4, change=1, bad=np.zeros(5, np.int16)))),
  "filter equal": attempt(lambda: qvDrvPy.DrvSetFIRMemory(*arrays(4, 3))),
  "read-only input": attempt(lambda: qvDrvPy.DrvSetFIRMemory(*[np.frombuffer(b"\\0" * 12, np.int32)] * 4)),
}
print(json.dumps({"cases": cases, "record": [" ".join(l.split()[::7]) for l in record(model)]}))
"""


def test_coefficient_and_filter_memories_need_arrays_of_one_length(with_fake):
    out = with_fake(MEMORIES)
    assert out["cases"] == {
        "coeff equal": ["ok", "None"],
        "coeff empty": ["ok", "None"],
        "wkImag short": ["ValueError", "length of wkImag must be equal to length of rbwReal"],
        "vrImag strided and short": ["ValueError", "vrImag must be contiguous"],
        "rbwReal float": ["ValueError", "rbwReal must be one-dimensional and of type LONG"],
        "rbwReal strided": ["ValueError", "rbwReal must be contiguous"],
        "vrReal longer": ["ValueError", "length of vrReal must be equal to length of rbwReal"],
        "filterC short": ["ValueError", "length of filterC must be equal to length of filterA"],
        "filterB int16": ["ValueError", "filterB must be one-dimensional and of type LONG"],
        "filter equal": ["ok", "None"],
        "read-only input": ["ok", "None"],
    }
    # The name and the length of each call that reached the driver.
    assert out["record"] == ["DrvSetCoeffMemory 5", "DrvSetCoeffMemory 0", "DrvSetFIRMemory", "DrvSetFIRMemory"]


SCALARS = """
cases = {
  "word too big": attempt(lambda: qvDrvPy.SlaveWrite16(0, 65536)),
  "word negative": attempt(lambda: qvDrvPy.SlaveSendVRES(-1, 0)),
  "dword too big": attempt(lambda: qvDrvPy.KBWriteRegister(2**32, 0)),
  "dword too small": attempt(lambda: qvDrvPy.PciWrite32(0, -2**31 - 1)),
  "integer too big": attempt(lambda: qvDrvPy.DrvSyntheScan(2**31)),
  "float for integer": attempt(lambda: qvDrvPy.DrvSyntheScan(1.5)),
  "float for word": attempt(lambda: qvDrvPy.SlaveSendLCD(1.0, 2)),
  "text with zero": attempt(lambda: qvDrvPy.DrvSetValue("a\\0b", "1")),
  "text beyond Latin-1": attempt(lambda: qvDrvPy.DrvSetValue("\\u20ac", "1")),
  "number for text": attempt(lambda: qvDrvPy.DrvReadDiagResult(5)),
  "argument missing": attempt(lambda: qvDrvPy.DrvSetValue("a")),
  "arguments ignored": attempt(lambda: qvDrvPy.DrvGetState("x", 1)),
}
model.FakeAnswer(0, 0, b"y" * 1024)
long_text = qvDrvPy.DrvGetValue("Long")[1]
print(json.dumps({"cases": cases, "long": len(long_text), "record": record(model)}))
"""


def test_scalar_and_text_arguments_are_checked(with_fake):
    out = with_fake(SCALARS)
    c = out["cases"]
    for key in ["word too big", "word negative", "dword too big", "dword too small", "integer too big"]:
        assert c[key][0] == "OverflowError", key
    for key in ["float for integer", "float for word", "number for text", "argument missing"]:
        assert c[key][0] == "TypeError", key
    assert c["text with zero"] == ["ValueError", "embedded null character"]
    assert c["text beyond Latin-1"][0] == "UnicodeEncodeError"
    assert "DrvSetValue" in c["argument missing"][1]
    assert c["arguments ignored"] == ["ok", "0"]
    assert out["long"] == 1024  # the longest value, an option list, whole
    assert out["record"] == ["DrvGetState", 'DrvGetValue "Long" buffer']


@pytest.mark.parametrize("call", ["DrvSetCoeffMemory(*a)", "DrvGetTriggerMask([1.0, 2.0])", "DrvGetState()",
                                  "DrvGetValue('Span')", "SlaveRead16(4)"])
def test_a_fault_in_the_driver_is_a_runtime_error_and_the_front_is_not_entered_again(with_fake, call):
    out = with_fake("""
a = [np.zeros(3, np.int32) for _ in range(6)]
model.FakeFaultNext()
first = attempt(lambda: qvDrvPy.%s)
faulted = record(model)
later = [attempt(lambda: qvDrvPy.DrvSetFIRMemory(*a[:4])), attempt(lambda: qvDrvPy.DrvGetState())]
print(json.dumps([first, len(faulted), later, len(record(model))]))
""" % call)
    # The faulting call reached the driver; after it nothing does, and every
    # later call says why.
    closed = "runtime error: qvdrvc.dll faulted in an earlier call and can no longer be used; " \
             "the module must be reloaded"
    assert out == [["RuntimeError", "runtime error"], 1, [["RuntimeError", closed]] * 2, 0]


IMPORT = """
import ctypes, json, sys
try:
    import qvDrvPy
    result = ["ok", qvDrvPy.DrvGetState()]
except ImportError as e:
    result = ["ImportError", str(e), str(e.__cause__)]
maps = open("/proc/self/maps").read()
print(json.dumps({"result": result, "front": "qvDrvC.so" in maps or "qvdrvc.so" in maps}))
"""


def test_import_fails_cleanly_without_the_front(tmp_path):
    inst = ff.Installation(tmp_path / "inst", files=("tavikwin.so", "qvDrvPy.so"))
    out = ff.run(IMPORT, ff.drives(tmp_path, "drives_none"), path=inst.measdll)
    assert out["result"][:2] == ["ImportError", "can't initialize module qvDrvPy"]
    assert "qvdrvc.dll" in out["result"][2]
    assert out["front"] is False


def test_import_fails_cleanly_when_a_name_is_missing(tmp_path):
    inst = ff.Installation(tmp_path / "inst", files=("tavikwin.so", "qvDrvPy.so"))
    import shutil
    shutil.copy(ff.FAKE_LACKING, inst.measdll / "qvDrvC.so")  # a "front" without DrvGetState
    out = ff.run(IMPORT, ff.drives(tmp_path, "drives_none"), path=inst.measdll)
    assert out["result"] == ["ImportError", "can't initialize module qvDrvPy",
                             "qvdrvc.dll has no function DrvGetState"]
    assert out["front"] is False


def test_bare_name_finds_a_front_elsewhere_when_none_is_beside_the_module(tmp_path):
    inst = ff.Installation(tmp_path / "inst", files=("tavikwin.so", "qvDrvPy.so"))
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    import shutil
    shutil.copy(ff.FAKE, elsewhere / "qvdrvc.so")
    env_path = os.environ.get("LD_LIBRARY_PATH")
    os.environ["LD_LIBRARY_PATH"] = str(elsewhere)
    try:
        out = ff.run(IMPORT, ff.drives(tmp_path, "drives_none"), path=inst.measdll)
    finally:
        if env_path is None:
            del os.environ["LD_LIBRARY_PATH"]
        else:
            os.environ["LD_LIBRARY_PATH"] = env_path
    assert out == {"result": ["ok", 0], "front": True}


@pytest.mark.parametrize("other_holder", [False, True])
def test_removing_the_module_releases_the_front_unless_another_holds_it(with_fake, other_holder):
    out = with_fake("""
import _ctypes, os
_ctypes.dlclose(model._handle)  # the test's own reference to the fake
if %r:  # another holder of the same front, as a second module would be
    other = ctypes.CDLL(os.path.join(os.path.dirname(qvDrvPy.__file__), "qvDrvC.so"))
def mapped():
    maps = open("/proc/self/maps").read()
    return ["qvDrvC.so" in maps, "qvDrvCMzr460.so" in maps]
before = mapped()
del qvDrvPy, sys.modules["qvDrvPy"]
gc.collect()
gone = mapped()
import qvDrvPy
again = [mapped(), qvDrvPy.DrvGetState()]
print(json.dumps([before, gone, again]))
""" % other_holder)
    kept = [True, True] if other_holder else [False, False]
    assert out == [[True, True], kept, [[True, True], 0]]


def test_through_the_front_into_the_ktv5210_driver_on_the_simulated_card(tmp_path):
    code = ff.STEPPING_CLOCK + PRELUDE + """
qvDrvPy.KBWriteRegister(0x2000, 0xCAFEF00D)
qvDrvPy.PciWrite32(0x900, -1)
qvDrvPy.SlaveWrite16(0x00A00004, 0xFFFF)
maps = open("/proc/self/maps").read()
print(json.dumps({
  "kb": qvDrvPy.KBReadRegister(0x2000), "pci": qvDrvPy.PciRead32(0x900),
  "slave": qvDrvPy.SlaveRead16(0x00A00004), "version": qvDrvPy.DrvReadDiagResult("Version"),
  "value": qvDrvPy.DrvGetValue("Span"), "lux": attempt(lambda: qvDrvPy.DrvGetLuxData(
      2, np.zeros(50350, np.int32), *[np.zeros(501, np.int32)] * 3)),
  "model": "qvDrvCKtv5210.so" in maps,
}))
"""
    out = ff.run(code, ff.drives(tmp_path, "drives_ktv5210"), backend="simulated,engine=absent")
    # The driver's named settings answer through the front: found, with a value text.
    result, text = out.pop("value")
    assert result == 0 and text != ""
    assert out == {
        "kb": 0xCAFEF00D - 2**32, "pci": -1, "slave": 65535, "version": 0,
        "lux": ["ValueError", "length of array must be LUX_BITMAP_SIZE or more"], "model": True,
    }


def test_a_run_on_the_simulated_card_gives_the_generators_tone_at_its_level(tmp_path):
    """Settings by name, a run beaten to its end, frame 0 through the driver
    front; NumPy's FFT finds the card's tone (a triangle wave of amplitude 8192
    counts, 100 periods a frame, Q a quarter period ahead of I) and its level
    from the header's gain offset, reference level and level offset."""
    code = ff.STEPPING_CLOCK + PRELUDE + """
maps = open("/proc/self/maps").read()
front_path = next(l.split(None, 5)[-1] for l in maps.splitlines() if l.endswith("/qvDrvC.so"))
front = ctypes.CDLL(front_path)
front.DrvGetData.restype = ctypes.c_int32
front.DrvGetData.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_double),
                             ctypes.POINTER(ctypes.c_double)]
front.DrvGetHeader.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
""" + ff.RUN_ONE_BLOCK + """
def header(name):
    buf = ctypes.create_string_buffer(256)
    front.DrvGetHeader(b"Live", b"TimeI", name, buf)
    return buf.value.decode()
data = {}
for fmt in (b"TimeI", b"TimeQ"):
    values, stamp = (ctypes.c_double * 1024)(), ctypes.c_double()
    status = front.DrvGetData(b"Live", fmt, 0, values, ctypes.byref(stamp))
    data[fmt.decode()] = [status, list(values)]
print(json.dumps({"settings": settings, "states": states, "data": data,
                  "span": qvDrvPy.DrvGetValue("Span"), "center": qvDrvPy.DrvGetValue("CenterFrequency"),
                  "header": {n: header(n.encode()) for n in ("GainOffset", "ReferenceLevel", "LevelOffset",
                                                              "IQScale")}}))
"""
    out = ff.run(code, ff.drives(tmp_path, "drives_ktv5210"), backend="simulated,acq=atonce,engine=absent")
    assert out["settings"] == [0] * 5
    assert out["states"][-1] == 0 and any(s != 0 for s in out["states"]), "the run started and ended"
    assert out["span"][0] == 0 and out["center"][0] == 0
    status_i, i = out["data"]["TimeI"]
    status_q, q = out["data"]["TimeQ"]
    assert status_i == status_q and not status_i & 1, "a valid frame"
    x = np.fft.fft(np.array(i) + 1j * np.array(q)) / 1024
    peak = int(np.argmax(np.abs(x[1:]))) + 1
    assert peak == 1024 - 100, "the tone turns backwards: I = -c cos, Q = c sin"
    h = {k: float(v) for k, v in out["header"].items()}
    assert h["IQScale"] == pytest.approx(np.sqrt(10 ** ((h["ReferenceLevel"] + h["LevelOffset"] + h["GainOffset"]) / 10)
                                                 / 10), rel=1e-12)
    level = 10 * np.log10(10 * np.abs(x[peak]) ** 2)
    fundamental = 8192 * 8 / np.pi**2
    expected = 20 * np.log10(fundamental) + h["GainOffset"] + h["ReferenceLevel"] + h["LevelOffset"]
    assert level == pytest.approx(expected, abs=0.05)
