"""EPC Generation 1 end to end through the staged qvfspRFID's analysis on
generated frames (class 0: calibrated symbol lengths of the interrogator,
sub-carrier tones of the tag; class 1: pulse widths of the interrogator,
half and quarter bits of the tag), and the decoders' rules on crossing
periods built by hand: class 0 calibration window and its rising check,
class 0 sub-carrier frequencies, class 1 long and short pulses, the
highest bit rate."""

import ctypes
import os

import numpy as np
import pytest

from conftest import int_ptr, ptr
from qvfspRFID_signatures import SIGNATURES
from rfid_epc_signals import class0_frame, class1_reader_frame, class1_tag_reply
from rfid_records import analyze_record
from tavik_testlib import fresh_copy

I32 = ctypes.c_int32
D = ctypes.c_double
VP = ctypes.c_void_p

EPC_PROBE = dict(SIGNATURES)
EPC_PROBE.update({
    "probeClass0Calibration": (I32, [D, I32, VP, VP, VP]),
    "probeClass0SubcarrierBit": (I32, [D, I32, VP, VP]),
    "probeEpcBitRate": (I32, [D, I32, VP, I32, VP]),
    "probeDecodeClass1Reader": (I32, [D, I32, VP, VP, I32, D, VP]),
})

PAYLOAD = [int(b) for b in np.random.default_rng(126).integers(0, 2, 40)]


@pytest.fixture
def epc(tmp_path):
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "qvfspRFID_epc_probe.so")
    with fresh_copy(source, tmp_path, EPC_PROBE) as lib:
        yield lib


def analyze(lib, i, q, link, fmt, rate, fs, standard=b"C1G1"):
    assert lib.fspSetStandardLink(standard, link) == 0
    assert lib.fspSetModulationType(b"DSB-ASK") == 0
    assert lib.fspSetDecodingFormat(fmt) == 0
    assert lib.fspSetSymbolRate(rate) == 0
    assert lib.fspSetSamplingInterval(1 / fs) == 0
    assert lib.fspSetEnvelopeRiseFallThresh(10.0, 50.0, 90.0) == 0
    count, bits, window = analyze_record(lib, i, q)
    # The frame is the first burst (what follows it is carrier).
    assert count >= 1
    rate, error = D(), D()
    assert lib.fspGetAutoSymbolRate(0, ctypes.byref(rate)) == 0
    assert lib.fspGetFrequencyError(0, ctypes.byref(error)) == 0
    return bits, window, rate.value, error.value


# (fs, noise, carrier offset Hz)
CASES = [(4e6, 0.001, 0.0), (2e6, 0.01, 2500.0), (8e6, 0.003, -4000.0), (10e6, 0.002, 1000.0)]


@pytest.mark.parametrize("fs,noise,offset", CASES)
def test_class1_interrogator_frame(rfid, fs, noise, offset):
    """The periods before the preamble's end are the preamble (-2 each, the
    window's length), then one bit per notch; the markers are the notch
    ends. From the carrier-low run before the 64 us preamble to its end
    lie 6.37 bit cells, a preamble of 7; an envelope cut at that run starts
    at the preamble's end and has none."""
    i, q, truth = class1_reader_frame(PAYLOAD, fs, offset_hz=offset, noise=noise)
    bits, window, rate, error = analyze(rfid, i, q, b"Interrogator", b"PWM", 1 / truth["cell"], fs)
    p = window[1]
    assert window[0] == 0 and p in (0, int((1.25 * truth["cell"] + 64e-6) / truth["cell"]) + 1)
    assert bits == [-2] * p + truth["sent"]
    assert rate == pytest.approx(1 / truth["cell"], rel=0.01)
    # The carrier is keyed 90 % deep: 20 Hz besides the 1 %.
    assert error == pytest.approx(offset, rel=0.01, abs=20.0)
    markers = np.zeros(len(bits))
    assert rfid.fspGetPIEMarkerPosition(0, ptr(markers), len(bits)) == len(bits)
    np.testing.assert_allclose(np.diff(markers[p:]), np.diff(truth["notch_ends"]), atol=1.5 / fs)


@pytest.mark.parametrize("fs,noise,offset", CASES)
def test_class1_tag_reply(rfid, fs, noise, offset):
    """Every bit comes back, the preamble 1111 1110 first: the first pair of
    half-bit periods ends at the 30th crossing, which marks a preamble of 8
    bits."""
    i, q, truth = class1_tag_reply(PAYLOAD, fs, offset_hz=offset, noise=noise)
    bits, window, rate, error = analyze(rfid, i, q, b"Tag", b"Bit Cell", 1 / truth["bit"], fs)
    assert bits[:len(truth["sent"])] == truth["sent"]
    assert window == (0, 8)
    assert rate == pytest.approx(1 / truth["bit"], rel=0.01)
    assert error == pytest.approx(offset, rel=0.01, abs=5.0)


CLASS0_SYMBOLS = [0, 1, 1, 0, None, 1, 0, 0, 1, None, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0]
CLASS0_RATE = 1 / 8e-6


def decoded(lib, index):
    n = lib.fspGetDecodedBitLength(index)
    bits = np.zeros(max(n, 1), np.int32)
    assert lib.fspGetDecodedBitTable(index, int_ptr(bits), n) == n
    return bits[:n].tolist()


@pytest.mark.parametrize("fs,noise,offset", [(20e6, 0.002, 0.0), (10e6, 0.005, 3000.0), (20e6, 0.002, -2000.0)])
def test_class0_interrogator_frame(rfid, fs, noise, offset):
    """The calibration gives the three symbol lengths; the periods up to the
    data are the preamble (-2 each), then one value per symbol: 0, 1 or -4
    for the null symbol. The carrier offset within 1 % (within 10 Hz of a
    carrier without offset: the phase noise of the symbol samples); the
    carrier is keyed 90 % deep, so the symbols in the pulses are left out
    of the phase track."""
    i, q, truth = class0_frame(CLASS0_SYMBOLS, fs, offset_hz=offset, noise=noise)
    bits, window, _, error = analyze(rfid, i, q, b"Interrogator", b"Bit Cell", CLASS0_RATE, fs, b"C0G1")
    p = window[1]
    assert window[0] == 0 and p >= 1
    assert bits == [-2] * p + truth["symbols"]
    assert error == pytest.approx(offset, rel=0.01, abs=10.0)


@pytest.mark.parametrize("fs", [20e6, 16e6])
def test_class0_tag_reply(rfid, fs):
    """One tag bit per interrogator symbol from its tone (2.2 MHz a 0, 3.3 MHz
    a 1) while the carrier is on after the symbol; the last symbol's carrier
    runs into the frame's end, where no crossing closes it."""
    reply = [int(b) for b in np.random.default_rng(int(fs)).integers(0, 2, 24)]
    i, q, truth = class0_frame([0] * len(reply), fs, reply=reply, noise=0.002)
    bits, window, _, _ = analyze(rfid, i, q, b"Tag", b"Bit Cell", CLASS0_RATE, fs, b"C0G1")
    p = window[1]
    assert window[0] == 0 and p >= 1
    assert bits == [-2] * p + reply[:-1]


def test_class0_calibration_kept_for_the_next_burst(rfid):
    """A frame without calibration decodes with the lengths of the burst
    before it; alone, after the analysis setup cleared them, it fails."""
    fs = 20e6
    i1, q1, first = class0_frame(CLASS0_SYMBOLS, fs, noise=0.002)
    i2, q2, second = class0_frame(CLASS0_SYMBOLS[::-1], fs, calibrations=0, noise=0.002,
                                  rng=np.random.default_rng(1))
    i, q = np.r_[i1, i2], np.r_[q1, q2]
    bits, window, _, _ = analyze(rfid, i, q, b"Interrogator", b"Bit Cell", CLASS0_RATE, fs, b"C0G1")
    assert bits == [-2] * window[1] + first["symbols"]
    assert decoded(rfid, 1) == second["symbols"]
    assert rfid.fspSetCancelButton() == 0
    assert rfid.fspSetAnalysisWindow(0, i2.size) == 0
    assert rfid.fspRFIDAnalyze(ptr(i2), ptr(q2), None, None, i2.size) == 0
    count = I32()
    assert rfid.fspGetBurstNum(ctypes.byref(count)) == 0
    assert count.value == 0


def calibration_periods(calibration, zero=300.0, one=500.0, null=700.0):
    """Periods with three calibration periods at 1, 5 and 9, then the data
    calibration at 12, 14 and 16 (a 0, a 1 and the null symbol)."""
    p = np.full(30, 100.0)
    p[[1, 5, 9]] = calibration
    p[13] = 200.0
    p[[12, 14, 16]] = zero, one, null
    return p


# Ts = 0.1 us: the calibration window is 928 .. 1392 samples.
# (calibration period, data-calibration lengths, kept table, result, table, first index, data start)
CALIBRATION_CASES = [
    (1160.0, (300.0, 500.0, 700.0), [0, 0, 0, 0], 0, [0, 300, 500, 700], 1, 17),
    (928.0, (300.0, 500.0, 700.0), [0, 0, 0, 0], 0, [0, 300, 500, 700], 1, 17),
    (1392.0, (300.0, 500.0, 700.0), [0, 0, 0, 0], 0, [0, 300, 500, 700], 1, 17),
    # Lengths that do not rise fail.
    (1160.0, (300.0, 250.0, 700.0), [0, 0, 0, 0], -1, None, 1, 9),
    # No calibration: the kept table must rise (after a fresh setup it is 0).
    (927.0, (300.0, 500.0, 700.0), [0, 10, 20, 30], 0, [0, 10, 20, 30], 0, 0),
    (1393.0, (300.0, 500.0, 700.0), [0, 0, 0, 0], -1, None, 0, 0),
]


@pytest.mark.parametrize("calibration,lengths,kept,result,table,first,start", CALIBRATION_CASES)
def test_class0_calibration(epc, calibration, lengths, kept, result, table, first, start):
    p = calibration_periods(calibration, *lengths)
    t = np.array(kept, float)
    out = np.zeros(2, np.int32)
    assert epc.probeClass0Calibration(1e-7, p.size, ptr(p), ptr(t), int_ptr(out)) == result
    assert out.tolist() == [first, start]
    if table is not None:
        assert t.tolist() == table


@pytest.mark.parametrize("frequency,value", [(2.2e6, 0), (3.0e6, 1), (2.7e6, -1), (1.5e6, -1), (3.3e6, 1)])
def test_class0_subcarrier_bit(epc, frequency, value):
    ts = 2.5e-8
    k = np.arange(400)
    trace = np.sin(2 * np.pi * frequency * k * ts + 0.3)
    out = I32(-9)
    assert epc.probeClass0SubcarrierBit(ts, k.size, ptr(trace), ctypes.byref(out)) == 0
    assert out.value == value


def test_class0_subcarrier_trace_without_crossings_fails(epc):
    trace = np.ones(100)
    out = I32(-9)
    assert epc.probeClass0SubcarrierBit(2.5e-8, 100, ptr(trace), ctypes.byref(out)) == -1


def class1_reader(epc, periods, start=0):
    p = np.array(periods, float)
    t = np.cumsum(p)
    out = np.zeros(p.size + 1, np.int32)
    result = epc.probeDecodeClass1Reader(1e-6, p.size, ptr(p), ptr(t), start, 2.0, int_ptr(out))
    return result, out[1:1 + out[0]].tolist()


def test_class1_reader_pulses_against_the_mean(epc):
    # Twenty pulses of mean 1.0 (stride 2 from the data start), then 1.6 and
    # 1.4 times the mean.
    p = [5.0] + [1.0, 5.0] * 20 + [1.6, 5.0, 1.4, 5.0]
    assert class1_reader(epc, p) == (0, [0] * 20 + [1, 0])
    # A spread above 1.5 among the twenty: nothing decodable.
    spread = list(p)
    spread[3] = 2.0
    result, values = class1_reader(epc, spread)
    assert result == 0 and values == [-1] * 22
    # Fewer than 40 crossings after the data start.
    assert class1_reader(epc, p[:39])[0] == -1


@pytest.mark.parametrize("rate,result", [(400e3, 0), (600e3, -1)])
def test_bit_rate_limit(epc, rate, result):
    assert epc.fspSetStandardLink(b"C1G1", b"Interrogator") == 0
    ts = 1e-8
    half = 1 / rate / ts / 2
    p = np.full(41, half)
    length = D()
    assert epc.probeEpcBitRate(ts, p.size, ptr(p), 0, ctypes.byref(length)) == result
    if result == 0:
        assert length.value == pytest.approx(2 * half)
