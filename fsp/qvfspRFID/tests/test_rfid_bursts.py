"""Smoothing traces, burst search and envelope segmentation of qvfspRFID
(probe library): moving mean and variance against NumPy, bursts with known
edges, the per-standard smoothing widths and the three-symbol envelope rule."""

import numpy as np
import pytest

from conftest import int_ptr, ptr
from rfid_signals import PieFrame


def configure(lib, standard=b"Manual", link=b"None", modulation=b"ASK", sps=8.0, fs=1e6):
    assert lib.fspSetStandardLink(standard, link) == 0
    assert lib.fspSetModulationType(modulation) == 0
    assert lib.fspSetSamplingInterval(1.0 / fs) == 0
    lib.probeSetSamplesPerSymbol(sps)


def moving(lib, entry, x, w):
    out = np.full(x.size, np.nan)
    assert getattr(lib, entry)(x.size, w, ptr(x), ptr(out)) == 0
    return out


def window_stat(x, w, stat):
    """Stat of x[j + 1 .. j + w] for each j = 0 .. n - w - 1 (the windows after the first)."""
    windows = np.lib.stride_tricks.sliding_window_view(x, w)[1:]
    return stat(windows, axis=1)


@pytest.mark.parametrize("entry,stat", [("probeMovingMean", np.mean), ("probeMovingVariance", np.var)])
@pytest.mark.parametrize("w", [2, 5, 8, 33])
def test_moving_statistics_follow_numpy_and_hold_their_ends(probe, entry, stat, w):
    rng = np.random.default_rng(w)
    x = rng.standard_normal(400) ** 2
    out = moving(probe, entry, x, w)
    half = w // 2
    first = stat(x[:w])
    inner = window_stat(x, w, stat)
    np.testing.assert_allclose(out[:half], first, rtol=1e-12)
    np.testing.assert_allclose(out[half:half + inner.size], inner, rtol=1e-9, atol=1e-12)
    np.testing.assert_allclose(out[half + inner.size:], inner[-1], rtol=1e-9)


def test_width_one_copies_and_has_no_variance(probe):
    x = np.random.default_rng(1).standard_normal(50)
    np.testing.assert_array_equal(moving(probe, "probeMovingMean", x, 1), x)
    np.testing.assert_array_equal(moving(probe, "probeMovingVariance", x, 1), np.zeros(50))


@pytest.mark.parametrize("w", [0, -3, 51])
def test_moving_statistics_refuse_bad_widths(probe, w):
    x = np.ones(50)
    out = np.zeros(50)
    assert probe.probeMovingMean(50, w, ptr(x), ptr(out)) == -1
    assert probe.probeMovingVariance(50, w, ptr(x), ptr(out)) == -1


def test_frequency_trace_of_a_tone(probe):
    fs, f = 1e6, 37e3
    k = np.arange(300)
    z = np.exp(2j * np.pi * f / fs * k + 0.3j)
    out = np.zeros(k.size)
    probe.probeFrequencyTrace(k.size, ptr(z.real.copy()), ptr(z.imag.copy()), fs, ptr(out))
    assert out[0] == 0.0
    np.testing.assert_allclose(out[1:], f, rtol=1e-9)


@pytest.mark.parametrize("standard,link,modulation,sps,fs,subcarriers,width", [
    # trunc((S + 1) / 2) for the plain links.
    (b"Manual", b"None", b"ASK", 8.0, 1e6, 0, 4),
    (b"18000-6-C", b"Interrogator", b"DSB-ASK", 12.5, 1e6, 0, 6),
    # Sub-carrier links: times 16 div the sub-carrier count.
    (b"Manual", b"None", b"SubcarrierOOK", 9.0, 1e6, 8, 10),
    (b"Manual", b"None", b"SubcarrierBPSK", 9.0, 1e6, 0, -1),
    # ISO 15693-2: 16 (interrogator) or 7 (tag) carrier cycles of 13.56 MHz.
    (b"15693-2", b"Interrogator", b"ASK", 8.0, 20e6, 0, int(16 / 13.56e6 * 20e6 + 0.5)),
    (b"15693-2", b"Tag", b"ASK", 8.0, 20e6, 0, int(7 / 13.56e6 * 20e6 + 0.5)),
    (b"15693-2", b"None", b"ASK", 8.0, 20e6, 0, -1),
])
def test_smoothing_width_by_standard(probe, standard, link, modulation, sps, fs, subcarriers, width):
    configure(probe, standard, link, modulation, sps, fs)
    probe.probeSetCounts(0, 0, subcarriers)
    assert probe.probeSmoothingWidth() == width


def bursts_of(lib, p, start=0, ratio=0.1):
    out = np.zeros(9, np.int32)
    result = lib.probeFindBursts(start, p.size, ratio, ptr(p), int_ptr(out))
    spans = [tuple(out[1 + 4 * k:5 + 4 * k]) for k in range(out[0])]
    return result, spans


def pulses(n, spans):
    p = np.zeros(n)
    for a, b in spans:
        p[a:b] = 1.0
    return p


def test_bursts_have_their_edges_and_a_short_gap_merges(probe):
    configure(probe, sps=8.0)  # gap G = trunc(8.5) * 6 = 48 samples
    p = pulses(1000, [(100, 200), (240, 300), (500, 600)])  # gap of 40 merges, gap of 200 does not
    result, spans = bursts_of(probe, p)
    assert result == 0
    assert spans == [(100, 1, 300, 1), (500, 1, 600, 1)]


def test_three_bursts_stop_after_the_second(probe):
    configure(probe, sps=8.0)
    p = pulses(1000, [(100, 200), (300, 400), (600, 700)])
    assert bursts_of(probe, p)[1] == [(100, 1, 200, 1), (300, 1, 400, 1)]


def test_a_window_inside_a_burst_starts_without_an_edge_and_an_open_end_has_none(probe):
    configure(probe, sps=8.0)
    p = pulses(1000, [(0, 300), (600, 1000)])
    result, spans = bursts_of(probe, p, start=150)
    assert result == 0
    assert spans == [(150, 0, 300, 1), (600, 1, 999, 0)]


def test_no_sample_above_the_threshold_gives_no_burst(probe):
    configure(probe)
    assert bursts_of(probe, np.zeros(100)) == (0, [])


def test_an_empty_span_is_refused(probe):
    configure(probe)
    p = np.ones(10)
    out = np.zeros(9, np.int32)
    assert probe.probeFindBursts(10, 10, 0.1, ptr(p), int_ptr(out)) == -1


def segment(lib, i, q=None):
    q = np.zeros_like(i) if q is None else q
    out = np.zeros(10 + 3 * 31, np.int32)
    result = lib.probeSegmentRecord(i.size, ptr(i), ptr(q), int_ptr(out))
    envelopes = [tuple(out[10 + 3 * e:13 + 3 * e]) for e in range(out[9])]
    return result, envelopes


@pytest.mark.parametrize("symbols,kept", [(2, False), (3, True)])
def test_an_envelope_needs_three_symbols(probe, symbols, kept):
    sps = 16
    configure(probe, sps=float(sps))
    start = 200
    i = np.zeros(1000)
    i[start:start + symbols * sps] = 1.0
    result, envelopes = segment(probe, i)
    assert result == 0
    # The burst runs from its first sample above 10 % of the peak power to
    # its first sample below it.
    assert envelopes == ([(start, start + symbols * sps, 2)] if kept else [])


def test_two_keyed_frames_apart_by_a_long_carrier_run_are_two_envelopes(probe):
    sps = 10
    configure(probe, sps=float(sps))
    rng = np.random.default_rng(4)
    frame = lambda: np.repeat(np.r_[0.2, np.where(rng.random(20) < 0.5, 1.0, 0.2), 0.2], sps)
    cw = np.ones(40 * sps)  # longer than the long run of 6 x 2 S
    i = np.r_[np.zeros(100), cw, frame(), cw, frame(), cw, np.zeros(100)]
    result, envelopes = segment(probe, i)
    assert result == 0
    assert len(envelopes) == 2
    f1 = 100 + cw.size
    f2 = f1 + 22 * sps + cw.size
    for (a, b, kind), frame_start in zip(envelopes, (f1, f2)):
        assert kind == 2
        # Each envelope holds its frame, with at most a margin of W = 3 S
        # plus the smoothing on either side.
        assert frame_start - 4 * sps <= a <= frame_start
        assert frame_start + 21 * sps <= b <= frame_start + 26 * sps


@pytest.mark.parametrize("tari,pw", [(6.25e-6, 0.5), (12.5e-6, 0.5), (25e-6, 0.3), (25e-6, 0.5)])
def test_iso18000_6c_frames_are_cut_at_their_preambles(probe, tari, pw):
    """Three interrogator frames in one carrier burst: each envelope starts
    W = 3 M / 2 samples (M = data-0 in samples) before the end of the
    delimiter, but at least M / 2 before its start (at a tari of 6.25 us the
    delimiter is longer than W), and ends W after the frame's last pulse.
    At a Tari of 25 us a pulse of 0.5 Tari is as long as the delimiter: only
    the frame's first pulse is one."""
    fs = 4e6
    configure(probe, b"18000-6-C", b"Interrogator", b"DSB-ASK", tari / 2 * fs, fs)
    rng = np.random.default_rng(int(tari * 1e8))
    frames = [PieFrame(tari, list(rng.integers(0, 2, 32)), pw_factor=pw, trcal_factor=1.6, lead=300e-6,
                       tail=300e-6) for _ in range(3)]
    record, expected, offset = [], [], 0
    for f in frames:
        env = f.envelope(fs, depth=0.9, edge=0.4e-6, shape="cosine")
        m = int(f.data0 * fs)
        w = int(3 * m / 2)
        start = min(f.transitions[1] * fs - w, f.transitions[0] * fs - m // 2)
        expected.append((offset + start, offset + f.transitions[-1] * fs + w))
        record.append(env)
        offset += env.size
    i = np.concatenate(record)
    result, envelopes = segment(probe, i)
    assert result == 0
    assert [kind for _, _, kind in envelopes] == [1, 1, 1]
    for (a, b, _), (ea, eb) in zip(envelopes, expected):
        # The cut works on the moving mean of the power: within the
        # smoothing width of the raw edges.
        half_width = int((tari / 2 * fs + 1) * 0.5)
        assert abs(a - ea) <= half_width
        assert abs(b - eb) <= half_width
