import ctypes
import os

import numpy as np
import pytest

from tavik_testlib import load_fresh_copy

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32

# name: (result type, argument types)
SIGNATURES = {
    "probeSetSamplingInterval": (I32, [D]),
    "probeSetSymbolRate": (I32, [D]),
    "probeSetCorrectionTable": (I32, [PD, PD, I32]),
    "probeSetMeasurementFilter": (I32, [ctypes.c_char_p, D]),
    "probeSwitchMeasurementFilter": (I32, [ctypes.c_char_p, D]),
    "probeRestoreMeasurementFilter": (I32, []),
    "probeBuildFilterTable": (I32, [ctypes.c_char_p, D, I32]),
    "probeFilterBlocks": (I32, [PD, PD, I32, I32, I32, PD, PD]),
    "probeInterpolateIQ": (I32, [PD, PD, D, I32, D, I32, PD, PD]),
    "probeMultiplyTableMode": (None, [PD, PD, PD, PD, I32, I32]),
    "probeDelayCorrection": (D, []),
    "probeSlot": (I32, [I32, PD, PD]),
    "probeGridSize": (I32, []),
    "probeResponseFills": (ctypes.c_int64, []),
    "probeCorrection": (I32, [PD, PD]),
    "probeFilterProduct": (I32, [PD, PD]),
    "probeWalshTransform": (I32, [PD, PD, I32, I32, I32]),
}

CORRECTION, FILTERS, WRITE_BACK = 1, 2, 4
CHIP_RATE = 1.2288e6


SHORT_PN_SIGNATURES = {"probeShortPnTable": (ctypes.c_int32, [ctypes.POINTER(ctypes.c_uint8), ctypes.c_int32])}


@pytest.fixture
def cdma(tmp_path):
    """A copy of the probe loaded from a path of its own: the layer with the
    state it has at load, keeping no measurement filter (as qvfsp1xevdo)."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_cdma_probe.so")
    return load_fresh_copy(source, tmp_path, SIGNATURES)


@pytest.fixture
def cdma_keeping(tmp_path):
    """The same with the build that keeps the caller's measurement filter."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_cdma_probe_keeping.so")
    return load_fresh_copy(source, tmp_path, SIGNATURES)


def ptr(array):
    """A float64 NumPy array as a pointer to its data; None stays None."""
    if array is None:
        return None
    assert array.dtype == np.float64 and array.flags.c_contiguous
    return array.ctypes.data_as(PD)


def read_table(read, grid, *args):
    """A table of the layer as a complex array, with the flag the reader gives."""
    re, im = np.zeros(grid), np.zeros(grid)
    flag = read(*args, ptr(re), ptr(im))
    return flag, re + 1j * im


def bin_frequencies(grid, samples_per_chip):
    """Each bin's frequency in chip rates, FFT order, the Nyquist bin negative."""
    k = np.arange(grid)
    return np.where(k < grid // 2, k, k - grid) * samples_per_chip / grid


def set_rates(lib, samples_per_chip):
    assert lib.probeSetSymbolRate(CHIP_RATE) == 0
    assert lib.probeSetSamplingInterval(1.0 / (CHIP_RATE * samples_per_chip)) == 0


def filter_blocks(lib, x, flags, phases, out_len=None):
    """Runs the block filter on a complex record: (result, output, input after)."""
    re, im = np.ascontiguousarray(x.real).copy(), np.ascontiguousarray(x.imag).copy()
    size = out_len if out_len is not None else len(x) * max(phases, 0)
    out_re, out_im = np.full(size, np.nan), np.full(size, np.nan)
    result = lib.probeFilterBlocks(ptr(re), ptr(im), flags, phases, len(x), ptr(out_re), ptr(out_im))
    return result, out_re + 1j * out_im, re + 1j * im


def random_iq(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) + 1j * rng.standard_normal(n)


def equalizer_response(f_chips):
    """The cdma2000 transmit phase equaliser (w0 = 2 pi 315 kHz, alpha 1.36)
    at frequencies in chip rates."""
    w = 2 * np.pi * f_chips * CHIP_RATE
    w0 = 2 * np.pi * 315e3
    return ((w ** 2 - w0 ** 2) + 1j * 1.36 * w0 * w) / ((w ** 2 - w0 ** 2) - 1j * 1.36 * w0 * w)


def root_raised_cosine_spectrum(f, alpha):
    """Root raised-cosine amplitude (1 at f = 0) at f in symbol rates."""
    a = np.abs(f)
    lo, hi = (1 - alpha) / 2, (1 + alpha) / 2
    mid = np.sqrt(0.5 * (1 + np.cos(np.pi / alpha * (a - lo))))
    return np.where(a <= lo, 1.0, np.where(a >= hi, 0.0, mid))


def raised_cosine_impulse(t, beta):
    """The raised-cosine pulse at t symbols (value 1 at 0), its limit at
    |2 beta t| = 1 included."""
    t = np.asarray(t, dtype=float)
    x = 2 * beta * t
    singular = np.isclose(x * x, 1.0)
    safe = np.where(singular, 0.0, 1 - x * x)
    regular = np.sinc(t) * np.cos(np.pi * beta * t) / np.where(singular, 1.0, safe)
    return np.where(singular, np.pi / 4 * np.sinc(1 / (2 * beta)), regular)


@pytest.fixture
def shared_cdma(tmp_path):
    """A fresh copy of the short PN probe."""
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_shared_cdma_probe.so")
    return load_fresh_copy(source, tmp_path, SHORT_PN_SIGNATURES)
