"""What a caller of qvDrvCKtv5210.so sees: its exports, loading and unloading,
the debug file, the "/I" switch and card access on the simulated card.

Every scenario runs in a fresh interpreter, because the driver reads its
environment (drive roots, card backend, command line) when it is loaded."""

import json
import os
import re
import subprocess
import sys
import textwrap

import pytest

MEASDLL = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll")
# The suite also serves the drivers built from the same units for other
# models, named by this setting.
DRIVER = os.path.join(MEASDLL, os.environ.get("TAVIK_FAMILY_A_DRIVER", "qvDrvCKtv5210.so"))

# The driver interface in the order the driver front binds it.
INTERFACE = """
DrvSetValue DrvGetValue DrvSetTriggerMask DrvGetTriggerMask DrvSaveSetup DrvRestoreSetup
DrvGetState DrvBeat DrvSelfGainCal DrvFlushPipeline DrvSetHWValue DrvGetHWValue DrvSetSynthe
DrvSyntheScan DrvGetLuxData DrvGetLuxData64 DrvClearLuxSimData DrvAddLuxSimData
DrvGetLuxSimDataLength DrvResetLuxSimDataIndex DrvSetCoeffMemory DrvSetFIRMemory
DrvLuxStartRequest DrvReadDiagResult SlaveWrite16 SlaveRead16 SlaveSendVRES SlaveIOWriteClear
SlaveIOWriteFlush SlaveIOWrite KBWriteRegister KBReadRegister PciWrite16 PciRead16 PciWrite32
PciRead32 SlaveSendSerial SlaveSendLCD SlaveCopyToSdram SlaveCopyFromSdram SlaveRtToSdram
SlaveLoadAndGoProg DrvGetHeader DrvGetTriggerPosition DrvGetFrameHeader DrvGetData
DrvGetPointsWithMask DrvGetMinMax DrvGetEdge DrvGetPeaks DrvGetFlatness DrvGetHeaderSize
DrvSaveHeaderToBuf DrvSaveHeader DrvSaveFrame DrvSaveFlatness DrvSaveDateTime DrvLoadHeader
DrvLoadFrame
""".split()

HOST_PROBE = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_host_probe.so")

PRELUDE = textwrap.dedent(
    """
    import ctypes, json, os, sys
    from ctypes import c_char_p, c_int32, c_uint16, c_uint32, c_uint64
    DRIVER = %r
    # Time passes on a stand-in clock, one millisecond a reading: the driver's
    # waits at load end without waiting.
    probe = ctypes.CDLL(%r)
    probe.HostProbeClockNow.restype = c_uint64
    probe.HostProbeCardWrites.restype = c_int32
    probe.HostProbeCardWrites.argtypes = [c_uint32, c_uint32, ctypes.POINTER(c_uint32), ctypes.POINTER(c_uint32),
                                          c_int32]
    probe.HostProbeUseSteppingClock(1)

    def card_writes(first, last):
        offsets, values = (c_uint32 * 4096)(), (c_uint32 * 4096)()
        n = probe.HostProbeCardWrites(first, last, offsets, values, 4096)
        return [[offsets[i], values[i]] for i in range(min(n, 4096))]

    def load():
        lib = ctypes.CDLL(DRIVER)
        for name, res, args in [
            ("DrvReadDiagResult", c_int32, [c_char_p]),
            ("SlaveWrite16", None, [c_uint32, c_uint16]),
            ("SlaveRead16", c_uint16, [c_uint32]),
            ("KBWriteRegister", None, [c_uint32, c_uint32]),
            ("KBReadRegister", c_uint32, [c_uint32]),
            ("PciWrite32", None, [c_uint32, c_uint32]),
            ("PciRead32", c_uint32, [c_uint32]),
            ("SlaveLoadAndGoProg", None, [c_char_p]),
            ("DrvGetState", c_int32, []),
            ("DrvGetValue", c_int32, [c_char_p, c_char_p]),
            ("DrvSetValue", c_int32, [c_char_p, c_char_p]),
            ("DrvGetHWValue", c_int32, [c_char_p, c_char_p]),
            ("DrvSetHWValue", c_int32, [c_char_p, c_char_p]),
            ("DrvSetFIRMemory", None, [ctypes.POINTER(c_int32)] * 4 + [c_int32]),
            ("DrvSetCoeffMemory", None, [ctypes.POINTER(c_int32)] * 6 + [c_int32]),
        ]:
            f = getattr(lib, name)
            f.restype, f.argtypes = res, args
        return lib
    """
) % (DRIVER, HOST_PROBE)


@pytest.fixture
def drives(tmp_path):
    """Drive C: with a temp folder and a calibration folder holding Option.cal."""
    root = tmp_path / "drives"
    (root / "C" / "temp").mkdir(parents=True)
    (root / "C" / "__VeskCalData__").mkdir()
    (root / "C" / "__VeskCalData__" / "Option.cal").write_text("Option=1\n")
    return root


def run(code, drives, *args, backend="simulated"):
    env = dict(os.environ, TAVIK_DRIVES=str(drives), TAVIK_PCI_BACKEND=backend)
    result = subprocess.run(
        ["/usr/bin/python3", "-c", PRELUDE + textwrap.dedent(code), *args],
        env=env, capture_output=True, text=True, timeout=60,
    )
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


def debug_file(drives):
    return (drives / "C" / "temp" / "debugbuf.txt").read_bytes().decode("latin-1")


HEADER = re.compile(r"^### \d{4}/\d{2}/\d{2} \d{1,2}:\d{2}:\d{2} ###\r\n")


def test_every_interface_name_is_exported(drives):
    out = run(
        """
        lib = load()
        print(json.dumps([name for name in sys.argv[1:] if not hasattr(lib, name)]))
        """,
        drives, *INTERFACE,
    )
    assert len(INTERFACE) == 59 and out == []


CARD_PROBE = """
    lib = load()
    lib.KBWriteRegister(0x2000, 0xCAFEF00D)
    lib.PciWrite32(0x900, 0x12345678)
    lib.SlaveWrite16(0x00A00004, 0x1234)
    print(json.dumps({
        "version": lib.DrvReadDiagResult(b"Version"),
        "kb": lib.KBReadRegister(0x2000),
        "pci": lib.PciRead32(0x900),
        "slave": lib.SlaveRead16(0x00A00004),
        "state": lib.DrvGetState(),
    }))
"""


def test_simulated_card_is_opened_and_the_slave_answers(drives):
    out = run(CARD_PROBE, drives)
    # Active hardware access: the slave ran no program yet, so Version reads 0.
    assert out == {"version": 0, "kb": 0xCAFEF00D, "pci": 0x12345678, "slave": 0x1234, "state": 0}


@pytest.mark.parametrize("switch", ["/I", "/i"])
def test_no_hardware_switch_leaves_the_card_alone(drives, switch):
    out = run(CARD_PROBE, drives, "-x", switch)
    assert out == {"version": -1, "kb": 0, "pci": 0, "slave": 0, "state": 0}
    assert HEADER.match(debug_file(drives))


def test_without_option_cal_there_is_no_card(drives):
    (drives / "C" / "__VeskCalData__" / "Option.cal").unlink()
    out = run(CARD_PROBE, drives)
    assert out == {"version": -1, "kb": 0, "pci": 0, "slave": 0, "state": 0}


def test_no_card_backend_runs_without_hardware(drives):
    out = run(CARD_PROBE, drives, backend="none")
    assert out["version"] == -1 and out["kb"] == 0
    assert "Create failed error code" in debug_file(drives)


def test_slave_program_loaded_through_a_drive_path_reports_its_info_record(drives):
    (drives / "C" / "prog").mkdir()
    # One data record (two bytes at 0x400) and the start record.
    (drives / "C" / "prog" / "TRILOAD.OUT").write_bytes(b"%0D6003400A55A\r\n%0B800500400\r\n")
    out = run(
        """
        lib = load()
        before = lib.DrvReadDiagResult(b"RomSum")
        lib.SlaveLoadAndGoProg(b"c:\\\\PROG\\\\triload.out")
        print(json.dumps({"before": before, "romsum": lib.DrvReadDiagResult(b"romsum"),
                          "version": lib.DrvReadDiagResult(b"Version"),
                          "byte": lib.SlaveRead16(0x401), "other": lib.DrvReadDiagResult(b"Serial")}))
        """,
        drives,
    )
    # The simulated slave program reports RomSum 0x3C5A and Version 0x0210.
    assert out == {"before": 0, "romsum": 0x3C5A, "version": 0x0210, "byte": 0x5A, "other": -1}


def test_load_unload_load_starts_fresh(drives):
    out = run(
        """
        import _ctypes
        log = os.path.join(os.environ["TAVIK_DRIVES"], "C", "temp", "debugbuf.txt")
        def mapped():
            return os.path.basename(DRIVER) in open("/proc/self/maps").read()
        lib = load()
        first = open(log, "rb").read().decode("latin-1")
        with open(log, "ab") as f:
            f.write(b"marker\\r\\n")
        _ctypes.dlclose(lib._handle)
        unloaded = not mapped()
        kept = open(log, "rb").read().decode("latin-1")
        lib = load()
        second = open(log, "rb").read().decode("latin-1")
        print(json.dumps({"first": first, "kept": kept, "unloaded": unloaded, "second": second,
                          "works": lib.KBReadRegister(0) == 0 and lib.DrvGetState() == 0}))
        """,
        drives,
    )
    assert HEADER.fullmatch(out["first"])
    assert out["unloaded"]
    assert out["kept"].endswith("marker\r\n")
    assert HEADER.fullmatch(out["second"])
    assert out["works"]


def test_settings_by_name_through_the_exports(drives):
    out = run(
        """
        from ctypes import c_double
        lib = load()
        lib.DrvSetTriggerMask.argtypes = lib.DrvGetTriggerMask.argtypes = [ctypes.POINTER(c_double), c_int32]
        buf = ctypes.create_string_buffer(b"x" * 1023)
        def get(name):
            r = lib.DrvGetValue(name, buf)
            return [r, buf.value.decode("latin-1")]
        got = {"span": get(b"Span"), "missing": get(b"NoSuchName"), "count": get(b"_Count_")}
        got["set"] = [lib.DrvSetValue(b"Span", b"7M"), lib.DrvSetValue(b"Span", None),
                      lib.DrvSetValue(b"NoSuchName", b"1"), lib.DrvSetValue(b"TriggerSource", b"IF")]
        got["granted"] = get(b"Span")
        lib.DrvSaveSetup()
        lib.DrvSetValue(b"Band", b"Baseband")
        lib.DrvRestoreSetup()
        got["restored"] = get(b"Band")
        mask = (c_double * 1024)(*([5.0, -10.0, -70.0] + [-1.0] * 1021))
        lib.DrvSetTriggerMask(mask, 1024)
        back = (c_double * 1024)()
        lib.DrvGetTriggerMask(back, 1024)
        lib.DrvGetTriggerMask(None, 1024)
        got["mask"] = list(back[:4])
        print(json.dumps(got))
        """,
        drives,
    )
    assert out["span"] == [0, "36M"]
    assert out["missing"] == [-100, ""]
    assert out["count"] == [0, "135"]
    assert out["set"] == [0, -220, -100, -220]
    assert out["granted"] == [0, "5M"]
    assert out["restored"] == [0, "RF1"]
    assert out["mask"] == [0.0, -10.0, -60.0, -1.0]


def test_settings_follow_the_model_of_the_calibration_folder(drives):
    (drives / "C" / "__VeskCalData__" / "Option.cal").write_text("Hardware=MZR410\n")
    out = run(
        """
        lib = load()
        buf = ctypes.create_string_buffer(1024)
        got = []
        for name in (b"_0_", b"Band", b"BlockSize:_Range_"):
            lib.DrvGetValue(name, buf)
            got.append(buf.value.decode("latin-1"))
        print(json.dumps(got))
        """,
        drives,
    )
    assert out == ["Band:_Items_=Cal100M,Cal25M,IQ,RF,Baseband", "RF", "INT,1,64000"]


INFO_NAMES = [b"Hardware", b"product", b"Serial", b"CalPath", b"Option:LUX", b"Option:IQInput", b"StartupState",
              b"Version", b"Band", b"HardwareAccess", b"SlaveResponse:_Items_", b"Options", b"NoSuchValue"]


def read_info(drives, *args, backend="simulated"):
    return run(
        """
        lib = load()
        buf = ctypes.create_string_buffer(1024)
        got = {}
        for name in %r:
            r = lib.DrvGetHWValue(name, buf)
            got[name.decode()] = [r, buf.value.decode("latin-1")]
        print(json.dumps(got))
        """ % INFO_NAMES,
        drives, *args, backend=backend,
    )


def test_instrument_information_comes_from_the_calibration_folder(drives):
    cal = drives / "C" / "__VeskCalData__"
    (cal / "Option.cal").write_text("Hardware=KTV5200\nProduct=KTV5200A\nOption:LUX=On\nOption=Option:LUX\n")
    (cal / "Power.cal").write_text("".join(f"{ord(c)}.0\n" for c in "SN42"))
    out = read_info(drives)
    assert out == {
        "Hardware": [0, "KTV5200"], "product": [0, "KTV5200A,Real-Time Spectrum Analyzer"],
        "Serial": [0, "SN42"], "CalPath": [0, "C:\\__VeskCalData__\\"], "Option:LUX": [0, "On"],
        "Option:IQInput": [0, "On"], "StartupState": [0, "1"], "Version": [0, "0.0"], "Band": [0, "Baseband"],
        "HardwareAccess": [0, "On"], "SlaveResponse:_Items_": [0, "Off,On"], "Options": [0, "Option:LUX,On"],
        "NoSuchValue": [-100, ""],
    }
    out = read_info(drives, "/I")
    assert out["HardwareAccess"] == [0, "Off"] and out["Hardware"] == [0, "KTV5200"]


def test_debug_file_is_optional(drives):
    (drives / "C" / "temp").rmdir()
    out = run(CARD_PROBE, drives)
    assert out["slave"] == 0x1234


def test_fir_memory_is_streamed_bank_by_bank(drives):
    banks = [[1, 2, 3], [-4, 5, 6], [7, 8, 9], [10, 11, -12]]
    out = run(
        """
        lib = load()
        A = c_int32 * 3
        banks = [A(*b) for b in %r]
        probe.HostProbeClearRecords()
        lib.DrvSetFIRMemory(*banks, 3)
        streamed = card_writes(0x4050, 0x4054)
        probe.HostProbeClearRecords()
        lib.DrvSetFIRMemory(banks[0], None, banks[2], banks[3], 3)
        print(json.dumps({"streamed": streamed, "missing": card_writes(0x4000, 0x40FF)}))
        """ % banks,
        drives,
    )
    expected = []
    for k, bank in enumerate(banks):
        expected += [[0x4050, 16 * k + 2], [0x4050, 16 * k]] + [[0x4054, v % 2**32] for v in bank]
    expected += [[0x4050, 1], [0x4050, 0]]
    assert out["streamed"] == expected
    assert out["missing"] == []  # a missing array: nothing is written


def test_coefficient_memory_streams_six_arrays(drives):
    streams = [[10 * i + j for j in range(4)] for i in range(6)]
    streams[1][2] = -7
    out = run(
        """
        lib = load()
        A = c_int32 * 4
        probe.HostProbeClearRecords()
        lib.DrvSetCoeffMemory(*[A(*s) for s in %r], 4)
        print(json.dumps(card_writes(0x402C, 0x403C)))
        """ % streams,
        drives,
    )
    expected = []
    for stream, port, start in zip(streams, [0x4030, 0x4034, 0x4038, 0x403C, 0x4038, 0x403C],
                                   [0, 0, 0, 0, 1024, 1024]):
        expected += [[0x402C, start]] + [[port, v % 2**32] for v in stream]
    assert out == expected


LUX_PROBE = """
    lib = load()
    loaded_at = probe.HostProbeClockNow()
    buf = ctypes.create_string_buffer(1024)
    def get(name):
        r = lib.DrvGetHWValue(name, buf)
        return [r, buf.value.decode("latin-1")]
    got = {"access": get(b"HardwareAccess"), "error": get(b"StartupErrorMessage"), "loaded_at": loaded_at,
           "fps": [lib.DrvSetHWValue(b"LUX:FramesPerSecond", b"200"), get(b"lux:framespersecond")],
           "unknown": [lib.DrvSetHWValue(b"LUX:NoSuchValue", b"1"), get(b"LUX:NoSuchValue")],
           "reset": lib.DrvSetHWValue(b"LUX:Reset", b"")}
    print(json.dumps(got))
"""


def test_persistence_engine_starts_at_load(drives):
    out = run(LUX_PROBE, drives)
    assert out["access"] == [0, "On"] and out["error"] == [0, ""]
    assert out["fps"] == [0, [0, "100"]]
    assert out["unknown"] == [-100, [-100, ""]]
    assert out["reset"] == 0


def test_engine_whose_clocks_never_lock_turns_hardware_access_off(drives):
    out = run(LUX_PROBE, drives, backend="simulated,engine=unlocked")
    assert out["access"] == [0, "Off"]
    assert out["error"] == [0, "SX35 CK102M did not lock (DCM_SYS_CLK_UNLOCKED)"]
    assert out["loaded_at"] > 1000 + 210 + 6000  # the lock wait ended after more than 5 s on the clock
    assert out["reset"] == -200  # the engine is still there, its I/Q clock does not lock either


LUX_FRAMES = """
    lib = load()
    I32P = ctypes.POINTER(c_int32)
    lib.DrvGetLuxData.restype = c_int32
    lib.DrvGetLuxData.argtypes = [c_int32] + [I32P] * 5
    lib.DrvGetLuxData64.restype = c_int32
    lib.DrvGetLuxData64.argtypes = [c_int32] + [I32P] * 5 + [ctypes.POINTER(ctypes.c_double)] * 2 + [I32P]
    lib.DrvAddLuxSimData.argtypes = [c_int32] + [I32P] * 4 + [c_int32]
    lib.DrvGetLuxSimDataLength.restype = c_int32
    bitmap = (c_int32 * 50351)()
    traces = [(c_int32 * 501)() for _ in range(4)]
    wfms, vs, vo = c_int32(), ctypes.c_double(), ctypes.c_double()
    got = {"plain": [lib.DrvGetLuxData(2, bitmap, *traces[:3], ctypes.byref(wfms)), wfms.value, max(traces[0])]}
    got["missing"] = lib.DrvGetLuxData(2, None, *traces[:3], ctypes.byref(wfms))
    bitmap[0] = 0x1234ABCD
    traces[0][0] = 77
    lib.DrvAddLuxSimData(2, bitmap, *traces[:3], 3)
    got["length"] = lib.DrvGetLuxSimDataLength()
    bitmap[0] = 0
    got["added"] = [lib.DrvGetLuxData64(2, bitmap, *traces, ctypes.byref(vs), ctypes.byref(vo), ctypes.byref(wfms)),
                    bitmap[0], traces[0][0], wfms.value, vs.value, vo.value]
    lib.DrvClearLuxSimData()
    got["cleared"] = lib.DrvGetLuxSimDataLength()
    print(json.dumps(got))
"""


def test_persistence_frames_through_the_exports(drives):
    out = run(LUX_FRAMES, drives, backend="simulated,engine=absent")
    assert out["plain"][:2] == [2, 100] and out["plain"][2] > 0.1 * 2**30
    assert out["missing"] == 0, "no bitmap: nothing done"
    assert out["length"] == 1
    assert out["added"] == [2, 0x1234ABCD, 77, 3, 100.0, 0.0]
    assert out["cleared"] == 0


def test_without_an_engine_the_driver_keeps_hardware_access(drives):
    out = run(LUX_PROBE, drives, backend="simulated,engine=absent")
    assert out["access"] == [0, "On"] and out["error"] == [0, ""]
    assert out["fps"] == [0, [0, "0"]]
    assert out["reset"] == -200


def test_board_values_and_commands_through_the_exports(drives):
    out = run(
        """
        lib = load()
        lib.DrvSetSynthe.argtypes = [c_int32] * 5
        lib.DrvSyntheScan.argtypes = [c_int32]
        buf = ctypes.create_string_buffer(1024)
        def get(name):
            r = lib.DrvGetHWValue(name, buf)
            return [r, buf.value.decode("latin-1")]
        got = {"fpga": get(b"A40FpgaVersion"), "lcd": get(b"A10LcdControl"), "mod": get(b"A100Mod"),
               "att": [lib.DrvSetHWValue(b"Rf2RfAtt", b"33"), get(b"Rf2RfAtt")],
               "refused": lib.DrvSetHWValue(b"A40DdsPhaseInc", b"60M"),
               "unknown": [lib.DrvSetHWValue(b"NoSuchValue", b"1"), get(b"NoSuchValue")],
               "panel": get(b"NVRam:Str1"), "flags": get(b"Flags"), "start": lib.DrvSetHWValue(b"Start", b""),
               "dll": get(b"DllPath")[1], "sys": get(b"SysPath")[1]}
        lib.DrvSetSynthe(3501, 1, 2, 3, 16)
        lib.DrvSyntheScan(0)
        got["off"] = [lib.DrvSetHWValue(b"HardwareAccess", b"Off"), get(b"HardwareAccess")]
        print(json.dumps(got))
        """,
        drives,
    )
    # The boards were initialised at load, the A40's texts read from the card.
    assert out["fpga"] == [0, "A40 DIFP 1.00_A40 ACQ 1.00"]
    assert out["lcd"] == [0, "255"] and out["mod"] == [0, "Off"]
    assert out["att"] == [0, [0, "75"]]
    assert out["refused"] == -220
    assert out["unknown"] == [-100, [-100, ""]]
    assert out["panel"] == [-100, ""]  # no front-panel thread
    assert out["flags"] == [0, "0"] and out["start"] == 0
    # The stage folder lies on no drive: host form.
    assert out["dll"].startswith(MEASDLL + "/") and out["dll"].endswith("/") and out["sys"] == out["dll"] + "SYS/"
    assert out["off"] == [0, [0, "Off"]]


RUN_PROBE = """
    lib = load()
    lib.DrvBeat.restype, lib.DrvBeat.argtypes = c_int32, [ctypes.POINTER(c_uint16)]
    for name, value in [(b"BlockSize", b"10"), (b"TriggerCount", b"On"), (b"TriggerTimes", b"3")]:
        assert lib.DrvSetValue(name, value) == 0, name
    flags = c_uint16()
    steps = []
    lib.DrvSetHWValue(b"Start", b"")
    for _ in range(100):
        code = lib.DrvBeat(ctypes.byref(flags))
        steps.append([code, lib.DrvGetState(), flags.value])
        if lib.DrvGetState() == 0:
            break
    print(json.dumps(steps))
"""


@pytest.mark.parametrize("backend,switch", [("simulated,acq=atonce", None), ("simulated", "/I")])
def test_a_run_of_three_blocks_reaches_idle(drives, backend, switch):
    args = [switch] if switch else []
    steps = run(RUN_PROBE, drives, *args, backend=backend)
    codes = [c for c, _, _ in steps]
    # The state each step code leaves (5 leaves NextBlock or, after the third block, Stopping).
    after = {12: 8, 1: 3, 18: 2, 21: 9, 2: 0}
    assert codes == [12, 1] + [18, 21, 5] * 3 + [2]
    for code, state, _ in steps:
        if code in after:
            assert state == after[code]
    assert [s for c, s, _ in steps if c == 5] == [3, 3, 4]
    assert steps[-1][1] == 0 and steps[-1][2] & 1, "idle again: not acquiring"
    assert all(not f & 1 for c, s, f in steps if s in (2, 3, 9)), "acquiring while the run goes on"


def test_front_panel_thread_lives_from_load_to_unload(drives, tmp_path):
    log = tmp_path / "panel_got.bin"
    out = run(
        """
        import _ctypes, serial_device, signal, termios
        master, slave = os.openpty()
        device = os.ttyname(slave)
        os.environ["TAVIK_COM_PORTS"] = "COM1=" + device
        IDENTITY = b"\\r\\n" + b"KTV5210B  \\r\\n" * 3 + b"SN4711    \\r\\n" * 3
        # The panel is played by a child process: the driver reads the
        # identity while it loads.
        child = os.fork()
        if child == 0:
            got = bytearray()
            while True:
                for b in os.read(master, 256):
                    got.append(b)
                    if b == ord("B"):
                        os.write(master, b"a")
                    if b == ord("Q"):
                        os.write(master, IDENTITY)
                with open(sys.argv[1] + ".part", "wb") as f:
                    f.write(bytes(got))
                os.replace(sys.argv[1] + ".part", sys.argv[1])
        def port_free():
            return serial_device.port_free(device)
        def mapped():
            return os.path.basename(DRIVER) in open("/proc/self/maps").read()
        buf = ctypes.create_string_buffer(1024)
        def identity(lib):
            lib.DrvGetHWValue(b"NVRam:Product", buf)
            product = buf.value.decode("latin-1")
            lib.DrvGetHWValue(b"NVRam:Serial", buf)
            return [product, buf.value.decode("latin-1")]
        lib = load()
        attrs = termios.tcgetattr(master)
        line = {"speed": attrs[5] == termios.B9600, "cs8": attrs[2] & termios.CSIZE == termios.CS8,
                "no_parity": attrs[2] & (termios.PARENB | termios.CSTOPB) == 0,
                "raw": attrs[3] & (termios.ICANON | termios.ECHO | termios.ISIG) == 0}
        first = identity(lib)
        held = not port_free()
        _ctypes.dlclose(lib._handle)
        freed = port_free() and not mapped()
        lib = load()
        second = identity(lib)
        # Until the panel has taken the last byte sent (bounded).
        import time
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if os.path.exists(sys.argv[1]) and open(sys.argv[1], "rb").read().count(b"q") >= 2:
                break
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)
        print(json.dumps({"line": line, "first": first, "held": held, "freed": freed, "second": second}))
        """,
        drives, str(log),
    )
    assert out["line"] == {"speed": True, "cs8": True, "no_parity": True, "raw": True}
    assert out["first"] == ["KTV5210B", "SN4711"] and out["second"] == out["first"]
    assert out["held"] and out["freed"]
    # Each load read the identity once: the command mode, "Q", and its end.
    assert log.read_bytes() == b"BQqBQq"


def test_without_a_front_panel_port_its_values_are_unknown(drives):
    out = run(
        """
        lib = load()
        buf = ctypes.create_string_buffer(1024)
        print(json.dumps([lib.DrvGetHWValue(b"NVRam:Product", buf), lib.DrvSetHWValue(b"NVRam:Read", b"")]))
        """,
        drives,
    )
    assert out[0] == -100


def test_header_texts_are_empty_and_terminated_when_no_frame_serves(drives):
    out = run(
        """
        lib = load()
        got = {}
        for name, call in [("get", lambda b: lib.DrvGetHeader(b"Src", b"Fmt", b"Name", b)),
                           ("save", lambda b: lib.DrvSaveHeaderToBuf(b"Src", b))]:
            buf = ctypes.create_string_buffer(b"\\xAA" * 15)
            call(buf)
            got[name] = list(buf.raw)
        lib.DrvSaveHeaderToBuf(b"Src", None)
        print(json.dumps(got))
        """,
        drives,
    )
    assert out["get"][0] == 0 and out["save"][0] == 0
    # Only the terminating zero is written: the rest of the caller's buffer stays.
    assert out["save"][1:15] == [0xAA] * 14
