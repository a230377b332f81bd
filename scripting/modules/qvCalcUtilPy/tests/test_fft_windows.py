"""The FFT window tables by name against SciPy and the windows' formulas,
their coherent gain and equivalent noise bandwidth, and GetENBW."""

import numpy as np
import pytest
from scipy.signal import get_window

import qvCalcUtilPy as cu


def formula(name, n):
    """The window of name over n points by its formula, period from point 0."""
    h = n // 2
    x = np.arange(n) - h
    phi, theta = np.pi * x / n, 2 * np.pi * x / n
    cosine_sums = {
        "hamming": [0.54, 0.46], "blackman": [0.42, 0.5, 0.08], "rosenfield": [0.381, 0.5, 0.119],
        "blackmanharris3a": [0.44959, 0.49364, 0.05677], "blackmanharris3b": [0.42323, 0.49755, 0.07922],
        "blackmanharris4a": [0.40217, 0.49703, 0.09892, 0.00188],
        "blackmanharris4b": [0.35875, 0.48829, 0.14128, 0.01168],
    }
    if name in cosine_sums:
        return sum(a * np.cos(k * theta) for k, a in enumerate(cosine_sums[name]))
    sinc2 = np.where(theta == 0, 1.0, np.sin(2 * theta) / np.where(theta == 0, 1, 2 * theta))
    return {
        "parzen": 1 - np.abs(x) / (h + 1), "welch": 1 - (x / (h + 1)) ** 2, "bartlett": 1 - np.abs(x) / h,
        "rootsine": np.sqrt(np.cos(phi)), "sinelobe": np.cos(phi), "hanning": np.cos(phi) ** 2,
        "sinecubed": np.cos(phi) ** 3, "sinetothe4th": np.cos(phi) ** 4,
        "flattop": (0.54 + 0.46 * np.cos(theta)) * sinc2,
    }[name]


def nyquist(n, alpha):
    h = n // 2
    w = np.zeros(n)
    for k in range(h):
        t = (alpha + 1) * k / h
        v = 1.0 if t <= 1 - alpha else (1 - np.sin((t - 1) * np.pi / (2 * alpha))) / 2
        w[h + k] = w[h - 1 - k] = v
    return w


def gain(w, s):
    g = w.sum() / s
    return g, s * (w ** 2).sum() / w.sum() ** 2


@pytest.mark.parametrize("name,scipy_name", [("hanning", "hann"), ("hamming", "hamming"),
                                             ("blackman", "blackman"), ("blackmanharris4b", "blackmanharris"),
                                             ("blackmanharris 4b", "blackmanharris")])
def test_windows_match_scipy_periodic_windows(name, scipy_name):
    g, enbw, w = cu.MakeFFTWindowTable(512, name)
    expected = get_window(scipy_name, 512, fftbins=True)
    # SciPy's coefficients of the 4-term Blackman-Harris are the same to 5 digits
    np.testing.assert_allclose(w, expected, atol=1e-12)
    assert (g, enbw) == pytest.approx(gain(expected, 512), rel=1e-12)


NAMES = ["parzen", "welch", "bartlett", "rootsine", "sinelobe", "hanning", "sinecubed", "sinetothe4th", "flattop",
         "hamming", "blackman", "rosenfield", "blackmanharris3a", "blackmanharris3b", "blackmanharris4a",
         "blackmanharris4b"]


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("n", [300, 301])
def test_windows_match_their_formulas_with_zero_padding(name, n):
    g, enbw, w = cu.MakeFFTWindowTable(n, name)
    assert len(w) == 512
    np.testing.assert_allclose(w[:n], formula(name, n), atol=1e-12)
    assert not w[n:].any()
    assert w[n // 2] == pytest.approx(1.0)
    assert (g, enbw) == pytest.approx(gain(w[:n], 512), rel=1e-12)


@pytest.mark.parametrize("spaced", ["blackmanharris 3a", "blackmanharris 3b", "blackmanharris 4a",
                                    "blackmanharris 4b"])
def test_spaced_spellings_give_the_same_table(spaced):
    assert np.array_equal(cu.MakeFFTWindowTable(100, spaced)[2],
                          cu.MakeFFTWindowTable(100, spaced.replace(" ", ""))[2])


def test_hanning_of_1000_points():
    g, enbw, w = cu.MakeFFTWindowTable(1000, "hanning")
    assert len(w) == 1024 and not w[1000:].any()
    assert g == pytest.approx(500 / 1024, rel=1e-12)
    assert enbw == pytest.approx(1.536, rel=1e-12)


@pytest.mark.parametrize("name", ["unknown", "Hanning", "hanning ", ""])
def test_an_unknown_name_is_rectangular(name):
    g, enbw, w = cu.MakeFFTWindowTable(1000, name)
    assert np.array_equal(w, np.r_[np.ones(1000), np.zeros(24)])
    assert g == pytest.approx(1000 / 1024) and enbw == pytest.approx(1024 / 1000)


@pytest.mark.parametrize("n", [64, 65])
@pytest.mark.parametrize("alpha,used", [(0.1, 0.1), (0.35, 0.35), (1.0, 1.0), (2.0, 1.0)])
def test_nyquistfigure(n, alpha, used):
    g, enbw, w = cu.MakeFFTWindowTable(n, "nyquistfigure", alpha)
    np.testing.assert_allclose(w[:n], nyquist(n, used), atol=1e-12)
    assert (g, enbw) == pytest.approx(gain(w[:n], len(w)), rel=1e-12)


@pytest.mark.parametrize("alpha", [0.0, -1.0, float("nan")])
def test_nyquistfigure_without_roll_off_is_flat(alpha):
    w = cu.MakeFFTWindowTable(64, "nyquistfigure", alpha)[2]
    assert np.array_equal(w, np.ones(64))


def test_nyquistfigure_default_roll_off_is_a_tenth():
    assert np.array_equal(cu.MakeFFTWindowTable(64, "nyquistfigure")[2],
                          cu.MakeFFTWindowTable(64, "nyquistfigure", 0.1)[2])


def test_table2_pads_to_the_larger_size():
    g, enbw, w = cu.MakeFFTWindowTable2(1000, 4096, "blackman")
    assert len(w) == 4096 and not w[1000:].any()
    np.testing.assert_allclose(w[:1000], formula("blackman", 1000), atol=1e-12)
    assert (g, enbw) == pytest.approx(gain(w[:1000], 4096), rel=1e-12)
    assert len(cu.MakeFFTWindowTable2(1000, 100, "blackman")[2]) == 1024


@pytest.mark.parametrize("n", [0, -3])
def test_an_empty_window(n):
    assert cu.MakeFFTWindowTable(n, "hanning") == (0.0, 0.0, pytest.approx(np.zeros(1)))


def test_one_point_window_is_its_centre():
    assert cu.MakeFFTWindowTable(1, "bartlett")[:2] == (1.0, 1.0)


def test_get_enbw():
    assert cu.GetENBW(np.ones(1024)) == (1.0, 1.0)
    w = get_window("hann", 1000, fftbins=True)
    assert cu.GetENBW(w) == pytest.approx(gain(w, 1024), rel=1e-12)
    # ENBW equals the summed power of the transform of the normalised window
    spectrum = np.fft.fft(np.r_[w, np.zeros(24)] / (w.sum() / 1024)) / 1024
    assert cu.GetENBW(w)[1] == pytest.approx((np.abs(spectrum) ** 2).sum(), rel=1e-12)
    assert cu.GetENBW(np.zeros(0)) == (0.0, 0.0)
    with pytest.raises(ValueError, match="^array must be one-dimensional and of type DOUBLE$"):
        cu.GetENBW(np.ones(4, dtype=np.int32))
    with pytest.raises(ValueError, match="^array must be contiguous$"):
        cu.GetENBW(np.ones(8)[::2])
