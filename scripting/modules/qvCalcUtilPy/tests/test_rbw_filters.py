"""Resolution-bandwidth weight tables, their sums over FFT-ordered power
traces and the video-bandwidth filter, against NumPy."""

import math

import numpy as np
import pytest

import qvCalcUtilPy as cu

RNG = np.random.default_rng(628)


def sub_points(k):
    return k - 0.5 + 0.1 * np.arange(10)


def test_rect_table():
    w = cu.MakeWeightTable(1e6, 1e3, "rect")
    assert len(w) == 501
    assert (w[:500] == 1.0).all()
    assert w[500] == pytest.approx(np.mean(np.abs(sub_points(500)) <= 500))


def test_narrow_gaussian_uses_the_bin_width_as_sigma():
    w = cu.MakeWeightTable(3e3, 1e3, "gaussian")
    assert len(w) == 2
    for k in range(2):
        assert w[k] == pytest.approx(np.mean(np.exp(-sub_points(k) ** 2 / (2 * 3.0 ** 2))))


@pytest.mark.parametrize("args", [(1e3, 0.0, "rect"), (1e6, 1e3, "box"), (0.0, 1e3, "gaussian"),
                                  (-1.0, 1e3, "rect"), (float("nan"), 1e3, "rect")])
def test_no_shape_gives_the_unit_table(args):
    assert list(cu.MakeWeightTable(*args)) == [1.0]


def test_unknown_name_below_four_bins_is_zero():
    assert list(cu.MakeWeightTable(3e3, 1e3, "box")) == [0.0, 0.0]


def raised_cosine(e, width, a, root):
    if e <= width * (1 - a) / 2:
        return 1.0
    if e > width * (1 + a) / 2:
        return 0.0
    if root:
        return math.cos((a + 2 * e / width - 1) * math.pi / (4 * a))
    return (1 - math.sin((2 * e / width - 1) * math.pi / (2 * a))) / 2


@pytest.mark.parametrize("name,root", [("nyquist", False), ("raisedcosine", False), ("rootnyquist", True),
                                       ("rootraisedcosine", True)])
@pytest.mark.parametrize("alpha,used", [(0.5, 0.5), (0.22, 0.22), (3.0, 1.0)])
def test_raised_cosine_tables(name, root, alpha, used):
    w_bins = 40.0
    width = w_bins * math.pi / (math.pi + (4 - math.pi) * used) if root else w_bins
    w = cu.MakeWeightTable(40e3, 1e3, name, alpha)
    assert len(w) == 1 + int((used + 1) * width / 2)
    expected = [np.mean([raised_cosine(abs(x), width, used, root) for x in sub_points(k)]) for k in range(len(w))]
    np.testing.assert_allclose(w, expected, rtol=1e-12, atol=1e-15)


# within the sampling of each bin at ten points
@pytest.mark.parametrize("name,tolerance", [("gaussian", 0.005), ("rect", 0.005), ("nyquist", 0.005),
                                            ("rootnyquist", 0.02)])
def test_two_sided_area_is_the_bandwidth_in_bins(name, tolerance):
    w = cu.MakeWeightTable(100e3, 1e3, name)
    assert w[0] + 2 * w[1:].sum() == pytest.approx(100.0, rel=tolerance)


def rbw_reference(p, enbw, weight, data):
    m = len(data)
    half = m // 2

    def at(f):
        f = min(max(f, half - m), half - 1)
        return data[f + m if f < 0 else f]

    f = p if p < half else p - m
    return (weight[0] * at(f) + sum(weight[k] * (at(f - k) + at(f + k)) for k in range(1, len(weight)))) / enbw


@pytest.mark.parametrize("m", [64, 65])
def test_rbw_sums_wrap_dc_and_hold_the_edges(m):
    data, weight = RNG.uniform(size=m), cu.MakeWeightTable(7e3, 1e3, "gaussian")
    rslt = np.full(m, -1.0)
    cu.GetRBWData(0, m - 1, 1.7, weight, data, rslt)
    np.testing.assert_allclose(rslt, [rbw_reference(p, 1.7, weight, data) for p in range(m)], rtol=1e-12)


def test_rbw_range_wraps():
    data, weight = RNG.uniform(size=32), np.array([0.5, 0.25])
    rslt = np.full(32, -1.0)
    cu.GetRBWData(30, 2, 1.0, weight, data, rslt)
    points = [0, 1, 2, 30, 31]
    np.testing.assert_allclose(rslt[points], [rbw_reference(p, 1.0, weight, data) for p in points])
    assert (np.delete(rslt, points) == -1.0).all()


def test_rbw_near_the_highest_frequency_holds_its_value():
    data = np.arange(16.0)
    rslt = np.zeros(16)
    cu.GetRBWData(7, 7, 1.0, np.array([0.0, 0.0, 1.0]), data, rslt)
    assert rslt[7] == data[5] + data[7]  # index 9 would be the lowest frequency: held at index 7


def test_rbw_in_place():
    data, weight = RNG.uniform(size=32), np.array([0.5, 0.25, 0.125])
    expected = [rbw_reference(p, 2.0, weight, data) for p in range(32)]
    cu.GetRBWData(0, 31, 2.0, weight, data, data)
    np.testing.assert_allclose(data, expected, rtol=1e-12)


def test_get_power():
    data = RNG.uniform(size=16)
    assert cu.GetPower(-1, 1.0, np.array([1.0]), data) == data[-1]
    assert cu.GetPower(16 + 3, 1.0, np.array([1.0]), data) == data[3]
    weight = np.array([0.5, 0.3, 0.1])
    assert cu.GetPower(8, 0.9, weight, data) == pytest.approx(rbw_reference(8, 0.9, weight, data))
    with pytest.raises(ValueError, match="^out of range$"):
        cu.GetPower(-17, 1.0, np.array([1.0]), data)
    with pytest.raises(ValueError, match="^weight must have one point or more$"):
        cu.GetPower(0, 1.0, np.zeros(0), data)


def vbw_reference(vbw, sweep, data):
    n = len(data)
    h = n // 2
    M = 2 * (1 << max(n - 1, 0).bit_length())
    weight = cu.MakeWeightTable(vbw, 0.5 / sweep, "gaussian", 0.0)
    gains = np.zeros(M)
    for k in range(M):
        d = min(k, M - k)
        gains[k] = weight[d] if d < len(weight) else 0.0
    x = np.zeros(M, dtype=complex)
    x[:n] = np.roll(data, -h)
    y = np.fft.ifft(np.fft.fft(x) * gains)
    return np.roll(np.abs(y[:n]), h)


@pytest.mark.parametrize("n", [100, 101])
def test_vbw_filter_against_numpy(n):
    data = RNG.uniform(size=n)
    out = cu.VBWFilter(2e3, 0.01, data)  # 0.5/sweep = 50 Hz grid, w = 40 bins
    np.testing.assert_allclose(out, vbw_reference(2e3, 0.01, data), atol=1e-5)
    assert out.std() < data.std()


@pytest.mark.parametrize("n", [100, 101])
def test_vbw_filter_with_a_huge_bandwidth_passes_the_trace(n):
    data = RNG.normal(size=n)
    before = data.copy()
    out = cu.VBWFilter(1e12, 1.0, data)
    np.testing.assert_allclose(out, np.abs(data), atol=1e-5)
    assert np.array_equal(data, before)


def test_vbw_filter_refusals():
    assert len(cu.VBWFilter(1e3, 1.0, np.zeros(0))) == 0
    with pytest.raises(ValueError, match="^array must be contiguous$"):
        cu.VBWFilter(1e3, 1.0, np.ones(8)[::2])
