"""What a caller of qvDrvCMzr460New.so sees that differs from the family-A
driver it is built from: the receiver's settings, the one-clock digital IF
board, the family-B RF and A10 boards and calibration of the newer board set,
and the state kept per process."""

import json
import os
import sys
import textwrap

import pytest
from tavik_peer import LinePeer

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests"))
from test_ktv5210 import DRIVER, PRELUDE, drives, run  # noqa: E402,F401

assert os.path.basename(DRIVER) == "qvDrvCMzr460New.so"

ACCESS = """
    lib = load()
    buf = ctypes.create_string_buffer(1024)
    def get(name):
        r = lib.DrvGetValue(name, buf)
        return [r, buf.value.decode("latin-1")]
    def hw(name):
        r = lib.DrvGetHWValue(name, buf)
        return [r, buf.value.decode("latin-1")]
"""


def script(code):
    return textwrap.dedent(ACCESS) + textwrap.dedent(code)


def test_settings_of_the_receiver(drives):
    out = run(
        script("""
        got = {"items": get(b"_0_"), "span": get(b"Span"), "bins": get(b"Bins"),
               "cal25": lib.DrvSetValue(b"Band", b"Cal25M"), "ifbw": lib.DrvSetValue(b"IFBandWidth", b"Auto")}
        lib.DrvSetValue(b"Span", b"36M")
        got["rf1"] = get(b"Span")
        lib.DrvSetValue(b"Band", b"Baseband")
        lib.DrvSetValue(b"Span", b"36M")
        got["baseband"] = get(b"Span")
        lib.DrvSetValue(b"Band", b"Cal")
        got["cal"] = [get(b"Band"), get(b"CenterFrequency")]
        print(json.dumps(got))
        """),
        drives,
    )
    assert out == {"items": [0, "Band:_Items_=Cal,IQ,RF3,RF2,RF1,Baseband"], "span": [0, "15M"],
                   "bins": [0, "601"], "cal25": -220, "ifbw": -100, "rf1": [0, "15M"],
                   "baseband": [0, "20M"], "cal": [[0, "Cal"], [0, "50M"]]}


@pytest.mark.parametrize("name, value, result, reads", [
    (b"A40DifpDecSpan", b"15M", 0, [[0, "20M"], [0, "2"]]),
    (b"A40DifpDecSpan", b"40M", 0, [[0, "100"], [0, "320000"]]),
    (b"A40DdsPhaseInc", b"12.8M", 0, [[0, "12.8M"], [0, "0"]]),
    (b"A40DdsPhaseInc", b"25.6M", 0, [[0, "-25.6M"], [0, "0"]]),
    (b"A40DdsPhaseInc", b"51.2M", -220, [[0, "0"], [0, "0"]]),
    (b"A40DigitalIqOutput", b"Enable", -100, [[-100, ""], [0, "0"]]),
])
def test_digital_if_board_by_name(drives, name, value, result, reads):
    out = run(
        script("""
        name, value = %r, %r
        r = lib.DrvSetHWValue(name, value)
        print(json.dumps([r, [hw(name), hw(b"A40DifpDec")]]))
        """ % (name, value)),
        drives,
    )
    # The load left the decimation at 0: only the by-name write changes it.
    assert out == [result, reads]


def test_board_names_of_the_variant(drives):
    out = run(script("""
        print(json.dumps([hw(name) for name in (b"ECR30645", b"A40DdsPhaseInc:_Range_", b"A40FpgaVersion",
                                                 b"A100Mod", b"StartupState", b"NVRam:Product", b"Band",
                                                 b"Rf1N:_Range_", b"Rf23LoFreq", b"Rf2YtfNoiseFilter",
                                                 b"Rf4RefDdsFreq", b"Rf2RfAtt:_Items_", b"A10ADSamplingRate",
                                                 b"A10IQATT:_Items_")]))
        """), drives)
    # No modulation board, start-up state or front-panel memory; nothing applied yet.
    # The RF and A10 boards are family B's, with family A's divider ranges.
    assert out == [[0, "On"], [0, "ENG,-25.6M,25.6M"], [0, "A40 DIFP 1.00_A40 ACQ 1.00"], [-100, ""], [-100, ""],
                   [-100, ""], [0, "Baseband"], [0, "INT,41,75"], [-100, ""], [0, "On"], [0, "47.875M"],
                   [0, "50,40,30,20,10,0"], [-100, ""], [0, "30,20,10,0"]]


def test_calibration_of_the_newer_board_set(drives):
    folder = drives / "C" / "__VeskCalData__"
    for name in ("CenterOffset.cal", "DcOffset.cal", "IqOffset.cal"):
        (folder / name).write_text("0=1\n")
    (folder / "Dac.cal").write_text("OcxoDac=4660\n")
    out = run(script("""
        print(json.dumps([hw(b"Rf4OcxoDac"), sorted(os.listdir(sys.argv[1]))]))
        """), drives, str(folder))
    # The offset files never survive a load; the OCXO DAC starts at its calibrated word.
    assert out == [[0, "4660"], ["Dac.cal", "Option.cal"]]


def test_save_ocxo_dac_keeps_the_word_last_written(drives):
    folder = drives / "C" / "__VeskCalData__"
    (folder / "Dac.cal").write_text("OcxoDac=4660\n")
    out = run(script("""
        print(json.dumps([lib.DrvSetHWValue(b"Rf4OcxoDac", b"70000"), lib.DrvSetHWValue(b"SaveOcxoDac", b"")]))
        """), drives)
    assert out == [0, 0]
    # Its low 16 bits, as the next load reads them.
    assert "OcxoDac=4464" in (folder / "Dac.cal").read_text().split()
    out = run(script("""
        print(json.dumps(hw(b"Rf4OcxoDac")))
        """), drives)
    assert out == [0, "4464"]


# Two processes with the driver loaded at once: each changes its own
# register image and settings and reads its own back.
PEER = PRELUDE + script("""
    value = sys.argv[1].encode()
    lib.DrvSetHWValue(b"Rf4OcxoDac", value)
    lib.DrvSetValue(b"Span", b"1M" if value == b"111" else b"2M")
    print("set", flush=True)
    sys.stdin.readline()
    print(json.dumps([hw(b"Rf4OcxoDac")[1], get(b"Span")[1]]), flush=True)
""")


def test_two_processes_keep_separate_images(drives):
    env = dict(os.environ, TAVIK_DRIVES=str(drives), TAVIK_PCI_BACKEND="simulated")
    peers = [LinePeer("-c", env, args=(PEER, value)) for value in ("111", "222")]
    try:
        # Both have written before either reads.
        for p in peers:
            assert p.answer(timeout=60) == "set"
        results = [json.loads(p.call("", timeout=60) or "null") for p in peers]
    finally:
        for p in peers:
            p.close()
    assert results == [["111", "1M"], ["222", "2M"]]
