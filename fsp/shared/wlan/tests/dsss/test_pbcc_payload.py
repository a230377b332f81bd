"""PBCC payloads demodulated from the signal alone (auto detect off, the
default type): the burst found by its power, segments of 80 symbols at the
symbol rate (16.5 MHz at 33 Mbit/s), and ideal symbols on the nearest
constellation point."""

import numpy as np
import pytest

from dsss_probe_lib import Receiver, load

import wlan_dsss as g

LIB = load()
SPC = 4.0


def psk_burst(order, count, seed):
    """count symbols of BPSK, QPSK or 8PSK with random labels."""
    k = np.random.default_rng(seed).integers(0, order, count)
    offset = np.pi / 4 if order in (2, 4) else 0.0
    return np.exp(1j * (offset + 2 * np.pi * k / order))


# 33 Mbit/s at 88 MHz (16/3 samples per symbol); the tolerance of its ideal
# symbols is the error of the receiver's linear interpolation of a signal
# whose band reaches 8.25 MHz.
@pytest.mark.parametrize("type_,order,spc,tolerance", [(12, 2, SPC, 2e-3), (13, 4, SPC, 2e-3), (14, 8, SPC, 2e-3),
                                                       (15, 8, 8.0, 2e-2)])
def test_pbcc_without_header_finds_the_burst(type_, order, spc, tolerance):
    symbol_spc = spc if type_ < 15 else 2 * spc / 3
    count, t0 = 400, 300.0
    symbols = psk_burst(order, count, type_)
    n = int(t0 + count * symbol_spc) + 300
    x = g.channel(g.shape(symbols, symbol_spc, t0, n), spc, freq=8e3, phase=0.9)
    rx = Receiver(LIB, x, spc, auto_detect=0, default_type=type_)
    assert rx.block(0, n) >= 0
    segs = [(k, s) for k, s in enumerate(rx.segments()) if s.type == type_]
    assert segs
    assert all(s.time_base == pytest.approx(symbol_spc) for _, s in segs)
    first, last = segs[0][1], segs[-1][1]
    # The burst's first symbol (within a symbol) and its length (within two symbols).
    assert abs(first.start - t0) <= symbol_spc
    assert abs(sum(s.n for _, s in segs) - count) <= 2
    assert all(s.n >= 80 for _, s in segs[:-1])
    # Ideal symbols are the nearest constellation points of the measured ones.
    for k, s in segs[:-1]:
        measured, ideal, _, _, _ = rx.arrays(k, s)
        assert np.sqrt(np.mean(np.abs(measured - ideal) ** 2)) / s.ref_amp < tolerance
        angles = np.angle(ideal)
        assert np.allclose(np.abs(ideal), s.ref_amp, rtol=1e-9)
        step = np.pi / 4 if order == 8 else np.pi / 2
        phase_grid = angles - (0 if order == 8 else np.pi / 4)
        assert np.allclose(np.round(phase_grid / step) * step, phase_grid, atol=1e-9)


def pbcc_record(p, rate, delay=300.0, tail=40, freq=12e3, phase=0.7):
    """The packet's preamble and header at one chip a sample group, the
    payload points after them: right after the header at the chip rate, or
    10 chips later at 16.5 MHz for 33 Mbit/s."""
    symbol_spc = 2 * SPC / 3 if rate == 33 else SPC
    first = delay + (p["payload"] + (10 if rate == 33 else 0)) * SPC
    n = int(first + len(p["points"]) * symbol_spc) + tail
    x = g.shape(p["chips"], SPC, delay, n) + g.shape(p["points"], symbol_spc, first, n)
    return g.channel(x, SPC, freq, phase), n


@pytest.mark.parametrize("rate,type_", [(5.5, 12), (11, 13), (22, 14), (33, 15)])
def test_pbcc_after_its_header_gives_the_sent_code_values_through_the_cover(rate, type_):
    # 320 symbols: the cover's 256 bits wrap once inside the payload.
    codes = np.random.default_rng(type_).integers(0, g.PBCC_ORDER[rate], 320)
    if rate == 33:
        # Ten chips after its header the payload keeps its own phase, which
        # its first point sets: it is sent at the mapping angle 0 (cover bit 0).
        codes[0] = g.PBCC_8PSK_CODES[0][0]
    p = g.pbcc_packet(rate, 320, codes=codes)
    x, n = pbcc_record(p, rate)
    rx = Receiver(LIB, x, SPC)
    assert rx.block(0, n) >= 0
    items = [(k, s) for k, s in enumerate(rx.segments()) if s.type >= 12]
    assert items and all(s.type == type_ for _, s in items)
    codes = np.concatenate([rx.arrays(k, s)[4] for k, s in items])
    assert list(codes) == list(p["codes"])
    # The ideal symbols are the points of the mapping.
    ideal = np.concatenate([rx.arrays(k, s)[1] for k, s in items])
    np.testing.assert_allclose(ideal / np.abs(ideal), p["mapped"], atol=1e-9)
