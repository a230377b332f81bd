"""The 20 MHz OFDM receiver of qvfsps11g on the standard's OFDM encoding
example (testdata/gen/wlan_annex_g.py: preamble samples of the annex,
SIGNAL 36 Mbit/s LENGTH 100 and the six 16QAM data symbols of its message)
and on legacy packets of wlan_ofdm.py: segments, their times, the decisions
against the mapped values, the EVM against the floor of the annex's
rounded samples, and the edge cases of the packet chain."""

import ctypes

import numpy as np
import pytest

import qvfsps11g_testkit as kit
import wlan_annex_g as ag
import wlan_ofdm as wo

EXAMPLE_TYPES = [3] * 10 + [4, 7] + [21] * 6
EXAMPLE_STARTS = [16 * k for k in range(10)] + [160, 320] + [400 + 80 * j for j in range(6)]


@pytest.fixture
def lib(tmp_path, monkeypatch):
    kit.use_drives(tmp_path, monkeypatch)
    return kit.load(tmp_path)


@pytest.fixture(scope="module")
def example():
    return ag.packet20()


def signal_codes(bits24):
    """The decisions the SIGNAL symbol's data tones should give, in subcarrier order."""
    tones = wo.signal_tones(np.array(bits24))
    return [int(tones[k].real > 0) for k in wo.LEGACY_DATA]


def run(lib, x20, up=1, sync=0, noise=1e-4, std=None):
    if std is not None:
        assert lib.s11SetStandardType(ord(std)) == 0
    assert lib.s11SetOFDMLTSSync(sync) == 0
    assert kit.analyze(lib, kit.record20(x20, up, noise), kit.FS20 * up) == 1, kit.take_message(lib)
    types, times = kit.segments(lib, kit.FS20 * up)
    return types, times / up - kit.PAD


@pytest.mark.parametrize("up,sync", [(1, 0), (2, 0), (1, 1), (2, 1)])
def test_example_packet_segments_and_decisions(lib, example, up, sync):
    x, _, numbers = example
    types, starts = run(lib, x, up, sync)
    assert types == EXAMPLE_TYPES
    np.testing.assert_allclose(starts, EXAMPLE_STARTS, atol=0.1)
    _, c, n = kit.codes(lib)
    assert n == 48 * 7
    assert list(c[:48]) == signal_codes(ag.SIGNAL_BITS)
    sent = [numbers[j][k] for j in range(6) for k in wo.LEGACY_DATA]
    assert list(c[48:]) == sent


def test_symbols_sit_on_the_long_training_grid_with_sync(lib, example):
    x, _, _ = example
    _, starts = run(lib, x, up=2, sync=1, noise=1e-3)
    grid = starts[11:] - starts[10] - 160
    np.testing.assert_allclose(grid, 80 * np.arange(7), atol=1e-9)


def rounding_floor(period, tones, ideal):
    """Tone EVM (percent) of the annex's rounded period against the ideal
    tones after the best common gain: the floor of the example."""
    X = np.fft.fft(period)[tones] / len(period)
    gain = np.mean(X * np.conj(ideal) / np.abs(ideal) ** 2)
    return 100 * np.sqrt(np.mean(np.abs(X - gain * ideal) ** 2)) / np.sqrt(np.mean(np.abs(gain * ideal) ** 2))


def test_evm_at_the_floor_of_the_example(lib, example):
    x, _, _ = example
    run(lib, x, noise=0)
    _, evm = kit.values(lib, "s11GetEVM", 32)
    st = rounding_floor(ag.SHORT_PERIOD, [e % 16 for e in range(-6, 7) if e],
                        np.array([wo.L_STF_SIGNS[4 * e] * (1 + 1j) for e in range(-6, 7) if e]))
    lt = rounding_floor(ag.LONG_PERIOD, [k % 64 for k in range(-26, 27) if k],
                        np.array([v for k, v in zip(range(-26, 27), wo.L_LTF) if k], complex))
    np.testing.assert_allclose(evm[:10], st, rtol=0.05)
    assert evm[10] == pytest.approx(lt, rel=0.05)
    # SIGNAL and data were generated exactly: they read so.
    assert np.all(evm[11:] < 0.01)


@pytest.mark.parametrize("std,types", [("b", []), ("a", EXAMPLE_TYPES), ("g", EXAMPLE_TYPES)])
def test_standard_type_b_runs_no_ofdm_search(lib, example, std, types):
    x, _, _ = example
    assert run(lib, x, std=std)[0] == types


def bpsk_frame(n_data, length, rate_bits=None, seed=7):
    """A 6 Mbit/s frame with n_data BPSK symbols; rate_bits replace RATE (parity kept even)."""
    rng = np.random.default_rng(seed)
    bits = wo.signal_bits(6, length)
    if rate_bits is not None:
        bits[:4] = rate_bits
        bits[17] = sum(bits[:17]) % 2
    parts = [wo.legacy_preamble20(), wo.symbol20(wo.signal_tones(bits))]
    parts += [wo.symbol20(t) for t in wo.bpsk_data_tones(n_data, rng)]
    return np.concatenate(parts)


def test_rate_outside_the_table_stops_after_the_signal_symbol(lib):
    types, _ = run(lib, bpsk_frame(8, 100, rate_bits=[0, 0, 0, 0]))
    assert types == [3] * 10 + [4, 7]


def test_length_gives_the_symbol_count_of_the_payload(lib):
    """LENGTH 100 at 6 Mbit/s: SERVICE, 800 bits and the tail need
    ceil(822 / 24) = 35 symbols; the five symbols sent after them are not
    demodulated."""
    types, starts = run(lib, bpsk_frame(40, 100))
    assert types == [3] * 10 + [4, 7] + [16] * 35
    np.testing.assert_allclose(starts[12:], 400 + 80 * np.arange(35), atol=0.1)


def test_short_training_periods_end_where_their_fit_degrades(lib):
    x = bpsk_frame(4, 10)
    rng = np.random.default_rng(9)
    rms = np.sqrt(np.mean(np.abs(x[:160]) ** 2))
    x[:80] = rms / np.sqrt(2) * (rng.normal(size=80) + 1j * rng.normal(size=80))
    types, starts = run(lib, x)
    assert types[:6] == [3] * 5 + [4]
    np.testing.assert_allclose(starts[:5], 80 + 16 * np.arange(5), atol=0.1)


@pytest.mark.parametrize("carrier", [-26, -1, 1, 26])
def test_code_at_the_marker_carrier(lib, example, carrier):
    x, _, numbers = example
    run(lib, x)
    for j in (0, 5):
        assert lib.s11SetMarkerTime((kit.PAD + 400 + 80 * j + 10) / kit.FS20) == 0
        assert lib.s11SetMarkerCarrierNumber(carrier) == 0
        _, c, n = kit.codes(lib, 128)
        assert n == 1 and c[0] == numbers[j][carrier]


def test_no_code_at_a_pilot_or_the_centre(lib, example):
    x, _, _ = example
    run(lib, x)
    assert lib.s11SetMarkerTime((kit.PAD + 400 + 10) / kit.FS20) == 0
    for carrier in (-21, 0, 7):
        assert lib.s11SetMarkerCarrierNumber(carrier) == 0
        assert kit.codes(lib, 128)[2] == 0


def test_signal_type_entries_set_no_implied_bits(lib, example):
    x, _, _ = example
    run(lib, x)
    entries = np.zeros(24, np.int32)
    entries[20] = 1
    assert lib.s11SetMeasurementSignalType(entries.ctypes.data) == 1
    assert lib.s11GetMeasurementSegmentCount() == 0
    entries[21] = 1
    assert lib.s11SetMeasurementSignalType(entries.ctypes.data) == 2
    assert lib.s11GetMeasurementSegmentCount() == 6


def test_partial_analysis_returns_0_after_each_block(lib, example):
    x, _, _ = example
    gap = np.zeros(3000)
    record = kit.record20(np.concatenate([x, gap, x]), noise=1e-4)
    whole = kit.analyze(lib, record, kit.FS20)
    assert whole == 1
    types_whole, starts_whole = kit.segments(lib, kit.FS20)
    assert len(types_whole) == 2 * len(EXAMPLE_TYPES)
    results, counts = [kit.analyze(lib, record, kit.FS20, partial=1)], []
    counts.append(lib.s11GetSegmentCount())
    while results[-1] == 0 and len(results) < 50:
        i, q = kit.analyze.keep
        results.append(lib.s11Analyze(i.ctypes.data, q.ctypes.data, len(record), 1))
        counts.append(lib.s11GetSegmentCount())
    assert results[-1] == 1 and set(results[:-1]) == {0} and len(results) >= 2
    assert counts[0] == len(EXAMPLE_TYPES)
    types, starts = kit.segments(lib, kit.FS20)
    assert types == types_whole
    np.testing.assert_allclose(starts, starts_whole)


def test_tone_times_are_carrier_numbers_of_the_selected_segment_only(lib, example):
    x, _, _ = example
    run(lib, x)
    assert lib.s11SetMeasurementSegmentNumber(12) == 0
    t, v, m = np.zeros(64), np.zeros(64), np.zeros(64, np.int32)
    assert lib.s11GetPower(t.ctypes.data, v.ctypes.data, m.ctypes.data, 64) == 64
    np.testing.assert_array_equal(t, np.arange(-32, 32))
    # Over the area the first data symbol's 64 tones are 4 us / 64 apart from its start.
    times, _ = kit.values(lib, "s11GetPower")
    start = (kit.PAD + 400) / kit.FS20
    first = int(np.argmin(np.abs(times - start)))
    np.testing.assert_allclose(times[first:first + 64], start + 80 / kit.FS20 * np.arange(64) / 64,
                               atol=0.2 / kit.FS20)
