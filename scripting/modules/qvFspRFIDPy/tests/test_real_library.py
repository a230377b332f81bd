"""qvFspRFIDPy over the staged qvfspRFID, one script road per standard on
records the generator encodes from the standards (testdata/gen/
rfid_signals.py): settings, fspRFIDAnalyze, bursts, envelopes, symbols,
burst samples and decoded bits, with every array sized from its length
getter; the bits, depth and carrier offset against the generator's truth."""

import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll"))
sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "testdata", "gen"))
import qvFspRFIDPy as m  # noqa: E402
from rfid_signals import (PieFrame, fm0_levels, gen2_tag_reply_levels, iso18092_frame_bits, keyed_record,  # noqa: E402
                          manchester_levels)
from rfid_subcarrier_signals import ETU, SUBCARRIER, iso14443a_ook_tag, iso14443b_bpsk_tag  # noqa: E402
from rfid_epc_signals import class0_frame, class1_reader_frame, class1_tag_reply  # noqa: E402
from rfid_iso18000_b_signals import reader_frame_levels  # noqa: E402

PAYLOAD = [int(b) for b in np.random.default_rng(144).integers(0, 2, 40)]


def settings(standard, link, modulation, fmt, fs, symbol_rate=None, tari=None):
    assert m.fspSetStandardLink(standard, link) == 0
    assert m.fspSetModulationType(modulation) == 0
    assert m.fspSetDecodingFormat(fmt) == 0
    assert m.fspSetSamplingInterval(1 / fs) == 0
    if symbol_rate is not None:
        assert m.fspSetSymbolRate(symbol_rate) == 0
    if tari is not None:
        assert m.fspSetTariTime(tari) == 0
    assert m.fspSetEnvelopeRiseFallThresh(10.0, 50.0, 90.0) == 0


def analyze(i, q):
    assert m.fspSetAnalysisWindow(0, i.size) == 0
    # A new record: no continuation of the last analysis.
    assert m.fspSetCancelButton() == 0
    # The leading count is the module's: the length of I is analysed.
    assert m.fspRFIDAnalyze(0, i, q) == 0
    status, bursts = m.fspGetBurstNum()
    assert status == 0 and bursts >= 1
    status, envelopes = m.fspGetEnvelopeNum(0)
    assert status == 0 and envelopes >= 1
    status, start, length = m.fspGetEnvelopeWindow(0, 0)
    assert status == 0 and 0 <= start and length > 0


def decoded_bits():
    n = m.fspGetDecodedBitLength(0)
    assert n > 0
    bits = np.zeros(n, np.int32)
    assert m.fspGetDecodedBitTable(0, bits) == n
    return bits.tolist()


def measured_iq(length_getter, getter):
    """The measured I/Q of burst 0 from an array getter, the arrays sized from
    its length getter."""
    n = length_getter(0)
    assert n > 0
    arrays = [np.zeros(n) for _ in range(4)]
    assert getter(0, *arrays) == n
    return arrays[0] + 1j * arrays[1]


def index_of(bits, payload):
    k = len(payload)
    hits = [j for j in range(len(bits) - k + 1) if bits[j:j + k] == payload]
    assert hits, "payload not among the decoded bits"
    return hits[0]


@pytest.mark.parametrize("off_level", [0.4, 0.3, 0.25, 0.2])
def test_manual_fm0_road(off_level):
    fs, sps, offset_hz = 1e6, 10, 1500.0
    # FM0 from a carrier-on lead: the first symbol starts low.
    i, q = keyed_record(fm0_levels(PAYLOAD, level=0), sps, off_level, fs, offset_hz)
    settings("Manual", "None", "DSB-ASK", "FM0", fs, symbol_rate=fs / sps)
    analyze(i, q)
    bits = decoded_bits()
    index_of(bits, PAYLOAD)
    status, depth, mod_index = m.fspGetModulationDepth(0)
    assert status == 0
    assert depth == pytest.approx(100 * (1 - off_level), abs=0.5)
    assert mod_index == pytest.approx(100 * (1 - off_level) / (1 + off_level), abs=0.5)
    status, hz = m.fspGetFrequencyError(0)
    assert status == 0 and hz == pytest.approx(offset_hz, rel=0.01)
    # The symbols and the burst samples: the carrier's two levels, corrected
    # for the offset.
    s = np.abs(measured_iq(m.fspGetDataLength, m.fspGetSymbolIQ))
    assert np.all(np.minimum(np.abs(s - 1.0), np.abs(s - off_level)) < 0.05)
    b = np.abs(measured_iq(m.fspGetBurstDataIQLength, m.fspGetBurstDataIQ))
    assert np.median(b[b > (1 + off_level) / 2]) == pytest.approx(1.0, abs=0.02)


@pytest.mark.parametrize("trcal,mark", [(1.6, -2), (None, -3)])
def test_iso18000_6c_interrogator_road(trcal, mark):
    fs, tari = 4e6, 12.5e-6
    # A data-0 opens the payload: a data-1 right after RTcal passes the
    # calibration check as a TRcal.
    payload = [0] + PAYLOAD
    frame = PieFrame(tari, payload, pw_factor=0.5, trcal_factor=trcal, lead=300e-6, tail=300e-6)
    env = frame.envelope(fs, depth=0.9, edge=0.4e-6, shape="cosine")
    settings("18000-6-C", "Interrogator", "DSB-ASK", "PIE(TypeC)", fs, tari=tari)
    analyze(env * np.cos(0.2), env * np.sin(0.2))
    status, start, length = m.fspGetPreambleWindow(0)
    assert status == 0 and start == 0 and length >= 1
    bits = decoded_bits()
    assert bits[:length] == [mark] * length
    assert bits[length:length + len(payload)] == payload
    status, depth, _ = m.fspGetModulationDepth(0)
    assert status == 0 and depth == pytest.approx(90.0, abs=0.5)
    # The burst window opens half a symbol (a quarter tari) before the
    # delimiter's falling edge; the offset is the fraction in seconds.
    status, offset, start, _ = m.fspGetBurstWindow(0)
    assert status == 0
    assert start + offset * fs == pytest.approx(frame.transitions[0] * fs - tari / 4 * fs, abs=1.0)


def test_iso18092_road():
    fs, sps = 1e6, 10
    bits = iso18092_frame_bits(PAYLOAD)
    i, q = keyed_record(manchester_levels(bits), sps, 0.3, fs)
    settings("18092(424k)", "Interrogator", "DSB-ASK", "Manchester", fs, symbol_rate=fs / sps)
    analyze(i, q)
    assert m.fspGetPreambleWindow(0) == (0, 0, 48)
    assert decoded_bits()[:len(bits)] == bits
    status, depth, _ = m.fspGetModulationDepth(0)
    assert status == 0 and depth == pytest.approx(70.0, abs=0.5)


@pytest.mark.parametrize("fmt,m_", [("FM0", 1), ("Miller(M_2)", 2), ("Miller(M_4)", 4)])
def test_iso18000_6c_tag_road(fmt, m_):
    fs, sps = 1e6, 10
    levels, before = gen2_tag_reply_levels(PAYLOAD, m_)
    i, q = keyed_record(levels, sps, 0.4, fs)
    settings("18000-6-C", "Tag", "DSB-ASK", fmt, fs, symbol_rate=fs / sps)
    analyze(i, q)
    # The frame starts at the pilot tone; the window counts its bits and the
    # preamble's.
    assert m.fspGetPreambleWindow(0) == (0, 0, before)
    bits = decoded_bits()
    assert bits[before:before + len(PAYLOAD)] == PAYLOAD
    status, depth, _ = m.fspGetModulationDepth(0)
    assert status == 0 and depth == pytest.approx(60.0, abs=0.5)


def test_iso14443b_tag_road():
    """BPSK sub-carrier reply: the frame from TR1 (its first ETU may lie in
    the sub-carrier filter's settling), the sub-carrier symbols on the real
    axis with the signs of the decisions and the amplitude of the load's
    fundamental, the sub-carrier burst, the carrier offset."""
    fs, offset_hz = 13.56e6, 2000.0
    i, q, truth = iso14443b_bpsk_tag(PAYLOAD, fs, offset_hz=offset_hz, noise=0.002)
    settings("14443-2-B", "Tag", "SubcarrierBPSK", "NRZ-L(8periods)", fs, symbol_rate=1 / ETU)
    assert m.fspSetAutoSymbolRate("On") == 0
    assert m.fspSetMeasurementFilter("gauss", 1.0) == 0
    assert m.fspSetReferenceFilter("gauss", 1.0) == 0
    analyze(i, q)
    bits = decoded_bits()
    phases = truth["phases"]
    lost = 1 if bits[:len(phases) - 1] == phases[1:] else 0
    assert bits[:len(phases) - 1 - lost] == phases[lost:len(phases) - 1]
    assert m.fspGetPreambleWindow(0) == (0, 0, truth["preamble"] - lost)
    symbols = measured_iq(m.fspGetSubCarrierDataLength, m.fspGetSubCarrierSymbolIQ)
    assert symbols.size >= len(bits)
    decided = np.where(np.array(bits) == 1, 1.0, -1.0)
    assert np.all(np.sign(symbols[:len(bits)].real) == decided)
    assert np.median(np.abs(symbols)) == pytest.approx(truth["amplitude"], rel=0.05)
    burst = measured_iq(m.fspGetSubCarrierBurstDataIQLength, m.fspGetSubCarrierBurstDataIQ)
    status, _, start, length = m.fspGetBurstWindow(0)
    assert status == 0 and burst.size == length
    status, hz = m.fspGetFrequencyError(0)
    assert status == 0 and hz == pytest.approx(offset_hz, rel=0.01)
    status, sub = m.fspGetFrequencyOffset(0)
    assert status == 0 and sub == pytest.approx(SUBCARRIER, rel=1e-4)


def test_iso14443a_tag_road():
    fs = 10e6
    i, q, _ = iso14443a_ook_tag(PAYLOAD, fs, noise=0.002)
    settings("14443-2-A", "Tag", "SubcarrierOOK", "Manchester", fs, symbol_rate=2 / ETU)
    assert m.fspSetMeasurementFilter("root nyquist", 0.5) == 0
    analyze(i, q)
    assert decoded_bits()[:1 + len(PAYLOAD)] == [1] + PAYLOAD
    assert m.fspGetPreambleWindow(0) == (0, 0, 1)


def test_iso18000_6b_interrogator_road():
    fs, sps = 1e6, 10
    levels, truth = reader_frame_levels(PAYLOAD)
    i, q = keyed_record(levels, sps, 0.89, fs, offset_hz=1200.0)
    settings("18000-6-B", "Interrogator", "DSB-ASK", "Manchester", fs, symbol_rate=fs / sps)
    analyze(i, q)
    assert m.fspGetPreambleWindow(0) == (0, 0, 9)
    frame = truth["preamble"] + truth["delimiter"] + truth["bits"]
    assert decoded_bits()[:len(frame)] == frame
    status, hz = m.fspGetFrequencyError(0)
    assert status == 0 and hz == pytest.approx(1200.0, rel=0.01)


@pytest.mark.parametrize("link", ["Interrogator", "Tag"])
def test_epc_class1_road(link):
    fs, offset_hz = 4e6, 2000.0
    if link == "Tag":
        i, q, truth = class1_tag_reply(PAYLOAD, fs, offset_hz=offset_hz, noise=0.001)
        settings("C1G1", link, "DSB-ASK", "Bit Cell", fs, symbol_rate=1 / truth["bit"])
    else:
        i, q, truth = class1_reader_frame(PAYLOAD, fs, offset_hz=offset_hz, noise=0.001)
        settings("C1G1", link, "DSB-ASK", "PWM", fs, symbol_rate=1 / truth["cell"])
    analyze(i, q)
    status, start, length = m.fspGetPreambleWindow(0)
    assert status == 0 and start == 0
    bits = decoded_bits()
    sent = truth["sent"]
    if link == "Tag":
        assert length == 8 and bits[:len(sent)] == sent
    else:
        assert bits == [-2] * length + sent
    status, hz = m.fspGetFrequencyError(0)
    assert status == 0 and hz == pytest.approx(offset_hz, rel=0.01)


@pytest.mark.parametrize("link", ["Interrogator", "Tag"])
def test_epc_class0_road(link):
    """The interrogator's symbols, or the tag's bits (the last symbol's
    carrier is not closed by a crossing); the carrier offset."""
    fs, offset_hz = 20e6, 2500.0
    if link == "Tag":
        reply = PAYLOAD[:16]
        i, q, truth = class0_frame([0] * len(reply), fs, reply=reply, noise=0.002, offset_hz=offset_hz)
        expected = reply[:-1]
    else:
        i, q, truth = class0_frame([0, 1, None, 1, 0, 0, 1, 1, 0, 1, None, 0], fs, noise=0.002,
                                   offset_hz=offset_hz)
        expected = truth["symbols"]
    settings("C0G1", link, "DSB-ASK", "Bit Cell", fs, symbol_rate=1 / 8e-6)
    analyze(i, q)
    status, start, length = m.fspGetPreambleWindow(0)
    assert status == 0 and start == 0 and length >= 1
    assert decoded_bits() == [-2] * length + expected
    status, hz = m.fspGetFrequencyError(0)
    assert status == 0 and hz == pytest.approx(offset_hz, rel=0.01)
