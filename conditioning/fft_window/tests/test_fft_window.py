"""FFT windows by name, their normalisation and the cache, against SciPy."""

import ctypes
import os

import numpy as np
import pytest
import scipy.signal

from tavik_testlib import load_library

D = ctypes.c_double
PD = ctypes.POINTER(D)
I32 = ctypes.c_int32

BLACKMAN_HARRIS_4B, NYQUIST = 12016, 12017


@pytest.fixture(scope="module")
def lib():
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_window_probe.so"), {
        "probeWindowBuild": (I32, [I32, D, PD, I32, I32, PD, PD]),
        "probeWindowsComputed": (ctypes.c_int64, []),
        "probeFindWindow": (I32, [ctypes.c_char_p]),
    })


def build(lib, code, parameter, N, n):
    w = np.full(N, np.nan)
    mean, enbw = D(-1), D(-1)
    result = lib.probeWindowBuild(code, parameter, w.ctypes.data_as(PD), N, n, ctypes.byref(mean),
                                  ctypes.byref(enbw))
    return result, w, mean.value, enbw.value


def check_normalisation(w, mean, enbw):
    N = len(w)
    assert mean == pytest.approx(w.sum() / N, rel=1e-12)
    assert enbw == pytest.approx(N * (w ** 2).sum() / w.sum() ** 2, rel=1e-12)
    # The same as the power of the forward-scaled FFT of w / mean, summed.
    assert enbw == pytest.approx((np.abs(np.fft.fft(w / mean) / N) ** 2).sum(), rel=1e-9)


@pytest.mark.parametrize("N,n", [(64, 64), (128, 100), (1024, 1000), (16384, 16384)])
def test_blackman_harris_against_scipy(lib, N, n):
    result, w, mean, enbw = build(lib, BLACKMAN_HARRIS_4B, 0.2, N, n)
    assert result == 0
    np.testing.assert_allclose(w[:n], scipy.signal.windows.blackmanharris(n, sym=False), atol=1e-12)
    np.testing.assert_array_equal(w[n:], 0.0)
    check_normalisation(w, mean, enbw)


def test_nyquist_window(lib):
    N, n, b = 128, 101, 0.25
    result, w, mean, enbw = build(lib, NYQUIST, b, N, n)
    assert result == 0
    h = n // 2
    k = np.arange(h)
    c = (b + 1) * k / h
    half = np.where(c <= 1 - b, 1.0, (1 - np.sin((c - 1) * np.pi / (2 * b))) / 2)
    np.testing.assert_allclose(w[h:2 * h], half, atol=1e-15)
    np.testing.assert_allclose(w[:h], half[::-1], atol=1e-15)
    np.testing.assert_array_equal(w[2 * h:], 0.0)  # the odd length's last point and the padding
    check_normalisation(w, mean, enbw)


@pytest.mark.parametrize("name", [b"rect", b"hanning", b"blackman", b"blackmanharris 4a"])
def test_the_sixteen_named_windows_are_rectangles(lib, name):
    code = lib.probeFindWindow(name)
    assert 12000 <= code <= 12015
    result, w, mean, enbw = build(lib, code, 0.0, 256, 200)
    assert result == 0
    np.testing.assert_array_equal(w, np.r_[np.ones(200), np.zeros(56)])
    assert mean == pytest.approx(200 / 256) and enbw == pytest.approx(256 / 200)


def test_window_names(lib):
    assert lib.probeFindWindow(b"blackmanharris 4b") == BLACKMAN_HARRIS_4B
    assert lib.probeFindWindow(b"nyquist") == NYQUIST
    for name in (b"Hanning", b"hanning ", b"", b"kaiser"):
        assert lib.probeFindWindow(name) == -1


def test_equal_arguments_come_from_the_cache(lib):
    first = build(lib, BLACKMAN_HARRIS_4B, 0.5, 512, 300)
    computed = lib.probeWindowsComputed()
    again = build(lib, BLACKMAN_HARRIS_4B, 0.5, 512, 300)
    assert lib.probeWindowsComputed() == computed
    np.testing.assert_array_equal(again[1], first[1])
    assert again[2:] == first[2:]
    # Any argument changed: computed again.
    for args in [(NYQUIST, 0.5, 512, 300), (NYQUIST, 0.4, 512, 300), (NYQUIST, 0.4, 1024, 300),
                 (NYQUIST, 0.4, 1024, 301)]:
        before = lib.probeWindowsComputed()
        assert build(lib, *args)[0] == 0
        assert lib.probeWindowsComputed() == before + 1


@pytest.mark.parametrize("N,n", [(32768, 100), (64, 0), (64, 65)])
def test_refused_sizes_write_nothing(lib, N, n):
    result, w, mean, enbw = build(lib, 12000, 0.0, N, n)
    assert result == -1
    assert np.isnan(w).all() and mean == -1 and enbw == -1
