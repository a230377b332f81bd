"""The board model's register encodings against Python's own evaluation:
the bit-banged reference DDS and OCXO DAC words decoded from the serial
line, the initialisation sequences, the A100 data bytes and the
frequency-mask trigger thresholds (NumPy), on a simulated card."""

import ctypes
import os
from fractions import Fraction

import numpy as np
import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_hard_probe.so"))
PROBE.HardProbeOpen.restype = ctypes.c_void_p
for name in ("HardProbeClose", "HardProbeClear", "HardProbeInit"):
    getattr(PROBE, name).argtypes = [ctypes.c_void_p]
PROBE.HardProbeSet.restype = ctypes.c_int32
PROBE.HardProbeSet.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
PROBE.HardProbeGet.restype = ctypes.c_int32
PROBE.HardProbeGet.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
PROBE.HardProbeSysFolder.restype = ctypes.c_int32
PROBE.HardProbeSysFolder.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32]
U32P = ctypes.POINTER(ctypes.c_uint32)
PROBE.HardProbeSerial.restype = ctypes.c_int32
PROBE.HardProbeSerial.argtypes = [ctypes.c_void_p, ctypes.c_uint16, U32P, ctypes.c_int32]
PROBE.HardProbeSerialAll.restype = ctypes.c_int32
PROBE.HardProbeSerialAll.argtypes = [ctypes.c_void_p, U32P, U32P, ctypes.c_int32]
PROBE.HardProbeWrites.restype = ctypes.c_int32
PROBE.HardProbeWrites.argtypes = [ctypes.c_void_p, U32P, U32P, ctypes.c_int32]
F64P = ctypes.POINTER(ctypes.c_double)
PROBE.HardProbeApplyMask.restype = ctypes.c_int32
PROBE.HardProbeApplyMask.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_int32, ctypes.c_double, F64P, F64P]

CAPACITY = 1 << 16
DDS_DATA, DDS_CLOCK = 0x10, 0x20
OCXO_DATA, OCXO_CLOCK = 0x02, 0x04
BAND_RF1, BAND_IQ = 1, 4


class Boards:
    def __init__(self):
        self.handle = PROBE.HardProbeOpen()
        assert self.handle

    def close(self):
        PROBE.HardProbeClose(self.handle)

    def set(self, name, value):
        return PROBE.HardProbeSet(self.handle, name.encode(), value.encode())

    def get(self, name):
        buf = ctypes.create_string_buffer(2048)
        status = PROBE.HardProbeGet(self.handle, name.encode(), buf, len(buf))
        return status, buf.value.decode("latin-1")

    def line(self):
        """The Rf4 line states sent since the records were cleared."""
        out = (ctypes.c_uint32 * CAPACITY)()
        n = PROBE.HardProbeSerial(self.handle, 4, out, CAPACITY)
        return list(out[:n])

    def serial(self):
        selects, words = (ctypes.c_uint32 * CAPACITY)(), (ctypes.c_uint32 * CAPACITY)()
        n = PROBE.HardProbeSerialAll(self.handle, selects, words, CAPACITY)
        return list(zip(selects[:n], words[:n]))

    def writes(self):
        addresses, values = (ctypes.c_uint32 * CAPACITY)(), (ctypes.c_uint32 * CAPACITY)()
        n = PROBE.HardProbeWrites(self.handle, addresses, values, CAPACITY)
        return list(zip(addresses[:n], values[:n]))

    def sys_folder(self):
        buf = ctypes.create_string_buffer(4096)
        PROBE.HardProbeSysFolder(self.handle, buf, len(buf))
        return buf.value.decode()


@pytest.fixture
def boards():
    b = Boards()
    yield b
    b.close()


def clocked_bits(states, data, clock):
    """The data bit at every rising edge of the clock bit."""
    bits, previous = [], 0
    for s in states:
        if s & clock and not previous & clock:
            bits.append(1 if s & data else 0)
        previous = s
    return bits


def as_words(bits, width):
    assert len(bits) % width == 0
    return [int("".join(map(str, bits[k:k + width])), 2) for k in range(0, len(bits), width)]


@pytest.mark.parametrize("text", ["43.125e6", "47.875e6", "12345.678", "0", "70e6"])
def test_reference_dds_word_from_the_serial_line(boards, text):
    assert boards.set("Rf4RefDdsFreq", text) == 0
    states = boards.line()
    assert states[0] == 0x00 and states[-1] == 0x40
    w = int(Fraction(text) * 2**48 / 200_000_000)
    assert as_words(clocked_bits(states, DDS_DATA, DDS_CLOCK), 8) == [0x02] + list(w.to_bytes(6, "big"))
    assert boards.get("Rf4RefDdsFreq")[0] == 0


@pytest.mark.parametrize("value", [0, 1, 0x1234, 32768, 65535, 65536, -1])
def test_ocxo_dac_word_from_the_serial_line(boards, value):
    assert boards.set("Rf4OcxoDac", str(value)) == 0
    states = boards.line()
    expected = value ^ 0x8000 if 0 <= value <= 65535 else 0x7FFF
    assert as_words(clocked_bits(states, OCXO_DATA, OCXO_CLOCK), 16) == [expected]
    assert states[-3:] == [0x45, 0x44, 0x41]
    assert boards.get("Rf4OcxoDac") == (0, str(value))


def test_rf_initialisation_sequence(boards):
    PROBE.HardProbeInit(boards.handle)
    sent = boards.serial()
    registers = [(s, w) for s, w in sent if s != 4]
    pull_back = [0x8000, 0x7FFF] * 3 + [0x8000]
    assert registers == ([(0, 0x8000), (2, 0xC30060), (3, 0x80000000)] +
                         [(3, 0x80000000 | v) for v in pull_back] + [(3, 0x80000000)])
    line = [w for s, w in sent if s == 4]
    # DDS initialisation, then the frequency 43.125 MHz, then the OCXO DAC.
    assert line[:4] == [0xC0, 0x40, 0x00, 0x00]
    init_end = 4 + 5 * 17
    assert as_words(clocked_bits(line[4:init_end], DDS_DATA, DDS_CLOCK), 8) == [0x07, 0x14, 0x20, 0x01, 0x40]
    assert line[init_end] == 0x40
    freq_end = init_end + 1 + 1 + 7 * 17 + 1
    w = int(Fraction("43.125e6") * 2**48 / 200_000_000)
    assert as_words(clocked_bits(line[init_end + 1:freq_end], DDS_DATA, DDS_CLOCK), 8) == \
        [0x02] + list(w.to_bytes(6, "big"))
    assert as_words(clocked_bits(line[freq_end:], OCXO_DATA, OCXO_CLOCK), 16) == [0 ^ 0x8000]
    assert boards.get("Rf3YtfPullBackWait") == (0, "100")
    assert boards.get("Rf3YtfDac") == (0, "32768")


def test_a100_data_bytes(boards, tmp_path):
    folder = boards.sys_folder()
    with open(os.path.join(folder, "wave.txt"), "w") as f:
        f.write("; comment\n12 -5\nnot numbers\n-2048 2047\n7\n")
    assert boards.set("A100LoadDataIQ", "wave.txt") == 0
    writes = boards.writes()
    data = [v for a, v in writes if a == 0xE50106]
    samples = [(12 + 2048, -5 + 2048), (0, 4095)]
    expected = []
    for i, q in samples:
        expected += [(i >> 4) & 0xFF, ((i << 4) & 0xF0) | ((q >> 8) & 0x0F), q & 0xFF]
    assert data[:3] == [0x80, 0xC7, 0xFB]
    assert data == expected
    control = [v for a, v in writes if a == 0xE50108]
    assert control == [0x8C, 0x0C, 0x08, 0x0C, 0x4C, 0x0C, 0x08, 0x0C] + [0x0C] * 8
    assert [v for a, v in writes if a in (0xE5010A, 0xE5010C)] == [0, 1]


def test_a100_missing_file_sends_nothing_and_empty_file_only_the_state(boards, tmp_path):
    assert boards.set("A100LoadDataIQFullPath", str(tmp_path / "missing.txt")) == 0
    assert boards.writes() == []
    (tmp_path / "empty.txt").write_text("; nothing\nx y\n")
    assert boards.set("A100Mod", "On") == 0
    assert boards.set("A100LoadDataIQFullPath", str(tmp_path / "empty.txt")) == 0
    assert boards.writes() == [(0xE50108, v) for v in (0x14, 0x94, 0x14, 0x34)]


def expected_banks(mask, correction, residual, bins, iq):
    """Both threshold banks as NumPy evaluates them."""
    h = int((1024 - bins) / 2)
    t = np.trunc(10.0 ** ((mask + correction + residual - 2) / 10) * 2281701376.0)
    t = np.fmod(t, 2.0**32).astype(np.uint64)
    i = np.arange(512)
    bank0 = np.where((i <= h) | (iq & (i >= 509)), 0xFFFFFFFF, t[512 + i])
    bank1 = np.where((i > 511 - h) | (iq & (i <= 3)), 0xFFFFFFFF, t[i])
    return np.concatenate([bank0, bank1]).astype(np.int64)


@pytest.mark.parametrize("band,bins,residual", [(BAND_RF1, 801, 14.0), (BAND_IQ, 1001, -5.0), (BAND_RF1, 1024, 30.0)])
def test_frequency_mask_thresholds_against_numpy(boards, band, bins, residual):
    rng = np.random.default_rng(bins)
    mask = rng.uniform(-60, 0, 1024)
    correction = rng.uniform(-3, 3, 1024)
    assert PROBE.HardProbeApplyMask(boards.handle, band, bins, residual,
                                    mask.ctypes.data_as(F64P), correction.ctypes.data_as(F64P)) == 0
    words = [(a, v) for a, v in boards.writes() if 0xA00800 <= a < 0xA01000]
    assert len(words) == 2048
    assert [a for a, _ in words[:4]] == [0xA00800, 0xA00802, 0xA00804, 0xA00806]
    got = np.array([(hi << 16) | lo for (_, hi), (_, lo) in zip(words[0::2], words[1::2])], np.int64)
    want = expected_banks(mask, correction, residual, bins, band == BAND_IQ)
    # Both evaluate 10^x in double precision; a last-place difference may move
    # the truncation by one.
    assert np.max(np.abs(got - want)) <= 1
    assert np.count_nonzero(got == 0xFFFFFFFF) == np.count_nonzero(want == 0xFFFFFFFF)
