"""ISO 18000-6 type B and 18000-4 mode 1 frames through the staged
qvfspRFID's analysis: interrogator frames decode from their preamble (nine
Manchester zeros, then the start delimiter as the Manchester decoder reads
it, then the data), and a tag reply's preamble window is found where the
generator put it and its FM0 payload decodes from its first bit."""

import numpy as np
import pytest

from rfid_iso18000_b_signals import reader_frame_levels, tag_reply_levels
from rfid_records import analyze_record
from rfid_signals import keyed_record

PAYLOAD = [int(b) for b in np.random.default_rng(180006).integers(0, 2, 40)]


def analyze(lib, standard, link, fmt, i, q, fs, sps):
    assert lib.fspSetStandardLink(standard, link) == 0
    assert lib.fspSetModulationType(b"DSB-ASK") == 0
    assert lib.fspSetDecodingFormat(fmt) == 0
    assert lib.fspSetSymbolRate(fs / sps) == 0
    assert lib.fspSetSamplingInterval(1 / fs) == 0
    assert lib.fspSetEnvelopeRiseFallThresh(10.0, 50.0, 90.0) == 0
    count, bits, window = analyze_record(lib, i, q)
    assert count == 1
    return bits, window


# (standard, off level: 1 - modulation depth, fs, samples per half bit, carrier offset Hz)
READER_CASES = [
    (b"18000-6-B", 0.89, 1e6, 10, 0.0),
    (b"18000-6-B", 0.01, 2e6, 25, 1500.0),
    (b"18000-4-1", 0.1, 1e6, 12, -800.0),
]


@pytest.mark.parametrize("standard,off_level,fs,sps,offset", READER_CASES)
def test_interrogator_frame_from_its_preamble(rfid, standard, off_level, fs, sps, offset):
    levels, truth = reader_frame_levels(PAYLOAD)
    i, q = keyed_record(levels, sps, off_level, fs, offset_hz=offset)
    bits, window = analyze(rfid, standard, b"Interrogator", b"Manchester", i, q, fs, sps)
    frame = truth["preamble"] + truth["delimiter"] + truth["bits"]
    assert window == (0, len(truth["preamble"]))
    assert bits[:len(frame)] == frame


@pytest.mark.parametrize("standard", [b"18000-6-B", b"18000-4-1"])
@pytest.mark.parametrize("off_level", [0.5, 0.2])
def test_tag_reply_preamble_window(rfid, standard, off_level):
    levels, preamble_bits = tag_reply_levels(PAYLOAD)
    fs, sps = 1e6, 10
    i, q = keyed_record(levels, sps, off_level, fs)
    _, window = analyze(rfid, standard, b"Tag", b"FM0", i, q, fs, sps)
    assert window == (0, preamble_bits)


# Payloads opening with a data-1 (the FM0 symbol whose level is checked
# against the previous data-1) and with a data-0.
REPLY_PAYLOADS = [PAYLOAD, [1 - b for b in PAYLOAD], [1, 1] + PAYLOAD[:30], [0, 1] + PAYLOAD[:30]]


@pytest.mark.parametrize("standard", [b"18000-6-B", b"18000-4-1"])
@pytest.mark.parametrize("payload", REPLY_PAYLOADS)
def test_tag_reply_payload_from_its_first_bit(rfid, standard, payload):
    levels, preamble_bits = tag_reply_levels(payload)
    fs, sps = 1e6, 10
    i, q = keyed_record(levels, sps, 0.3, fs)
    bits, window = analyze(rfid, standard, b"Tag", b"FM0", i, q, fs, sps)
    assert window == (0, preamble_bits)
    assert bits[preamble_bits:preamble_bits + len(payload)] == payload
