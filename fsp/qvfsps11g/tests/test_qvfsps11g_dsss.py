"""The 802.11b packets of the DSSS generator (testdata/gen/wlan_dsss.py)
through qvfsps11g and through qvfsps11n: both builds share the DSSS, CCK
and PBCC receiver, so the same record gives the same segments, codes and
measurements. This build also filters its input (a Nyquist filter of
roll-off 0.1 for 24 MHz symbols): it passes the chips and keeps the noise
power of its noise bandwidth, 24 MHz x (1 - 0.1 / 4), of the record's 44 MHz."""

import numpy as np
import pytest

import qvfsps11g_testkit as kit
import wlan_dsss as g

FS = 44e6
SPC = FS / 11e6


def dsss_record(rate, nbits, short, freq, noise, seed):
    rng = np.random.default_rng(seed)
    p = g.packet(rate, list(rng.integers(0, 2, nbits)), short=short)
    delay = 1500.0
    n = int(delay + len(p["chips"]) * SPC) + 1500
    return g.channel(g.shape(p["chips"], SPC, delay, n), SPC, freq=freq, phase=0.5, noise=noise, rng=rng), p


@pytest.fixture
def libs(tmp_path, monkeypatch):
    kit.use_drives(tmp_path, monkeypatch)
    return kit.load(tmp_path), kit.load(tmp_path, "qvfsps11n")


@pytest.mark.parametrize("rate,nbits,short", [
    (1, 100, False),
    (2, 8 * 30, True),
    (5.5, 8 * 40, False),
    (11, 8 * 60, False),
])
def test_both_builds_give_the_same_segments_codes_and_values(libs, rate, nbits, short):
    g_lib, n_lib = libs
    x, p = dsss_record(rate, nbits, short, freq=20e3, noise=0.02, seed=5)
    results = []
    for lib in libs:
        assert kit.analyze(lib, x, FS) == 1
        types, times = kit.segments(lib, FS)
        _, code, count = kit.codes(lib)
        _, evm = kit.values(lib, "s11GetEVM", 32)
        _, ferr = kit.values(lib, "s11GetFrequencyError", 32)
        results.append((types, times, code, evm, ferr))
    (tg, sg, cg, eg, fg), (tn, sn, cn, en, fn) = results
    assert tg == tn and len(tg) >= 3
    assert tg[:2] == ([2, 6] if short else [1, 5])
    np.testing.assert_allclose(sg, sn, atol=0.05 * SPC)
    np.testing.assert_array_equal(cg, cn)
    # The payload's EVM scales with the root of the noise power kept; the
    # preamble and header (timed on their own) have no more than without the filter.
    kept = np.sqrt(24e6 * (1 - 0.1 / 4) / FS)
    assert np.mean(eg[2:]) == pytest.approx(np.mean(en[2:]) * kept, rel=0.1)
    assert np.all(eg[:2] < en[:2])
    np.testing.assert_allclose(fg, 20e3, atol=300)
    np.testing.assert_allclose(fn, 20e3, atol=300)


def test_standard_type_a_runs_no_dsss_search(libs):
    g_lib, _ = libs
    x, _ = dsss_record(11, 8 * 30, False, freq=0, noise=0.01, seed=6)
    assert g_lib.s11SetStandardType(ord("a")) == 0
    assert kit.analyze(g_lib, x, FS) == 1
    assert g_lib.s11GetSegmentCount() == 0
    assert g_lib.s11SetStandardType(ord("b")) == 0
    assert kit.analyze(g_lib, x, FS) == 1
    types, _ = kit.segments(g_lib, FS)
    assert types[:2] == [1, 5]


@pytest.mark.parametrize("type_,order,std", [(12, 2, "b"), (13, 4, "b"), (14, 8, "g")])
def test_pbcc_bursts_without_header_give_the_same_segments(libs, type_, order, std):
    """PBCC symbols found by power with auto detect off and the PBCC type as
    the default: the same segments and codes in both builds (standard type
    'b' for 5.5 and 11 Mbit/s: an 802.11b burst, no OFDM search; 22 Mbit/s
    is listed under 'g' only)."""
    rng = np.random.default_rng(type_)
    offset = np.pi / 4 if order in (2, 4) else 0.0
    symbols = np.exp(1j * (offset + 2 * np.pi * rng.integers(0, order, 400) / order))
    t0 = 1500.0
    n = int(t0 + 400 * SPC) + 1500
    x = g.channel(g.shape(symbols, SPC, t0, n), SPC, freq=8e3, phase=0.9, noise=0.005, rng=rng)
    results = []
    assert libs[0].s11SetStandardType(ord(std)) == 0
    for lib in libs:
        assert lib.s11SetAutoDetect(0) == 0
        assert lib.s11SetDefaultModulationType(type_) == 0
        assert kit.analyze(lib, x, FS) == 1
        types, times = kit.segments(lib, FS)
        _, code, _ = kit.codes(lib)
        results.append((types, times, code))
    (tg, sg, cg), (tn, sn, cn) = results
    assert tg == tn and set(tg) == {type_}
    assert abs(sg[0] - t0) <= SPC
    np.testing.assert_allclose(sg, sn, atol=0.05 * SPC)
    np.testing.assert_array_equal(cg, cn)


@pytest.mark.parametrize("std,default,payload", [("b", 0, True), ("g", 0, False), ("g", 9, True)])
def test_2_mbit_header_with_service_bit_0(libs, std, default, payload):
    """SERVICE bit 0 on a 2 Mbit/s header announces 802.11g payload to
    standard type 'g' only: that keeps the default type; 'b' demodulates
    the DQPSK payload."""
    g_lib, _ = libs
    rng = np.random.default_rng(8)
    p = g.packet(2, list(rng.integers(0, 2, 8 * 20)), service=1)
    n = int(1500 + len(p["chips"]) * SPC) + 1500
    x = g.channel(g.shape(p["chips"], SPC, 1500.0, n), SPC, noise=0.01, rng=rng)
    assert g_lib.s11SetStandardType(ord(std)) == 0
    assert g_lib.s11SetDefaultModulationType(default) == 0
    assert kit.analyze(g_lib, x, FS) == 1
    types, _ = kit.segments(g_lib, FS)
    assert types[:2] == [1, 5]
    assert (set(types[2:]) == {9}) if payload else types == [1, 5]


@pytest.mark.parametrize("rate,nbits,short", [(1, 100, False), (2, 8 * 30, True), (5.5, 8 * 40, False),
                                              (11, 8 * 60, False)])
def test_offset_removal_takes_the_receive_path_offset_only(libs, rate, nbits, short):
    """The I/Q offset adjustment (on as loaded) removes an offset of the
    receive path, a constant over the whole record, and nothing of a
    burst's own mean: a clean packet reads the same with the adjustment off,
    on, and on with a constant added to the record."""
    g_lib, _ = libs
    x, _ = dsss_record(rate, nbits, short, freq=20e3, noise=0.0, seed=5)
    readings = []
    for adjust, record in [(0, x), (1, x), (1, x + (0.05 - 0.03j))]:
        assert g_lib.s11SetIQOffsetAdjustment(adjust) == 0
        assert kit.analyze(g_lib, record, FS) == 1
        readings.append(np.concatenate([kit.values(g_lib, getter, 32)[1]
                                        for getter in ("s11GetEVM", "s11GetMagnitudeError", "s11GetPhaseError")]))
    np.testing.assert_allclose(readings[1], readings[0], rtol=0, atol=1e-9)
    np.testing.assert_allclose(readings[2], readings[0], rtol=0, atol=1e-9)
