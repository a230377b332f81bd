"""What callers of the family-B drivers qvDrvCMzr460.so and qvDrvCKtv460.so
see: the shared driver state across processes, the run requests, the slave
program load on the simulated card, and the names that do nothing. Every test
runs against both drivers; MODELS holds what the KTV410/KTV460 build is
expected to show differently.

Every scenario runs in fresh interpreters, because the driver reads its
environment (drive roots, card backend, command line) when it is loaded, and
with an object prefix of its own, so that its shared blocks meet no other
test's."""

import json
import math
import os
import random
import struct
import subprocess
import sys
import textwrap
import uuid
from fractions import Fraction

import pytest
from tavik_peer import LinePeer

STAGE_MEASDLL = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll")
HOST_PROBE = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_host_probe.so")

# Blocks of the shared driver state with their sizes, in the order a load
# opens them, for a memory of `slots` frame slots and a HardState block of
# `hard` bytes.
def blocks(slots, hard):
    return [
        ("SetupTable", 49424), ("SaveSetupTable", 49424), ("CurSetupTable", 49424), ("HwSetupTable", 49424),
        ("CalSetupTable", 49424), ("AccessState", 288), ("CalState", 2270928), ("HardState", hard),
        ("MemControlState", 4), ("StartState", 8), ("DrvBlockAttr", slots * 32), ("DrvFrameAttr", slots * 24),
        ("DrvFrameMinMax", slots * 16), ("DrvZoomBlockAttr", 32), ("DrvZoomFrameAttr", slots * 24),
        ("DrvFrameHeader", 24), ("DrvIQFrame1024", 4096), ("DrvAPFrame1024", 4096), ("DrvIQFrame1024T", 4096),
        ("DrvAPFrame1024T", 4096), ("DrvIQData1024", 16384), ("RunState", 1168), ("DrvSU", 8192),
        ("DrvSaveSU", 8192), ("SetupState", 4), ("Data66State", 24),
    ]


# The two drivers and what tells them apart: the library, the slave program,
# the memory, the HardState block, the card's layout (the KTV card keeps its
# 500-frame memory in the window), the model name and the down-converter's
# mixer (name, the registers of its word from the low byte up, the bits each
# register holds, and the word of a frequency).
MODELS = [
    {"id": "mzr460", "library": "qvDrvCMzr460.so", "program": "MZRLOAD.OUT", "slots": 64006, "hard": 37176,
     "card": "", "hardware": "MZR460", "extra_sys": [],
     "mixer": ("A20Mixer1Freq", [(0xF50080, 16), (0xF50082, 16)], lambda f: math.floor(-f * 2**32 / 51_200_000))},
    {"id": "ktv460", "library": "qvDrvCKtv460.so", "program": "KTVLOAD.OUT", "slots": 500, "hard": 57624,
     "card": ",window-memory=500", "hardware": "KTV460",
     "extra_sys": ["ktvflatness20m.txt", "ktvflatness10m.txt", "ktvflatness5m.txt"],
     "mixer": ("A41MixerFreq", [(0xF30000, 8), (0xF30002, 8), (0xF30004, 8), (0xF30006, 4)],
               lambda f: math.floor(f * 2**28 / 51_200_000))},
]

PRELUDE = textwrap.dedent(
    """
    import ctypes, json, mmap, os, struct, subprocess, sys
    from ctypes import c_char_p, c_double, c_int32, c_uint16, c_uint32, c_uint64, POINTER
    DRIVER = os.environ["FAMILY_B_DRIVER"]
    probe = ctypes.CDLL(os.environ["FAMILY_B_PROBE"])
    probe.HostProbeUseSteppingClock(1)

    def load():
        lib = ctypes.CDLL(DRIVER)
        for name, res, args in [
            ("DrvGetState", c_int32, []),
            ("DrvBeat", c_int32, [POINTER(c_uint16)]),
            ("DrvReadDiagResult", c_int32, [c_char_p]),
            ("DrvZoom", None, [c_double, c_int32]),
            ("DrvZoom2", None, [c_int32, c_int32, c_double, c_int32]),
            ("DrvGetLuxData", c_int32, [c_int32] + [POINTER(c_int32)] * 5),
            ("DrvGetLuxData64", c_int32, [c_int32] + [POINTER(c_int32)] * 5 + [POINTER(c_double)] * 2
             + [POINTER(c_int32)]),
            ("KBReadRegister", c_uint32, [c_uint32]),
            ("PciRead16", c_uint16, [c_uint32]),
            ("PciRead32", c_uint32, [c_uint32]),
            ("SlaveLoadAndGoProg", None, [c_char_p]),
            ("SlaveCopyToSdram", None, [c_uint16, c_uint16, c_uint32]),
        ]:
            f = getattr(lib, name)
            f.restype, f.argtypes = res, args
        return lib

    def unload(lib):
        import _ctypes
        _ctypes.dlclose(lib._handle)

    def host_path(name):
        return "/dev/shm/tavik-%d-%s%s" % (os.getuid(), os.environ["TAVIK_OBJECT_PREFIX"], name)

    def block(name):
        # A named object is a 4096-byte header (its data size at byte 8), then its data.
        with open(host_path("Tavik_Tavik_" + name), "r+b") as f:
            whole = mmap.mmap(f.fileno(), 0)
        size = struct.unpack_from("<Q", whole, 8)[0]
        return memoryview(whole)[4096:4096 + size]

    def slave_writes():
        addresses, values = (c_uint32 * 65536)(), (c_uint16 * 65536)()
        n = probe.HostProbeSlaveWrites(addresses, values, 65536)
        return [[addresses[i], values[i]] for i in range(min(n, 65536))]

    def slave_calls():
        addresses = (c_uint32 * 64)()
        n = probe.HostProbeSlaveCalls(addresses, 64)
        return [addresses[i] for i in range(min(n, 64))]

    # Offsets into the run state and a setup record.
    STATE, START_REQUEST, ZOOM_REQUEST, VALID_FRAMES, CREATE_TIME = 0, 7, 11, 28, 336
    BAND, ZOOM_CENTER, ZOOM_FACTOR = 0, 49400, 49408
    # Offsets into the HardState block.
    IF_LEVEL_REMAINDER, IF_BOOST = 108, 112
    """
)


BOARD_TABLES = [n + ".TXT" for n in (
    "Spn10M", "Spn5M", "Spn2M", "Spn1M", "Spn500k", "Spn200k", "Spn100k", "Spn50k", "Spn20k", "Spn10k", "Spn5k",
    "Spn2k", "Spn1k", "Spn500", "Spn200", "Spn100", "Zom4x", "Zom8x", "Zom20x", "Zom40x", "Zom80x", "Zom200x",
    "Zom400x")] + ["bh4tbl.txt"]


@pytest.fixture(params=MODELS, ids=[m["id"] for m in MODELS])
def site(tmp_path, request):
    """Drive C: with a temp folder and a calibration folder holding Option.cal,
    and the driver in a folder of its own whose SYS folder takes the slave
    program (the stage tree's other libraries beside it)."""
    model = request.param
    drives = tmp_path / "drives"
    (drives / "C" / "temp").mkdir(parents=True)
    (drives / "C" / "__VeskCalData__").mkdir()
    (drives / "C" / "__VeskCalData__" / "Option.cal").write_text("Option=1\n")
    measdll = tmp_path / "measdll"
    (measdll / "SYS").mkdir(parents=True)
    # The boards' coefficient, window and flatness tables, empty but present.
    for name in BOARD_TABLES + model["extra_sys"]:
        (measdll / "SYS" / name).write_text("; none\n")
    libraries = {m["library"] for m in MODELS}
    for name in os.listdir(STAGE_MEASDLL):
        if name not in libraries:
            os.symlink(os.path.join(STAGE_MEASDLL, name), measdll / name)
    with open(os.path.join(STAGE_MEASDLL, model["library"]), "rb") as src:
        (measdll / model["library"]).write_bytes(src.read())
    tag = uuid.uuid4().hex[:12]
    env = dict(os.environ, TAVIK_DRIVES=str(drives),
               TAVIK_PCI_BACKEND=f"simulated,shared=familyb-card-{tag}" + model["card"],
               TAVIK_OBJECT_PREFIX=f"familyb-{tag}-", FAMILY_B_DRIVER=str(measdll / model["library"]),
               FAMILY_B_PROBE=HOST_PROBE)
    return {"drives": drives, "measdll": measdll, "env": env, "prefix": env["TAVIK_OBJECT_PREFIX"], "model": model}


def run(site, code, *args, env=None):
    result = subprocess.run(
        ["/usr/bin/python3", "-c", PRELUDE + textwrap.dedent(code), *args],
        env=env or site["env"], capture_output=True, text=True, timeout=60,
    )
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


# Seconds a test waits for a line of a process it keeps running.
LINE_WAIT = 60


def peer(site, code, *args):
    """A process running code (with args) that a test keeps running beside
    others and reads line by line, every read bounded."""
    return LinePeer("-c", site["env"], args=(code, *args))


def finish(first):
    """Lets a kept process go on to its end: its last line (None when it
    prints none), once it has ended with status 0."""
    last = first.call("go", timeout=LINE_WAIT)
    first.process.stdin.close()
    assert first.process.wait(timeout=LINE_WAIT) == 0
    return last


def debug_file(site):
    return (site["drives"] / "C" / "temp" / "debugbuf.txt").read_bytes().decode("latin-1")


def test_every_block_is_mapped_under_its_double_prefixed_name_with_its_size(site):
    sizes = run(site, """
        lib = load()
        print(json.dumps({name: len(block(name)) for name in sys.argv[1:]}))
        """, *[name for name, _ in blocks(1, 1)])
    assert sizes == dict(blocks(site["model"]["slots"], site["model"]["hard"]))
    # Nothing is left behind once the last process has unloaded.
    assert not [n for n in os.listdir("/dev/shm") if n.startswith(f"tavik-{os.getuid()}-{site['prefix']}")]


def test_a_second_process_attaches_to_the_run_and_loads_no_program(site):
    (site["measdll"] / "SYS" / site["model"]["program"]).write_text("%0B800510000\n")
    first = peer(site, PRELUDE + textwrap.dedent("""
            lib = load()
            run_state, hw = block("RunState"), block("HwSetupTable")
            run_state[STATE] = 2
            hw[BAND] = 3
            created = struct.unpack_from("<d", run_state, CREATE_TIME)[0]
            print(json.dumps([lib.DrvGetState(), slave_calls()]), flush=True)
            sys.stdin.readline()
            print(json.dumps([hw[BAND], created, struct.unpack_from("<d", run_state, CREATE_TIME)[0]]))
            """))
    try:
        assert json.loads(first.answer(LINE_WAIT) or "null") == [2, [0x10000]]
        # The second process sees the run, has its card window with the
        # creator's diagnostic words and does not call the program again.
        second = run(site, """
            lib = load()
            print(json.dumps([lib.DrvGetState(), slave_calls(), lib.DrvReadDiagResult(b"Version")]))
            """)
        assert second == [2, [], 0x0210]
        last = finish(first)
    finally:
        first.close()
    band, created, created_after = json.loads(last)
    assert band == 0  # every load sets the hardware setup's band to None
    assert created_after == created > 40000


def test_after_the_last_unload_a_load_starts_idle_with_fresh_blocks(site):
    out = run(site, """
        lib = load()
        block("RunState")[STATE] = 3
        before = lib.DrvGetState()
        unload(lib)
        gone = not os.path.exists(host_path("Tavik_Tavik_RunState"))
        lib = load()
        print(json.dumps([before, gone, lib.DrvGetState(), block("RunState")[STATE]]))
        """)
    assert out == [3, True, 0, 0]


def test_zoom2_has_the_effect_of_zoom(site):
    out = run(site, """
        lib = load()
        run_state, cur = block("RunState"), block("CurSetupTable")
        def zoom(call):
            run_state[ZOOM_REQUEST] = 0
            struct.pack_into("<di", cur, ZOOM_CENTER, 0.0, 0)
            call()
            return [run_state[ZOOM_REQUEST], struct.unpack_from("<d", cur, ZOOM_CENTER)[0],
                    struct.unpack_from("<i", cur, ZOOM_FACTOR)[0]]
        without_frames = zoom(lambda: lib.DrvZoom(1.5e6, 3))
        struct.pack_into("<i", run_state, VALID_FRAMES, 1)
        print(json.dumps([without_frames, zoom(lambda: lib.DrvZoom(1.5e6, 3)),
                          zoom(lambda: lib.DrvZoom2(1, 2, 1.5e6, 3))]))
        """)
    assert out[0] == [0, 0.0, 0]
    assert out[1] == out[2] == [1, 1.5e6, 3]


def test_names_that_do_nothing_leave_every_buffer_and_the_card_untouched(site):
    out = run(site, """
        lib = load()
        before = bytes(block("RunState")), bytes(block("AccessState"))
        arrays = [(c_int32 * 8)(*[0x5A5A0000 + i for i in range(8)]) for _ in range(6)]
        doubles = [(c_double * 1)(1.25), (c_double * 1)(-7.5)]
        results = [
            lib.DrvGetLuxData(8, *arrays[:5]),
            lib.DrvGetLuxData64(8, *arrays[:5], *doubles, arrays[5]),
            lib.KBReadRegister(0), lib.PciRead16(0xC00FF8), lib.PciRead32(0),
        ]
        lib.SlaveLoadAndGoProg(b"C:\\\\nothing.out")
        untouched = all(list(a) == [0x5A5A0000 + i for i in range(8)] for a in arrays)
        print(json.dumps([results, untouched, doubles[0][0], doubles[1][0], slave_calls(),
                          (bytes(block("RunState")), bytes(block("AccessState"))) == before]))
        """)
    assert out == [[0, 0, 0, 0, 0], True, 1.25, -7.5, [], True]


def loader_file(rng):
    """A slave program of random data records, a record whose length field
    does not fit its line, a line that is no record and a start record; with
    the slave writes and calls it must give."""
    lines, writes = [], []
    address = 0x20000
    for _ in range(6):
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 121)))
        digits = "%06X" % address
        body = "6" + "%02X" % rng.randrange(256) + str(len(digits)) + digits + data.hex().upper()
        lines.append("%" + "%02X" % (len(body) + 2) + body)
        writes += [[address + i, b] for i, b in enumerate(data)]
        address += len(data) + rng.randrange(16)
    lines.insert(2, "%FF6004100000102")
    lines.insert(4, "; comment")
    start = "8" + "00" + "6" + "%06X" % 0x20000
    lines.append("%" + "%02X" % (len(start) + 2) + start)
    return "\r\n".join(lines) + "\r\n", writes, [0x20000]


def test_the_slave_program_load_writes_what_the_file_holds(site):
    text, writes, calls = loader_file(random.Random(460))
    (site["measdll"] / "SYS" / site["model"]["program"]).write_text(text)
    out = run(site, """
        lib = load()
        print(json.dumps([slave_writes(), slave_calls(), lib.DrvReadDiagResult(b"romsum"),
                          lib.DrvReadDiagResult(b"Serial")]))
        """)
    # The program comes first; the boards' initial values follow.
    assert [out[0][:len(writes)], out[1], out[2], out[3]] == [writes, calls, 0x3C5A, -1]


def test_without_a_card_window_the_driver_runs_without_hardware(site):
    env = dict(site["env"], TAVIK_PCI_BACKEND="none")
    out = run(site, """
        lib = load()
        flags = c_uint16(0xFFFF)
        lib.SlaveCopyToSdram(1, 2, 3)
        print(json.dumps([lib.DrvReadDiagResult(b"Version"), lib.DrvGetState(), lib.DrvBeat(ctypes.byref(flags)),
                          flags.value]))
        """, env=env)
    assert out == [-1, 0, 0, 1 | 32]  # idle, trigger Auto
    assert debug_file(site).startswith("### ")


SETTINGS = """
    def settings(lib):
        lib.DrvSetValue.restype, lib.DrvSetValue.argtypes = c_int32, [c_char_p, c_char_p]
        lib.DrvGetValue.restype, lib.DrvGetValue.argtypes = c_int32, [c_char_p, c_char_p]
        def get(name):
            buffer = ctypes.create_string_buffer(8192)
            result = lib.DrvGetValue(name.encode(), buffer)
            return [result, buffer.value.decode("latin-1")]
        def set(name, value):
            return lib.DrvSetValue(name.encode(), value.encode())
        return get, set
    """


def test_a_second_process_reads_and_changes_the_first_process_settings(site):
    first = peer(site, PRELUDE + textwrap.dedent(SETTINGS) + textwrap.dedent("""
            lib = load()
            get, set = settings(lib)
            print(json.dumps([set("Span", "7M"), get("Span"), get("_Count_")]), flush=True)
            sys.stdin.readline()
            print(json.dumps([get("Band"), get("CenterFrequency:_Range_"), get("Span")]))
            """))
    try:
        assert json.loads(first.answer(LINE_WAIT) or "null") == [0, [0, "5M"], [0, "152"]]
        second = run(site, textwrap.dedent(SETTINGS) + textwrap.dedent("""
            lib = load()
            get, set = settings(lib)
            print(json.dumps([get("Span"), get("User:Span"), set("Band", "RF2"), set("NoSuch", "1")]))
            """))
        assert second == [[0, "5M"], [0, "7M"], 0, -100]
        last = finish(first)
    finally:
        first.close()
    assert json.loads(last) == [[0, "RF2"], [0, "ENG,3.5e9,6.5e9"], [0, "5M"]]


def test_board_words_are_the_exact_integers_of_their_formulas(site):
    """The reference DDS tuning word trunc(f * 2^48 / 200e6), the divider word
    of N, L and M, and the down-converter's mixer word (A20: floor(-f * 2^32 /
    51.2e6), A41: floor(f * 2^28 / 51.2e6) in four byte registers), against
    Python's exact integer arithmetic."""
    rng = random.Random(2048)
    dds = [round(rng.uniform(0, 70e6), 3) for _ in range(5)] + [43.125e6]
    mixer = [round(rng.uniform(-25e6, 25e6), 2) for _ in range(5)] + [0.0, 1.5e6, -25.6e6, 1e6]
    dividers = [(rng.randint(50, 75), rng.randint(12, 37), rng.randint(5, 40)) for _ in range(4)]
    mixer_name, registers, mixer_word = site["model"]["mixer"]
    out = run(site, """
        lib = load()
        lib.DrvSetHWValue.argtypes = [c_char_p, c_char_p]
        lib.DrvSetHWValue.restype = c_int32

        def serial(target):
            words = (c_uint32 * 65536)()
            n = probe.HostProbeSerialWords(target, words, 65536)
            return [words[i] for i in range(min(n, 65536))]

        dds, mixer, dividers, mixer_name, registers = json.loads(sys.argv[1])
        tuning = []
        for f in dds:
            probe.HostProbeClearRecords()
            lib.DrvSetHWValue(b"Rf4RefDdsFreq", repr(f).encode())
            bits = [(s >> 4) & 1 for s in serial(4) if s & 0x20]
            tuning.append(int("".join(map(str, bits)), 2) & (2**48 - 1))
        mixed = []
        for f in mixer:
            probe.HostProbeClearRecords()
            status = lib.DrvSetHWValue(mixer_name.encode(), repr(f).encode())
            w = dict((a, v) for a, v in slave_writes())
            word, shift = 0, 0
            for address, bits in registers:
                word |= (w.get(address, 0) & (2**bits - 1)) << shift
                shift += bits
            mixed.append([status, word if all(a in w for a, _ in registers) else None])
        rf1 = []
        for n, l, m in dividers:
            for name, v in ((b"Rf1N", n), (b"Rf1L", l), (b"Rf1M", m)):
                lib.DrvSetHWValue(name, str(v).encode())
            rf1.append(serial(1)[-1])
        print(json.dumps([tuning, mixed, rf1]))
        """, json.dumps([dds, mixer, dividers, mixer_name, registers]))
    tuning, mixed, rf1 = out
    assert tuning == [math.trunc(Fraction(f) * 2**48 / 200_000_000) for f in dds]
    width = sum(bits for _, bits in registers)
    # A word outside the signed 32 bits (A20 at -25.6 MHz) is refused and not written.
    words = [mixer_word(Fraction(f)) for f in mixer]
    assert mixed == [[0, w % 2**width] if -2**31 <= w < 2**31 else [-220, None] for w in words]
    assert [(w >> 16 & 0xFF, w >> 8 & 0x3F, w & 0xFF) for w in rf1] == \
        [((256 - n) % 256, (64 - l) % 64, (256 - m) % 256) for n, l, m in dividers]


def family_b_file(path, records, ampl, phase):
    """A saved family-B file as this test writes it: the length-prefixed
    header, one frame record a row of records (oldest first, I in the high and
    Q in the low half), a flatness record in 1/128 steps and a date-time block."""
    import numpy as np
    frames, points = records.shape[0], records.shape[1]
    lines = ["Type=MZR560IQT", "FrameReverse=Off", "FramePadding=Before", "Band=RF1", "MemoryMode=Zoom",
             f"FFTPoints={points}", "MaxInputLevel=-10", "LevelOffset=0", f"BlockSize={frames}",
             f"ValidFrames={frames}", "FramePeriod=1m", "UnitPeriod=1u", "FrameLength=1m",
             "DateTime=2026/12/17@6:00:00", "GainOffset=0", "IOffset=0", "QOffset=0"]
    text = "".join(line + "\r\n" for line in lines).encode()
    out = b"4%04d" % len(text) + text
    for r in range(frames):
        out += struct.pack("<HHHhhHiHhI", 0, 0, 0, -1, -1, 0, 0, 0, 0, 1000 + r)
        out += ((records[r, :, 0].astype(np.int64) & 0xFFFF) << 16 | (records[r, :, 1].astype(np.int64) & 0xFFFF)
                ).astype("<u4").tobytes()
    words = ((np.floor(-128 * phase + 0.5).astype(np.int64) & 0xFFFF) << 16
             | (np.floor(128 * ampl + 0.5).astype(np.int64) & 0xFFFF))
    out += struct.pack("<HHHhhHiHhI", 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0) + words.astype("<u4").tobytes()
    line = b"DateTime=2026/12/17@6:00:00\r\n"
    out += b"4%04d" % len(line) + line
    path.write_bytes(out)


def read_saved(path):
    """An independent reader of a saved file: header lines and the frame records."""
    import numpy as np
    raw = path.read_bytes()
    digits = raw[0] - ord("0")
    size = int(raw[1:1 + digits])
    start = 1 + digits
    header = dict(line.split("=", 1) for line in raw[start:start + size].decode("latin-1").split("\r\n") if line)
    points, frames = int(header["FFTPoints"]), int(header["ValidFrames"])
    body = raw[start + size:start + size + frames * (24 + 4 * points)]
    words = np.frombuffer(body, "<u4").reshape(frames, 6 + points)[:, 6:]
    iq = np.stack([(words >> 16).astype(np.uint16).view(np.int16), (words & 0xFFFF).astype(np.uint16).view(np.int16)],
                  axis=-1)
    return header, iq


def test_a_loaded_family_b_file_is_read_through_qvfilc_and_saved_again(site, tmp_path):
    import numpy as np
    rng = np.random.default_rng(80)
    records = rng.integers(-32768, 32767, size=(5, 256, 2), dtype=np.int32)
    ampl, phase = rng.uniform(-3, 3, 256), rng.uniform(-180, 180, 256)
    source, saved = tmp_path / "b.dat", tmp_path / "again.dat"
    family_b_file(source, records, ampl, phase)
    env = dict(site["env"], TAVIK_PCI_BACKEND="none")
    out = run(site, """
        lib = load()
        path, again = sys.argv[1].encode(), sys.argv[2].encode()
        begin, end = c_int32(7), c_int32(7)
        lib.DrvLoadHeader(ctypes.byref(begin), ctypes.byref(end), path)
        data, stamp = (c_double * 1024)(), c_double()
        frames = {}
        for z, fmt in [(0, b"TimeN"), (0, b"TimeU"), (-3, b"TimeN"), (-3, b"TimeU")]:
            result = lib.DrvGetData(b"Active", fmt, z, data, ctypes.byref(stamp))
            frames["%d%s" % (z, fmt.decode())] = [result] + list(data[:256])
        ampl, phase = (c_double * 1024)(), (c_double * 1024)()
        lib.DrvGetFlatness(b"Active", ampl, phase)
        value = ctypes.create_string_buffer(256)
        lib.DrvGetHeader(b"Active", b"", b"ZNum", value)
        saves = [lib.DrvSaveHeader(b"Active", -3, -1, again), lib.DrvSaveFrame(b"Active", -3, -1, again)]
        print(json.dumps({"range": [begin.value, end.value], "frames": frames, "ampl": list(ampl[:256]),
                          "phase": list(phase[:256]), "znum": value.value.decode(), "saves": saves}))
        """, str(source), str(saved), env=env)
    assert out["range"] == [-4, 0]
    assert out["znum"] == "5"
    for z, record in [(0, 4), (-3, 1)]:
        i, q = out["frames"][f"{z}TimeN"], out["frames"][f"{z}TimeU"]
        assert i[0] == 0 and q[0] == 0
        np.testing.assert_array_equal(np.array(i[1:]), records[record, :, 0])
        np.testing.assert_array_equal(np.array(q[1:]), records[record, :, 1])
    np.testing.assert_allclose(out["ampl"], ampl, atol=0.5 / 128)
    np.testing.assert_allclose(out["phase"], phase, atol=0.5 / 128)
    assert out["saves"] == [0, 0]
    header, iq = read_saved(saved)
    assert header["ValidFrames"] == "3"
    np.testing.assert_array_equal(iq, records[1:4])  # frames -3 .. -1, oldest first


RUN_BLOCKS = """
    def run_blocks(lib, times):
        probe.HostProbeSetBlockPolicy(1, 0, 64000, 0, 0, 0)  # every block ends at once
        # The calibration temperature of a fresh record is far from the board's:
        # without this the idle run would start a self gain calibration.
        lib.DrvSetHWValue(b"CalAutoCal", b"Off")
        settings_get, settings_set = settings(lib)
        results = [settings_set(n, v) for n, v in [("Band", "RF1"), ("BlockSize", "10"), ("TriggerCount", "On"),
                                                   ("TriggerTimes", str(times))]]
        lib.DrvStart()
        flags, codes = c_uint16(0), []
        while len(codes) < 400:
            codes.append(lib.DrvBeat(ctypes.byref(flags)))
            if lib.DrvGetState() == 0 and len(codes) > 2:
                break
        return results, codes
    """


def test_a_run_of_the_staged_driver_is_read_by_a_second_process_and_saved(site, tmp_path):
    import numpy as np
    saved = tmp_path / "run.dat"
    first = peer(site, PRELUDE + textwrap.dedent(SETTINGS) + textwrap.dedent(RUN_BLOCKS)
         + textwrap.dedent("""
            lib = load()
            results, codes = run_blocks(lib, 2)
            data, stamp = (c_double * 1024)(), c_double()
            status = lib.DrvGetData(b"Active", b"TimeN", 0, data, ctypes.byref(stamp))
            saves = [lib.DrvSaveHeader(b"Active", -2, 0, sys.argv[1].encode()),
                     lib.DrvSaveFrame(b"Active", -2, 0, sys.argv[1].encode())]
            print(json.dumps({"results": results, "codes": codes, "blocks": probe.HostProbeBlocks(),
                              "status": status, "data": list(data), "saves": saves}), flush=True)
            sys.stdin.readline()
            """), str(saved))
    try:
        line = first.answer(LINE_WAIT)
        assert line
        one = json.loads(line)
        two = run(site, """
            lib = load()
            data, stamp = (c_double * 1024)(), c_double()
            value = ctypes.create_string_buffer(256)
            lib.DrvGetHeader(b"Active", b"", b"ZNum", value)
            status = lib.DrvGetData(b"Active", b"TimeU", 0, data, ctypes.byref(stamp))
            q = list(data)
            begin, end = c_int32(7), c_int32(7)
            lib.DrvLoadHeader(ctypes.byref(begin), ctypes.byref(end), sys.argv[1].encode())
            lib.DrvGetData(b"Active", b"TimeN", 0, data, ctypes.byref(stamp))
            print(json.dumps({"state": lib.DrvGetState(), "znum": value.value.decode(), "status": status, "q": q,
                              "range": [begin.value, end.value], "file": list(data)}))
            """, str(saved))
        finish(first)
    finally:
        first.close()
    assert one["results"] == [0, 0, 0, 0]
    assert one["blocks"] == 2, one["codes"]
    assert one["status"] & 1 == 0 and one["saves"] == [0, 0]
    assert two["state"] == 0 and two["znum"] == "20" and two["status"] & 1 == 0
    header, iq = read_saved(saved)
    assert header["Type"] == "MZR560IQT" and header["ValidFrames"] == "3"
    # The newest saved frame is what both processes read of the card, and
    # what qvFilC reads of the saved file.
    np.testing.assert_array_equal(iq[-1, :, 0], np.array(one["data"]))
    np.testing.assert_array_equal(iq[-1, :, 1], np.array(two["q"]))
    assert two["range"] == [-2, 0]
    np.testing.assert_array_equal(np.array(two["file"]), iq[-1, :, 0])


def test_a_run_without_hardware_plays_the_simulation_file(site, tmp_path):
    import numpy as np
    rng = np.random.default_rng(5)
    records = rng.integers(-32768, 32767, size=(5, 128, 2), dtype=np.int32)
    source = tmp_path / "sim.dat"
    family_b_file(source, records, np.zeros(128), np.zeros(128))
    env = dict(site["env"], TAVIK_PCI_BACKEND="none")
    out = run(site, textwrap.dedent(SETTINGS) + textwrap.dedent("""
        lib = load()
        get, set = settings(lib)
        set("TriggerCount", "On")
        set("TriggerTimes", "1")
        lib.DrvStart()
        flags, codes = c_uint16(0), []
        while len(codes) < 100:
            codes.append(lib.DrvBeat(ctypes.byref(flags)))
            if lib.DrvGetState() == 0 and len(codes) > 2:
                break
        data, stamp = (c_double * 1024)(), c_double()
        frames = []
        for z in (0, -3):
            status = lib.DrvGetData(b"Active", b"TimeN", z, data, ctypes.byref(stamp))
            frames.append([status] + list(data[:128]))
        value = ctypes.create_string_buffer(256)
        lib.DrvGetHeader(b"Active", b"", b"BlockSize", value)
        print(json.dumps({"codes": codes, "frames": frames, "blocksize": value.value.decode(),
                          "valid": struct.unpack_from("<i", block("RunState"), VALID_FRAMES)[0]}))
        """), "/s", str(source), env=env)
    assert out["valid"] == 5, out["codes"]
    assert out["blocksize"] == "5"
    for (status, *values), record in zip(out["frames"], (4, 1)):
        assert status & 1 == 0
        np.testing.assert_array_equal(np.array(values), records[record, :, 0])


def test_the_front_panel_is_only_listened_to_and_released_at_unload(site):
    out = run(site, """
        import _ctypes, serial_device, time
        from ctypes import c_int64, c_uint64, byref
        master, slave = os.openpty()
        device = os.ttyname(slave)
        os.environ["TAVIK_COM_PORTS"] = "COM1=" + device
        os.set_blocking(master, False)
        probe.HostProbeCreateWindow.restype = ctypes.c_int64
        probe.HostProbeCreateWindow.argtypes = [c_char_p]
        probe.HostProbeNextMessage.argtypes = [c_uint32, POINTER(c_uint32), POINTER(c_uint64), POINTER(c_int64)]
        def port_free():
            return serial_device.port_free(device)
        def messages(count):
            # The waits of the stepping clock pass at once: bound them in real time.
            got = []
            m, w, l = c_uint32(), c_uint64(), c_int64()
            end = time.monotonic() + 5
            while len(got) < count and time.monotonic() < end:
                if probe.HostProbeNextMessage(10, byref(m), byref(w), byref(l)):
                    got.append([m.value - 0x400, w.value, l.value])
            return got
        lib = load()
        product = ctypes.create_string_buffer(1024)
        lib.DrvGetHWValue(b"Product", product)
        caption = product.value.split(b",")[0]
        probe.HostProbeCreateWindow(caption)
        held = not port_free()
        # A key, then knob codes: the first only sets the position, 1000 then
        # 10 passes zero upwards (a first step: slow), and the next code in
        # the same direction follows within a few milliseconds (fast); a
        # character outside the key table is key 0.
        os.write(master, b"A")
        keys = messages(1)
        os.write(master, b"{1000}{10}{20}~")
        time.sleep(0.5)  # the panel's thread alone moves the stepping clock meanwhile
        knob = messages(3)
        try:
            written = os.read(master, 256)
        except BlockingIOError:
            written = b""
        _ctypes.dlclose(lib._handle)
        freed = port_free() and os.path.basename(DRIVER) not in open("/proc/self/maps").read()
        print(json.dumps({"caption": caption.decode(), "held": held, "keys": keys, "knob": knob,
                          "written": written.decode("latin-1"), "freed": freed}))
        """)
    assert out["caption"].startswith(site["model"]["hardware"])
    assert out["held"] and out["freed"]
    # WM_USER with class 12: the key code; WM_USER + 1: step << 16 | direction.
    assert out["keys"] == [[0, 12, 264]]
    assert out["knob"] == [[1, 12, (1 << 16) | 222], [1, 12, (5 << 16) | 222], [0, 12, 0]]
    assert out["written"] == ""


def test_the_if_boost_gives_the_gain_offset_and_iq_scale_of_the_nearest_if_attenuation(site):
    import numpy as np
    cases = [0.25, 3.3, -30.0, 0.0]
    out = run(site, """
        lib = load()
        current, hard = block("CurSetupTable"), block("HardState")
        # The live setup in band RF1 and the IF level left by the RF control word.
        struct.pack_into("<B", current, 0, 2)
        struct.pack_into("<i", current, 32, -10)
        struct.pack_into("<d", current, 40, 1.25)
        struct.pack_into("<d", current, 16520, 100e6)
        struct.pack_into("<i", hard, IF_LEVEL_REMAINDER, 3)
        text = ctypes.create_string_buffer(1024)
        results = []
        # With RF flatness off only the boost is stored.
        lib.DrvSetHWValue(b"RfFlatness", b"Off")
        lib.DrvSetHWValue(b"CalIfBoost", b"5")
        off = [struct.unpack_from("<d", hard, IF_BOOST)[0], struct.unpack_from("<d", current, 16592)[0]]
        lib.DrvSetHWValue(b"RfFlatness", b"On")
        for boost in json.loads(sys.argv[1]):
            status = lib.DrvSetHWValue(b"CalIfBoost", repr(boost).encode())
            lib.DrvGetHWValue(b"Rf2IfAtt", text)
            results.append([status, struct.unpack_from("<d", current, 16592)[0],
                            struct.unpack_from("<d", current, 16600)[0], text.value.decode()])
        print(json.dumps({"off": off, "results": results}))
        """, json.dumps(cases))
    assert out["off"] == [5.0, 0.0]
    if_att = np.arange(63) * 0.5  # the nominal IF attenuations without gain files
    for boost, (status, gain_offset, iq_scale, att_text) in zip(cases, out["results"]):
        v = 3 + 8 - boost
        u = int(np.argmin(np.abs(if_att - v)))  # the first index on a tie
        residual = v - if_att[u]
        expected = 2 - 10 * np.log10(16383.0 ** 2) - residual - boost
        assert status == 0
        assert gain_offset == pytest.approx(expected, abs=1e-12)
        assert iq_scale == pytest.approx(np.sqrt(10 ** ((-10 + 1.25 + expected) / 10) * 2 / 20), rel=1e-12)
        assert att_text == "%.1f" % if_att[u]


def test_self_gain_calibration_measures_the_simulated_calibrator(site):
    import numpy as np
    out = run(site, """
        lib = load()
        probe.HostProbeSetBlockPolicy(1, 0, 64000, 0, 0, 0)  # every block ends at once
        probe.HostProbeSetCalibrator.argtypes = [c_double]
        lib.DrvSelfGainCal.restype = c_int32
        lib.DrvSelfGainCal.argtypes = [POINTER(c_double)] * 3
        results = []
        for amplitude in json.loads(sys.argv[1]):
            probe.HostProbeSetCalibrator(amplitude)
            delta, second, third = c_double(7), c_double(7), c_double(7)
            result = lib.DrvSelfGainCal(ctypes.byref(delta), ctypes.byref(second), ctypes.byref(third))
            # The calibration frames as the driver reads them (the export counts
            # frames 0, -1, ..., -9), for the prediction.
            i, q, stamp = (c_double * 1024)(), (c_double * 1024)(), c_double()
            frames = []
            for n in range(10):
                lib.DrvGetData(b"Cal", b"TimeI", -n, i, ctypes.byref(stamp))
                lib.DrvGetData(b"Cal", b"TimeQ", -n, q, ctypes.byref(stamp))
                frames.append([list(i), list(q)])
            text = ctypes.create_string_buffer(1024)
            lib.DrvGetHWValue(b"CalAutoCal", text)
            results.append({"result": result, "delta": delta.value, "others": [second.value, third.value],
                            "frames": frames, "autocal": text.value.decode()})
        print(json.dumps(results))
        """, json.dumps([1000.0, 5000.0]))
    for r in out:
        frames = np.array(r["frames"])  # frame, I/Q, sample
        # The calibrator's tone sits in bin 64 of every frame.
        spectrum = np.abs(np.fft.fft(frames[:, 0, :] + 1j * frames[:, 1, :], axis=1))
        assert (spectrum.argmax(axis=1) == 64).all()
        # Ten rounds of the same ten frames: the mean power is theirs; the
        # calibrator is expected at -20 dBm.
        predicted = 10 * np.log10(10 * np.mean(frames[:, 0, :] ** 2 + frames[:, 1, :] ** 2)) + 20
        assert r["delta"] == pytest.approx(predicted, abs=1e-9)
        assert r["result"] == (0 if abs(predicted) <= 10 else -1)
        assert r["others"] == [0.0, 0.0]
    assert [r["result"] for r in out] == [-1, 0]


# Answers of the two builds: (what is asked, MZR410/MZR460, KTV410/KTV460).
DIFFERENCES = [
    ("hw A20Mixer1Freq", [0, "0"], [-100, ""]),
    ("hw A41DtOuts", [-100, ""], [0, "66"]),
    ("hw Hardware", [0, "MZR460"], [0, "KTV460"]),
    ("get Span", [0, "15M"], [0, "10M"]),
    ("get BlockSize:_Range_", [0, "INT,1,64000"], [0, "INT,1,500"]),
    ("get TriggerSource:_FullItems_", [0, "Ext,IF,IQ"], [0, "Ext,IF"]),
    ("get MixerLevel:_Items_", [0, "-5,-10,-15,-20,-25"], [0, "-5,-15,-25"]),
    ("set TriggerSource IQ", 0, -220),
    ("set BlockSize 600", [0, "600"], [0, "500"]),
    ("copy commands", 1, 0),
]


def test_what_the_ktv_build_shows_differently(site):
    out = run(site, textwrap.dedent(SETTINGS) + textwrap.dedent("""
        lib = load()
        get, set = settings(lib)
        lib.DrvGetHWValue.argtypes = [c_char_p, c_char_p]
        lib.DrvSetHWValue.argtypes = [c_char_p, c_char_p]
        lib.SlaveCopyFromSdram.argtypes = [c_uint16, c_uint16]
        def hw(name):
            text = ctypes.create_string_buffer(1024)
            return [lib.DrvGetHWValue(name.encode(), text), text.value.decode("latin-1")]
        def commands():
            offsets, values = (c_uint32 * 4096)(), (c_uint32 * 4096)()
            return probe.HostProbeCardWrites(0xC00FF8, 0xC00FF8, offsets, values, 4096)
        answers = {}
        for ask in json.loads(sys.argv[1]):
            kind, *words = ask.split(" ")
            if kind == "hw":
                answers[ask] = hw(words[0])
            elif kind == "get":
                answers[ask] = get(words[0])
            elif kind == "set" and words[0] == "TriggerSource":
                set("Trigger", "Normal")
                answers[ask] = set(*words)
            elif kind == "set":
                set(*words)
                answers[ask] = get(words[0])
            else:
                probe.HostProbeClearRecords()
                lib.SlaveCopyFromSdram(12, 0)
                answers[ask] = commands()
        print(json.dumps(answers))
        """), json.dumps([ask for ask, _, _ in DIFFERENCES]))
    column = 1 if site["model"]["id"] == "mzr460" else 2
    assert out == {row[0]: row[column] for row in DIFFERENCES}


def test_the_other_family_b_driver_is_refused_beside_a_running_one(site):
    """Both drivers name their blocks alike; the HardState block of the one
    that runs has another size than the other needs, so the other's load is
    refused and says why."""
    other = next(m for m in MODELS if m is not site["model"])
    first = peer(site, PRELUDE + textwrap.dedent("""
            lib = load()
            print("loaded", flush=True)
            sys.stdin.readline()
            """))
    try:
        assert first.answer(LINE_WAIT) == "loaded"
        out = run(site, """
            lib = ctypes.CDLL(sys.argv[1])
            text = ctypes.create_string_buffer(1024)
            lib.DrvGetHWValue.argtypes = [c_char_p, c_char_p]
            print(json.dumps([lib.DrvGetHWValue(b"Hardware", text), text.value.decode()]))
            """, os.path.join(STAGE_MEASDLL, other["library"]))
        log = debug_file(site)
        finish(first)
    finally:
        first.close()
    assert out == [-100, ""]
    assert "Driver not loaded" in log and "HardState" in log
