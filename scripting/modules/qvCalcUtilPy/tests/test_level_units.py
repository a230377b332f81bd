"""Level units: the fixed conversions, dB ratios, levels from powers and the
general re-unit through watts, with units given as str and as bytes."""

import math

import numpy as np
import pytest

import qvCalcUtilPy as cu

LOG2 = 0.30102999566398119523
RNG = np.random.default_rng(125)

# From power P in W, and back, by unit kind.
FROM_W = {
    "dBm": lambda p: 10 * np.log10(p) + 30,
    "dBuV": lambda p: 10 * np.log10(p) + 140 - 10 * LOG2,
    "V": lambda p: np.sqrt(50 * p),
    "uV": lambda p: 1e6 * np.sqrt(50 * p),
    "W": lambda p: p,
}
TO_W = {
    "dBm": lambda x: 10 ** (x / 10 - 3),
    "dBuV": lambda x: 10 ** (x / 10 - 14 + LOG2),
    "V": lambda x: 0.02 * x**2,
    "uV": lambda x: 0.02 * (x / 1e6) ** 2,
    "W": lambda x: x,
}
# Every text of a unit kind, as str and as Latin-1 bytes.
TEXTS = {
    "dBm": ["dBm", b"dBm"],
    "dBuV": ["dBuV", "dB\u00b5V", b"dB\xb5V"],
    "V": ["V", b"V"],
    "uV": ["uV", "\u00b5V", b"\xb5V"],
    "W": ["W", "mW", "dbm", b"W"],
}
ALL_TEXTS = [(kind, text) for kind, texts in TEXTS.items() for text in texts]


def masked(kind, src, mask):
    """Expected (data, mask) of a fixed masked conversion."""
    with np.errstate(all="ignore"):
        if kind in ("WTodBm", "WTodBuV"):
            ok = (src > 0) & (mask == 0)
            return np.where(ok, FROM_W[kind[3:]](src), -1000.0), np.where(ok, 0, -1)
        if kind in ("dBmToW", "dBuVToW"):
            return np.where(mask == 0, TO_W[kind[:-3]](src), 0.0), np.zeros_like(mask)
        fn = FROM_W["V"] if kind == "WToV" else TO_W["V"]
        ok = (src >= 0) & (mask == 0)
        return np.where(ok, fn(src), 0.0), np.where(ok, 0, -1)


def simple(kind, src):
    expected, _ = masked(kind, src, np.zeros(len(src), dtype=np.int32))
    return expected


CONVERSIONS = ["WTodBm", "dBmToW", "WTodBuV", "dBuVToW", "WToV", "VToW"]


@pytest.mark.parametrize("kind", CONVERSIONS)
def test_fixed_conversions(kind):
    src = np.concatenate([RNG.uniform(-1, 1, 40), [0.0, -0.0, 1e-300]])
    if kind.endswith("ToW") and kind != "VToW":
        src = RNG.uniform(-150, 150, 43)
    mask = RNG.choice(np.array([0, -1, 3], dtype=np.int32), len(src))
    dst, dmask = np.full(len(src), 9.0), np.full(len(src), 9, dtype=np.int32)
    assert getattr(cu, kind)(src, mask, dst, dmask) is None
    ed, em = masked(kind, src, mask)
    np.testing.assert_allclose(dst, ed, rtol=1e-13)
    np.testing.assert_array_equal(dmask, em)

    out = np.full(len(src), 9.0)
    getattr(cu, kind + "Simple")(src, out)
    np.testing.assert_allclose(out, simple(kind, src), rtol=1e-13)


@pytest.mark.parametrize("method,value,mask,result,result_mask", [
    ("WTodBm", 0.001, 0, 0.0, 0),
    ("WTodBm", 0.0, 0, -1000.0, -1),
    ("WTodBm", 5.0, -1, -1000.0, -1),
    ("dBmToW", 0.0, 0, 0.001, 0),
    ("dBmToW", 0.0, -1, 0.0, 0),
    ("WTodBuV", 1.0, 0, 136.98970004336, 0),
    ("dBuVToW", 136.98970004336018, 0, 1.0, 0),
    ("WToV", 0.02, 0, 1.0, 0),
    ("VToW", -1.0, 0, 0.0, -1),
])
def test_named_cases(method, value, mask, result, result_mask):
    dst, dmask = np.zeros(1), np.full(1, 7, dtype=np.int32)
    getattr(cu, method)(np.array([value]), np.array([mask], dtype=np.int32), dst, dmask)
    assert dst[0] == pytest.approx(result, rel=1e-12, abs=1e-15)
    assert dmask[0] == result_mask


def test_get_ratio():
    dB = RNG.uniform(-100, 100, 64)
    ratio = np.zeros(64)
    cu.GetRatio(dB, ratio)
    np.testing.assert_allclose(ratio, 10 ** (dB / 10), rtol=1e-14)


@pytest.mark.parametrize("kind,text", ALL_TEXTS)
@pytest.mark.parametrize("start,stop", [(3, 40), (40, 3), (-5, 500)])
def test_levels_from_powers(kind, text, start, stop):
    w = np.concatenate([RNG.uniform(0, 2, 45), [0.0, 0.0, 1e-3, 1.0, 0.02]])
    data, mask = np.full(50, 9.0), np.full(50, 9, dtype=np.int32)
    lo, hi = sorted(np.clip([start, stop], 0, 49))
    points = np.zeros(50, dtype=bool)
    points[lo:hi + 1] = True
    with np.errstate(all="ignore"):
        level = FROM_W[kind](w)
    ok = w > 0 if kind.startswith("dB") else np.ones(50, dtype=bool)
    cu.GetAmplFDomainData(start, stop, w, data, mask, text)
    np.testing.assert_allclose(data, np.where(points, np.where(ok, level, -1000.0), 9.0), rtol=1e-14)
    np.testing.assert_array_equal(mask, np.where(points, np.where(ok, 0, -1), 9))


@pytest.mark.parametrize("text", ["V", "uV", b"\xb5V"])
def test_levels_from_powers_without_a_voltage(text):
    # A negative (or not-a-number) power has no voltage: such a point is
    # invalid, 0.0 with mask -1, as WToV and ReUnitData from watts give it.
    w = np.array([-0.5, -1e-300, np.nan, 0.0, 0.02])
    data, mask = np.full(5, 9.0), np.full(5, 9, dtype=np.int32)
    cu.GetAmplFDomainData(0, 4, w, data, mask, text)
    scale = 1.0 if text == "V" else 1e6
    np.testing.assert_array_equal(data, [0.0, 0.0, 0.0, 0.0, scale])
    np.testing.assert_array_equal(mask, [-1, -1, -1, 0, 0])
    reunit, rmask = np.zeros(5), np.zeros(5, dtype=np.int32)
    cu.ReUnitData("W", w, np.zeros(5, dtype=np.int32), text, reunit, rmask)
    np.testing.assert_array_equal(reunit, data)
    np.testing.assert_array_equal(rmask, mask)


def test_levels_from_powers_in_watts_copy_negative_powers():
    w = np.array([-0.5, 0.25])
    data, mask = np.zeros(2), np.full(2, 9, dtype=np.int32)
    cu.GetAmplFDomainData(0, 1, w, data, mask, "W")
    np.testing.assert_array_equal(data, w)
    np.testing.assert_array_equal(mask, [0, 0])


@pytest.mark.parametrize("src_kind,src_text", ALL_TEXTS[::2] + [("dBuV", b"dB\xb5V"), ("uV", b"\xb5V")])
@pytest.mark.parametrize("dst_kind,dst_text", ALL_TEXTS[1::2] + [("dBuV", "dB\u00b5V")])
def test_reunit_through_watts(src_kind, src_text, dst_kind, dst_text):
    n = 30
    src = RNG.uniform(-80, 80, n) if src_kind.startswith("dB") else RNG.uniform(-0.5, 2, n)
    smask = RNG.choice(np.array([0, -1, 2], dtype=np.int32), n)
    watts = np.where(smask == -1, 0.0, TO_W[src_kind](src))
    ok = watts > 0 if dst_kind.startswith("dB") else watts >= 0
    with np.errstate(all="ignore"):
        value = FROM_W[dst_kind](watts)
    bad = -1000.0 if dst_kind.startswith("dB") else 0.0
    dst, dmask = np.zeros(n), np.zeros(n, dtype=np.int32)
    cu.ReUnitData(src_text, src, smask, dst_text, dst, dmask)
    np.testing.assert_allclose(dst, np.where(ok, value, bad), rtol=1e-12)
    np.testing.assert_array_equal(dmask, np.where(ok, smask, -1))


def test_reunit_named_cases():
    dst, dmask = np.zeros(1), np.zeros(1, dtype=np.int32)
    cu.ReUnitData("dBm", np.array([10.0]), np.zeros(1, dtype=np.int32), "V", dst, dmask)
    assert dst[0] == pytest.approx(math.sqrt(0.5), rel=1e-14) and dmask[0] == 0

    src, smask = np.array([0.5, 2.0, 0.0]), np.array([0, -1, 0], dtype=np.int32)
    cu.ReUnitData("W", src, smask, "W", dst := np.zeros(3), dmask := np.ones(3, dtype=np.int32))
    np.testing.assert_array_equal(dst, [0.5, 0.0, 0.0])
    np.testing.assert_array_equal(dmask, smask)

    cu.ReUnitData("dBm", np.array([5.0]), np.array([-1], dtype=np.int32), "dBm", dst := np.zeros(1),
                  dmask := np.zeros(1, dtype=np.int32))
    assert dst[0] == -1000.0 and dmask[0] == -1


def test_unit_texts_are_case_sensitive():
    dst, mask = np.zeros(1), np.zeros(1, dtype=np.int32)
    cu.GetAmplFDomainData(0, 0, np.array([0.001]), dst, mask, "DBM")
    assert dst[0] == 0.001


D = np.zeros(4)
L = np.zeros(4, dtype=np.int32)


@pytest.mark.parametrize("call,message", [
    (lambda: cu.WTodBm(D, D, D, L), "array must be one-dimensional and of type Long"),
    (lambda: cu.WTodBm(L, L, D, L), "array must be one-dimensional and of type DOUBLE"),
    (lambda: cu.WTodBm(D, L, D, np.zeros(5, dtype=np.int32)), "must be same length"),
    (lambda: cu.VToWSimple(D, np.zeros(8)[::2]), "array must be contiguous"),
    (lambda: cu.dBmToWSimple(D, np.zeros(3)), "must be same length"),
    (lambda: cu.ReUnitData("W", D, D, "W", D, L), "array must be one-dimensional and of type Long"),
    (lambda: cu.ReUnitData("W", D, L, "W", D, L[:3]), "must be same length"),
    (lambda: cu.GetAmplFDomainData(0, 1, D, D, D, "W"), "array must be one-dimensional and of type LONG"),
    (lambda: cu.GetAmplFDomainData(0, 1, D, D, L[:2], "W"), "must be same length"),
    (lambda: cu.GetRatio(D, np.zeros((2, 2))), "array must be one-dimensional and of type DOUBLE"),
])
def test_argument_errors(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message
