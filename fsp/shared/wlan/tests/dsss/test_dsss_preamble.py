"""The 802.11b tables, the long and short preamble searches and the PLCP
header, on packets from the NumPy generator (testdata/gen/wlan_dsss.py)
with known start, carrier and noise."""

import binascii

import numpy as np
import pytest

from dsss_probe_lib import Receiver, ip, load

import wlan_dsss as g

LIB = load()


def record(chips, spc, start, n, freq=0.0, phase=0.0, noise=0.0, seed=0):
    x = g.shape(chips, spc, start, n)
    return g.channel(x, spc, freq, phase, noise, np.random.default_rng(seed))


def random_bits(n, seed):
    return list(np.random.default_rng(seed).integers(0, 2, n))


def state_value(z):
    """The delay elements z1..z7 as the receiver's 7-bit state (z1 in bit 6)."""
    return sum(b << (6 - i) for i, b in enumerate(z))


def test_tables_equal_the_standard_sequences():
    barker, lp, sp, states, cover = (np.zeros(n, np.int32) for n in (11, 144, 72, 2, 256))
    LIB.WlanDsssProbeTables(ip(barker), ip(lp), ip(sp), ip(states), ip(cover))
    assert list(barker) == list(g.BARKER)
    s = g.Scrambler(g.LONG_SEED)
    assert list(lp) == s.scramble([1] * 128 + g.lsb_first(g.LONG_SFD, 16))
    assert states[0] == state_value(s.z)
    s = g.Scrambler(g.SHORT_SEED)
    assert list(sp) == s.scramble([0] * 56 + g.lsb_first(g.SHORT_SFD, 16))
    assert states[1] == state_value(s.z)
    assert list(cover) == g.pbcc_cover()


@pytest.mark.parametrize("signal,service,length", [(0x0A, 0, 100), (0x6E, 0x84, 1500), (0x37, 0x08, 4095)])
def test_generator_crc_equals_ccitt_crc(signal, service, length):
    """The header CRC against binascii's CCITT CRC (MSB-first bytes of the bits in sent order)."""
    h = g.header_bits(signal, service, length)
    octets = bytes(int("".join(map(str, h[k:k + 8])), 2) for k in range(0, 32, 8))
    crc = binascii.crc_hqx(octets, 0xFFFF) ^ 0xFFFF
    assert h[32:] == [(crc >> (15 - i)) & 1 for i in range(16)]


def sent_fields(p):
    bits = p["header_bits"]
    value = lambda a, n: sum(b << i for i, b in enumerate(bits[a:a + n]))
    return value(0, 8), value(8, 8), value(16, 16), value(32, 16)


@pytest.mark.parametrize("short,rate,spc,delay,freq", [
    (False, 1, 4.0, 300.25, 0.0),
    (False, 2, 4.0, 251.6, 30e3),
    (True, 2, 4.0, 277.0, -20e3),
    (True, 11, 40e6 / 11e6, 290.3, 10e3),
])
def test_preamble_and_header_segments_of_a_packet(short, rate, spc, delay, freq):
    p = g.packet(rate, random_bits(800, 3), short=short, phase0=0.3)
    n = int(delay + len(p["chips"]) * spc) + 400
    rx = Receiver(LIB, record(p["chips"], spc, delay, n, freq, phase=1.1), spc)
    assert rx.search(0, n, long=not short) == 1
    assert rx.search(0, n, long=short) == 0
    segs = rx.segments()
    assert [(s.type, s.n) for s in segs] == ([(2, 72), (6, 24)] if short else [(1, 144), (5, 48)])
    assert abs(segs[0].start - delay) < 0.05 * spc
    assert abs(segs[1].start - (delay + p["header"] * spc)) < 0.05 * spc
    assert rx.header(1) == sent_fields(p)
    # The phase slope is the carrier frequency per chip.
    assert segs[0].slope == pytest.approx(2 * np.pi * freq / 11e6, abs=2e-4)


def test_noisy_packet_header_still_decoded():
    spc = 4.0
    p = g.packet(1, random_bits(400, 5))
    n = int(300 + len(p["chips"]) * spc) + 400
    rx = Receiver(LIB, record(p["chips"], spc, 300.0, n, noise=0.5, seed=4), spc)
    assert rx.search(0, n) == 1
    assert rx.header(1) == sent_fields(p)


@pytest.mark.parametrize("flipped,found", [(1, 1), (28, 1), (29, 0)])
def test_match_threshold(flipped, found):
    """143 comparable pattern bits: more than 114 matching are accepted."""
    spc = 4.0
    flips = set(range(2, 2 + 4 * flipped, 4))
    p = g.packet(1, random_bits(200, 7), flips=flips)
    n = int(200 + len(p["chips"]) * spc) + 200
    rx = Receiver(LIB, record(p["chips"], spc, 200.0, n), spc)
    assert rx.search(0, n) == found


@pytest.mark.parametrize("short", [False, True])
def test_spans_below_the_minimum_are_not_searched(short):
    spc = 4.0
    p = g.packet(2, random_bits(40, 8), short=short)
    S, H = (72, 24) if short else (144, 48)
    minimum = 1 + int(11 * spc * (S + H))
    x = record(p["chips"], spc, 100.0, minimum + 400)
    for length, found in ((minimum - 1, 0), (minimum + 200, 1)):
        rx = Receiver(LIB, x, spc)
        assert rx.search(100 - 2, 100 - 2 + length, long=not short) == found


def test_two_packets_give_two_preambles_at_their_times():
    spc = 4.0
    a = g.packet(1, random_bits(80, 9))
    b = g.packet(2, random_bits(80, 10), short=True)
    ta, tb = 200.0, 200.0 + len(a["chips"]) * spc + 500
    n = int(tb + len(b["chips"]) * spc) + 300
    x = record(a["chips"], spc, ta, n) + record(b["chips"], spc, tb, n)
    rx = Receiver(LIB, x, spc)
    assert rx.search(0, n, long=True) == 1
    assert rx.search(0, n, long=False) == 1
    segs = rx.segments()
    starts = {s.type: s.start for s in segs}
    assert abs(starts[1] - ta) < 0.05 * spc and abs(starts[2] - tb) < 0.05 * spc



def test_two_long_preambles_in_one_span():
    """The second candidate is judged after the first packet's segments were made."""
    spc = 4.0
    a = g.packet(1, random_bits(80, 20))
    b = g.packet(2, random_bits(160, 21))
    ta = 200.0
    tb = ta + len(a["chips"]) * spc + 300.0
    n = int(tb + len(b["chips"]) * spc) + 300
    x = record(a["chips"], spc, ta, n, phase=0.2) + record(b["chips"], spc, tb, n, phase=2.0)
    rx = Receiver(LIB, x, spc)
    assert rx.search(0, n) == 2
    segs = rx.segments()
    assert [s.type for s in segs] == [1, 5, 1, 5]
    assert abs(segs[0].start - ta) < 0.05 * spc and abs(segs[2].start - tb) < 0.05 * spc
    assert rx.header(1) == sent_fields(a) and rx.header(3) == sent_fields(b)
