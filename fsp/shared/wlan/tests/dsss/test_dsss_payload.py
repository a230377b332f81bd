"""DSSS and CCK payloads through the block search (preamble, header, payload
segments) on packets from the NumPy generator: segment cut, code bytes
against the sent bits, ideal chips against the measured ones (EVM), and the
payload rules at the header's end."""

import numpy as np
import pytest

from dsss_probe_lib import Receiver, load

import wlan_dsss as g

LIB = load()
SPC = 4.0
DELAY = 300.0


def bits(n, seed):
    return list(np.random.default_rng(seed).integers(0, 2, n))


def packet_record(p, spc=SPC, delay=DELAY, tail=20, freq=0.0, phase=0.7, noise=0.0, seed=0):
    n = int(delay + len(p["chips"]) * spc) + tail
    x = g.shape(p["chips"], spc, delay, n)
    return g.channel(x, spc, freq, phase, noise, np.random.default_rng(seed)), n


def payload_segments(rx):
    segs = rx.segments()
    return [(k, s) for k, s in enumerate(segs) if s.type >= 8]


def evm(rx, items):
    err = ref = 0.0
    for k, s in items:
        _, _, chips, ideal, _ = rx.arrays(k, s)
        err += np.sum(np.abs(chips - ideal) ** 2)
        ref += np.sum(np.abs(ideal) ** 2)
    return np.sqrt(err / ref)


@pytest.mark.parametrize("short,rate,nbits,sizes", [
    (False, 1, 100, [8] * 11 + [12]),
    (False, 2, 200, [8] * 11 + [12]),
    (True, 2, 2 * 40, [8] * 5),
    (False, 1, 15, [15]),
])
def test_dsss_payload_segments_and_code_bytes(short, rate, nbits, sizes):
    p = g.packet(rate, bits(nbits, 11), short=short)
    x, n = packet_record(p, freq=15e3)
    rx = Receiver(LIB, x, SPC)
    assert rx.block(0, n) >= 0
    items = payload_segments(rx)
    assert [s.n for _, s in items] == sizes
    assert all(s.type == (8 if rate == 1 else 9) for _, s in items)
    codes = np.concatenate([rx.arrays(k, s)[4] for k, s in items])
    sent = np.array(p["payload_scrambled"])
    if rate == 2:
        sent = 2 * sent[0::2] + sent[1::2]
    assert list(codes) == list(sent)
    # Segments follow each other chip for chip.
    assert items[0][1].start == pytest.approx(DELAY + p["payload"] * SPC, abs=0.05 * SPC)
    assert evm(rx, items) < 1e-3


@pytest.mark.parametrize("rate,octets", [(11, 30), (5.5, 20)])
def test_cck_payload_code_bytes_and_ideal_chips(rate, octets):
    p = g.packet(rate, bits(8 * octets, 12), phase0=0.2)
    x, n = packet_record(p, freq=-12e3)
    rx = Receiver(LIB, x, SPC)
    assert rx.block(0, n) >= 0
    items = payload_segments(rx)
    symbols = octets if rate == 11 else 2 * octets
    assert sum(s.n // 4 for _, s in items) == symbols
    assert all(s.type == (11 if rate == 11 else 10) for _, s in items)
    codes = np.concatenate([rx.arrays(k, s)[4] for k, s in items]).reshape(-1, 4)
    sent = np.array(p["payload_scrambled"])
    if rate == 11:
        d = sent.reshape(-1, 8)
        expected = np.stack([2 * d[:, 0] + d[:, 1], 2 * d[:, 2] + d[:, 3], 2 * d[:, 4] + d[:, 5],
                             2 * d[:, 6] + d[:, 7]], axis=1)
    else:
        expected = sent.reshape(-1, 4)
    assert codes.tolist() == expected.tolist()
    assert evm(rx, items) < 1e-3


@pytest.mark.parametrize("rate,short", [(1, False), (11, False), (2, True)])
def test_noisy_evm_follows_the_snr(rate, short):
    """Noise of RMS sigma on unit chips, sampled at the chip instants: EVM sigma."""
    sigma = 0.08
    p = g.packet(rate, bits(8 * 120, 13), short=short)
    x, n = packet_record(p, noise=sigma, seed=5)
    rx = Receiver(LIB, x, SPC)
    assert rx.block(0, n) >= 0
    items = payload_segments(rx)
    assert items
    assert evm(rx, items) == pytest.approx(sigma, rel=0.1)


def test_dsss_without_auto_detect_cuts_by_the_signal():
    """Default type 1 Mbit/s, no header interpretation: from the Barker peak
    after the header, segments of 8 until fewer than 16 symbols remain."""
    p = g.packet(1, bits(100, 14))
    x, n = packet_record(p, tail=10)
    rx = Receiver(LIB, x, SPC, auto_detect=0, default_type=8)
    assert rx.block(0, n) >= 0
    items = payload_segments(rx)
    assert [s.n for _, s in items] == [8] * 11 + [12]
    assert items[0][1].start == pytest.approx(DELAY + p["payload"] * SPC, abs=0.05 * SPC)


def header_only(rate=11, octets=20, seed=15):
    p = g.packet(rate, bits(8 * octets, seed))
    x, n = packet_record(p)
    rx = Receiver(LIB, x, SPC)
    assert rx.search(0, n) == 1
    return p, rx, n


@pytest.mark.parametrize("offset_chips,made", [(0, True), (0.7, True), (1.5, False), (-1.5, False)])
def test_cck_payload_only_directly_after_its_header(offset_chips, made):
    p, rx, n = header_only()
    header = rx.segments()[1]
    start = int(round(header.start + header.length + offset_chips * SPC))
    result, _ = rx.payload(start, n, 11, remaining=20, header=1)
    assert result == n
    assert (len(payload_segments(rx)) > 0) == made
    assert LIB.WlanDsssProbeCounter() == -1


def test_pbcc33_starts_ten_chips_after_its_header():
    p, rx, n = header_only(octets=60)
    header = rx.segments()[1]
    end_of_header = header.start + header.length
    rx.payload(int(end_of_header), n, 15, remaining=80, header=1)
    items = payload_segments(rx)
    assert items[0][1].type == 15
    assert items[0][1].time_base == pytest.approx(2 * SPC / 3)
    assert abs(items[0][1].start - (int(end_of_header) + 10 * SPC)) <= 7 / 16 * (2 * SPC / 3)


def test_last_block_leaves_the_rest_to_the_next():
    p = g.packet(1, bits(100, 16))
    x, n = packet_record(p)
    rx = Receiver(LIB, x, SPC)
    assert rx.search(0, n) == 1
    header = rx.segments()[1]
    start = int(header.start + header.length)
    result, remaining = rx.payload(start, n, 8, remaining=100, last=True, header=1)
    items = payload_segments(rx)
    # Segments of 8 while 16 or more remain; the rest waits for the next block.
    assert [s.n for _, s in items] == [8] * 11
    assert remaining == 12
    assert result == int(items[-1][1].start + items[-1][1].length)


@pytest.mark.parametrize("gap_chips,continued", [(0, True), (0.5, True), (None, False)])
def test_phase_continuity_only_for_adjacent_segments(gap_chips, continued):
    """Two 1 Mbit/s segments whose first symbols were sent with opposite
    signs: directly after the first (or half a chip later), the second keeps
    the first one's phase line; symbols later, its phase follows its own
    first chip."""
    p = g.packet(1, bits(200, 17))
    x, n = packet_record(p, phase=0.4)
    chips, base = p["chips"], p["payload"]
    sign = np.sign(chips[base::11][:60].real * g.BARKER[0])
    j0 = next(j for j in range(40) if sign[j + 8] != sign[j])
    later = next(j for j in range(j0 + 12, 60) if sign[j] != sign[j0])
    rx = Receiver(LIB, x, SPC)
    a = rx.make(DELAY + (base + 11 * j0) * SPC, 8, 8)
    first = rx.segments()[a]
    if continued:
        second_start, j1 = first.start + first.length + gap_chips * SPC, j0 + 8
    else:
        second_start, j1 = DELAY + (base + 11 * later) * SPC, later
    b = rx.make(second_start, 8, 8)
    s1, s2 = rx.segments()[a], rx.segments()[b]
    wrap = lambda v: (v + np.pi) % (2 * np.pi) - np.pi
    own = 0.4 + np.angle(chips[base + 11 * j1] * g.BARKER[0]) - np.pi / 4
    extrapolated = s1.phase + (s2.start - s1.start) * s1.slope / s1.time_base
    assert abs(wrap(own - extrapolated)) == pytest.approx(np.pi, abs=0.05)
    expected = extrapolated if continued else own
    assert abs(wrap(s2.phase - expected)) < 0.05


def test_cck_without_symbol_count_keeps_the_odd_symbols_turned():
    """A CCK segment made with no symbol count (-1): the odd symbols' common
    phase keeps the half turn the transmitter added, so their first dibit is
    the sent one XOR 3; the even ones are the sent ones."""
    p = g.packet(11, bits(8 * 12, 22))
    x, n = packet_record(p)
    rx = Receiver(LIB, x, SPC)
    assert LIB.WlanDsssProbeCounter() == -1
    k = rx.make(DELAY + p["payload"] * SPC, 11, 12)
    s = rx.segments()[k]
    codes = rx.arrays(k, s)[4].reshape(-1, 4)
    d = np.array(p["payload_scrambled"]).reshape(-1, 8)
    sent = 2 * d[:, 0] + d[:, 1]
    turned = np.where(np.arange(12) % 2 == 1, sent ^ 3, sent)
    # Symbol 0 is taken against the reference I/Q, not the header: skipped.
    assert codes[1:, 0].tolist() == turned[1:].tolist()
    assert codes[:, 1].tolist() == (2 * d[:, 2] + d[:, 3]).tolist()
    assert LIB.WlanDsssProbeCounter() == -1
