"""Reference waveforms from symbols: fspSymbolsToWaveform at fractional
positions and fspShapeSymbols at P samples per symbol, against the analytic
root-raised-cosine pulse, np.convolve of the zero-stuffed symbols and the
definitions of the nearest-symbol and centred-hold forms."""
import numpy as np
import pytest

from conftest import ptr
from test_qvfsp_filters import root_raised_cosine, set_rates

ALPHA = 0.35
REACH = 512  # the filter's lags each side, in reference samples


def qpsk(count, seed):
    rng = np.random.default_rng(seed)
    return (rng.choice([-1.0, 1.0], count) + 1j * rng.choice([-1.0, 1.0], count)) / np.sqrt(2)


def to_waveform(probe, symbols, start, phases, m):
    out_i, out_q = np.zeros(m), np.zeros(m)
    si, sq = symbols.real.copy(), symbols.imag.copy()
    got = probe.probeSymbolsToWaveform(ptr(si), ptr(sq), start, phases, len(symbols), ptr(out_i), ptr(out_q), m)
    return got, out_i + 1j * out_q


def shape_symbols(probe, symbols, phases):
    n = len(symbols)
    out_i, out_q = np.zeros(n * max(phases, 1)), np.zeros(n * max(phases, 1))
    si, sq = symbols.real.copy(), symbols.imag.copy()
    got = probe.probeShapeSymbols(ptr(si), ptr(sq), phases, n, ptr(out_i), ptr(out_q))
    return got, out_i + 1j * out_q


def pulse_sum(symbols, positions, reference_sps):
    """Sum of the analytic pulses of the symbols at positions in symbols,
    each pulse cut to the filter's lags (-512 .. 511 reference samples)."""
    lag = positions[:, None] - np.arange(len(symbols))[None, :]
    inside = (lag * reference_sps >= -REACH) & (lag * reference_sps < REACH)
    return (np.where(inside, root_raised_cosine(lag, ALPHA), 0.0) * symbols[None, :]).sum(axis=1)


def zero_stuffed_convolution(symbols, reference_sps, taps):
    """np.convolve of the symbols with reference_sps - 1 zeros after each and
    taps at lags -512 .. 511, aligned so that sample j L is symbol j's instant."""
    stuffed = np.zeros(len(symbols) * reference_sps, complex)
    stuffed[::reference_sps] = symbols
    return np.convolve(stuffed, taps)[REACH:REACH + len(stuffed)]


def rrc_taps(reference_sps, offsets=(0.0,)):
    """The analytic pulse at lags -512 .. 511 (time in symbols), averaged over
    the given shifts in symbols."""
    t = np.arange(-REACH, REACH) / reference_sps
    return np.mean([root_raised_cosine(t + d, ALPHA) for d in offsets], axis=0)


# --- fspSymbolsToWaveform ---

@pytest.mark.parametrize("sps,start,phases,m", [
    (4.0, 0.0, 1, 300),       # from the first symbol
    (4.0, 37.3, 2, 500),      # fractional start, two outputs per sample
    (6.5, 101.77, 3, 700),    # fractional samples per symbol
    (16.0, 0.0, 1, 81920 // 8),  # the reference grid itself
    (4.0, 700.25, 1, 400),    # runs past the last symbol
])
def test_waveform_equals_the_sum_of_shifted_analytic_pulses(probe, sps, start, phases, m):
    set_rates(probe, sps)
    assert probe.fspSetReferenceFilter(b"root nyquist", ALPHA) == 0
    symbols = qpsk(200 if sps < 16 else 700, seed=int(sps * 10))
    got, wave = to_waveform(probe, symbols, start, phases, m)
    assert got == m
    reference_sps = max(16, int(np.ceil(sps)))
    positions = start / sps + np.arange(m) / (phases * sps)
    expected = pulse_sum(symbols, positions, reference_sps)
    np.testing.assert_allclose(wave, expected, atol=2e-3)


def test_waveform_without_a_filter_gives_the_nearest_symbol(probe):
    set_rates(probe, 4.0)
    assert probe.fspSetReferenceFilter(b"None", 0.0) == -1
    symbols = qpsk(50, seed=3)
    for start, phases in [(0.0, 1), (-3.0, 1), (5.7, 3)]:
        m = 260
        got, wave = to_waveform(probe, symbols, start, phases, m)
        assert got == m
        nearest = np.floor(start / 4.0 + np.arange(m) / (phases * 4.0) + 0.5).astype(int)
        inside = (nearest >= 0) & (nearest < len(symbols))
        expected = np.where(inside, symbols[np.clip(nearest, 0, len(symbols) - 1)], 0.0)
        np.testing.assert_array_equal(wave, expected)


def test_waveform_refusals(probe):
    symbols = qpsk(10, seed=1)
    assert to_waveform(probe, symbols, 0.0, 1, 20)[0] == -1  # no rates
    set_rates(probe, 4.0)
    assert probe.fspSetReferenceFilter(b"root nyquist", ALPHA) == 0
    assert to_waveform(probe, symbols, 0.0, 33, 20)[0] == -1
    assert to_waveform(probe, symbols, 0.0, 32, 20)[0] == 20


def test_a_waveform_does_not_depend_on_the_symbols_of_the_call_before(probe):
    """A waveform (and shaped symbols) of one set made right after another
    set's is what it is alone, also where this call's first 1024 reference
    samples are those the call before ended on (a start 64 symbols later)."""
    set_rates(probe, 4.0)
    assert probe.fspSetReferenceFilter(b"root nyquist", ALPHA) == 0
    assert probe.probeUseSpreadReference(0) == 0
    ours, other = qpsk(300, seed=11), qpsk(300, seed=12)
    start = 37.3 + 64 * 4.0
    _, alone = to_waveform(probe, ours, start, 2, 1000)
    _, shaped_alone = shape_symbols(probe, ours, 4)
    to_waveform(probe, other, 37.3, 2, 50)
    _, after = to_waveform(probe, ours, start, 2, 1000)
    shape_symbols(probe, other, 4)
    _, shaped_after = shape_symbols(probe, ours, 4)
    np.testing.assert_array_equal(after, alone)
    np.testing.assert_array_equal(shaped_after, shaped_alone)
    positions = start / 4.0 + np.arange(1000) / 8.0
    np.testing.assert_allclose(after, pulse_sum(ours, positions, 16), atol=2e-3)

# --- fspShapeSymbols ---

@pytest.mark.parametrize("sps,phases,spread", [
    (4.0, 1, False),
    (4.0, 4, False),
    (16.0, 4, False),
    (4.0, 4, True),   # the spread copy: the pulse averaged over one symbol
])
def test_shaped_symbols_equal_the_convolution_of_the_zero_stuffed_symbols(probe, sps, phases, spread):
    set_rates(probe, sps)
    assert probe.fspSetReferenceFilter(b"root nyquist", ALPHA) == 0
    assert probe.probeUseSpreadReference(1 if spread else 0) == 0
    symbols = qpsk(400, seed=7)
    got, shaped = shape_symbols(probe, symbols, phases)
    assert got == phases * len(symbols)
    reference_sps = 16
    offsets = np.arange(-16, 17) / 33.0 if spread else (0.0,)
    fine = zero_stuffed_convolution(symbols, reference_sps, rrc_taps(reference_sps, offsets))
    np.testing.assert_allclose(shaped, fine[::reference_sps // phases], atol=2e-3)


@pytest.mark.parametrize("phases", [1, 2, 3, 4, 5])
def test_shaping_without_a_filter_is_a_hold_centred_on_each_symbol(probe, phases):
    set_rates(probe, 4.0)
    assert probe.fspSetReferenceFilter(b"None", 0.0) == -1
    symbols = qpsk(9, seed=phases)
    got, shaped = shape_symbols(probe, symbols, phases)
    n = len(symbols)
    assert got == phases * n
    padded = np.concatenate([symbols, [0.0]])
    t = np.arange(phases * n)
    if phases % 2 == 1:
        expected = padded[np.minimum((t + (phases - 1) // 2) // phases, n)]
    else:
        r = t + phases // 2
        k = np.minimum(r // phases, n)
        before = np.where(k >= 1, padded[np.maximum(k - 1, 0)], 0.0)
        expected = np.where(r % phases == 0, (before + padded[k]) / 2, padded[k])
    np.testing.assert_array_equal(shaped, expected)


def test_shaping_needs_both_rates(probe):
    assert shape_symbols(probe, qpsk(4, seed=2), 2)[0] == -1
