"""A filter-layer copy with the framework's three shapes, the reference
filter at 2 samples per symbol or more, interpolation up to 16 and no early
start of the first block, against the analytic root-raised-cosine pulse."""
import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import double_pointer, load_fresh_copy

D = ctypes.c_double
I32 = ctypes.c_int32
VP = ctypes.c_void_p
SIGNATURES = {
    "probeSetRates": (I32, [D, D]),
    "probeSelectReferenceFilter": (I32, [ctypes.c_char_p, D, VP]),
    "probeSymbolsToWaveform": (I32, [VP, VP, D, I32, I32, VP, VP, I32]),
    "probeShapeSymbols": (I32, [VP, VP, I32, I32, VP, VP]),
}
ALPHA = 0.3
REACH = 512
ptr = double_pointer


@pytest.fixture
def layer(tmp_path):
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "filter_layer_variant_probe.so")
    return load_fresh_copy(source, tmp_path, SIGNATURES)


def root_raised_cosine(t, alpha):
    """Unit gain at frequency 0, time in symbols (no sample lands on a singular point here)."""
    t = np.asarray(t, float)
    with np.errstate(invalid="ignore", divide="ignore"):
        out = (np.sin(np.pi * t * (1 - alpha)) + 4 * alpha * t * np.cos(np.pi * t * (1 + alpha))) / (
            np.pi * t * (1 - (4 * alpha * t) ** 2))
    return np.where(t == 0, 1 - alpha + 4 * alpha / np.pi, out)


def select(layer, name, parameter):
    sps = ctypes.c_double()
    result = layer.probeSelectReferenceFilter(name, parameter, ctypes.byref(sps))
    return result, sps.value


@pytest.mark.parametrize("sps,built", [(1.5, 2.0), (4.0, 4.0), (10.2, 11.0)])
def test_the_reference_filter_is_built_at_two_samples_per_symbol_or_more(layer, sps, built):
    assert layer.probeSetRates(1.0, 1.0 / sps) == 0
    assert select(layer, b"root nyquist", ALPHA) == (0, built)


def test_only_the_framework_shapes_with_their_parameter_checks(layer):
    assert layer.probeSetRates(1.0, 0.25) == 0
    assert select(layer, b"gauss", 0.5)[0] == 0
    assert select(layer, b"gauss", 0.0)[0] == -1
    assert select(layer, b"half sine", 0.0)[0] == -1


def test_the_first_block_starts_at_the_start_symbol(layer):
    """Without the early start the first outputs see no symbol before the
    start's symbol: the waveform is the pulse sum of the symbols from there on."""
    sps, start, m = 16.0, 40 * 16 + 5.5, 600
    assert layer.probeSetRates(1.0, 1.0 / sps) == 0
    assert select(layer, b"root nyquist", ALPHA)[0] == 0
    rng = np.random.default_rng(5)
    symbols = rng.choice([-1.0, 1.0], 120) + 1j * rng.choice([-1.0, 1.0], 120)
    out_i, out_q = np.zeros(m), np.zeros(m)
    si, sq = symbols.real.copy(), symbols.imag.copy()
    assert layer.probeSymbolsToWaveform(ptr(si), ptr(sq), start, 1, len(symbols), ptr(out_i), ptr(out_q), m) == m
    positions = start / sps + np.arange(m) / sps
    lag = positions[:, None] - np.arange(len(symbols))[None, :]
    used = np.arange(len(symbols)) >= int(start // sps)
    inside = (lag * sps >= -REACH) & (lag * sps < REACH) & used[None, :]
    expected = (np.where(inside, root_raised_cosine(lag, ALPHA), 0.0) * symbols[None, :]).sum(axis=1)
    np.testing.assert_allclose(out_i + 1j * out_q, expected, atol=3e-3)


def test_interpolation_up_to_sixteen(layer):
    assert layer.probeSetRates(1.0, 0.25) == 0
    assert select(layer, b"root nyquist", ALPHA)[0] == 0
    symbols = np.ones(8)
    out = np.zeros(8 * 17)
    assert layer.probeSymbolsToWaveform(ptr(symbols), None, 0.0, 17, 8, ptr(out), None, 10) == -1
    assert layer.probeSymbolsToWaveform(ptr(symbols), None, 0.0, 16, 8, ptr(out), None, 10) == 10
    assert layer.probeShapeSymbols(ptr(symbols), None, 17, 8, ptr(out), None) == -1
    assert layer.probeShapeSymbols(ptr(symbols), None, 16, 8, ptr(out), None) == 128
