import ctypes
import ctypes.util

import pytest

FE_DIVBYZERO = 0x04


@pytest.mark.parametrize("value,high,low,swapped", [
    (0x12345678, 0x1234, 0x5678, 0x56781234),
    (0xFFFF0001, 0xFFFF, 0x0001, 0x0001FFFF),
    (0, 0, 0, 0),
])
def test_word_helpers(qvmath, value, high, low, swapped):
    assert qvmath.HighWord(value) == high
    assert qvmath.LowWord(value) == low
    assert qvmath.SwapWords(value) == swapped


def test_offset_huge_adds_a_signed_offset(qvmath):
    assert qvmath.OffsetHuge(0x10000, 0x20) == 0x10020
    assert qvmath.OffsetHuge(0x10000, -0x100) == 0xFF00


@pytest.mark.parametrize("tick1,tick2,seconds", [
    (100, 200, -0.1),
    (0xFFFFFFFF, 9, -0.01),  # tick2 lies 10 ticks ahead after the wrap
    (500, 500, 0.0),
    (200, 100, -(2**32 - 100) * 0.001),  # never positive
])
def test_tick_to_second(qvmath, tick1, tick2, seconds):
    out = ctypes.c_double(1.0)
    qvmath.TickToSecond(0.001, tick1, tick2, ctypes.byref(out))
    assert out.value == pytest.approx(seconds, rel=1e-12, abs=1e-15)


@pytest.mark.parametrize("a,b,expected", [
    (7, 0, 123), (7, 2, 3), (-7, 2, -3), (-2147483648, -1, 123), (-2147483648, 2, -1073741824),
])
def test_integer_probe(qvmath, a, b, expected):
    assert qvmath.Test8087Int(a, b) == expected


def float_probe(qvmath, a, b):
    out = ctypes.c_double(0.0)
    qvmath.Test8087Float(a, b, ctypes.byref(out))
    return out.value


def test_float_probe_with_masked_exceptions_divides(qvmath):
    assert float_probe(qvmath, 1.0, 4.0) == 0.25
    assert float_probe(qvmath, 1.0, 0.0) == float("inf")


def test_float_probe_reports_an_unmasked_zero_divide(qvmath):
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    libm.feenableexcept(FE_DIVBYZERO)
    try:
        faulted = float_probe(qvmath, 1.0, 0.0)
        fine = float_probe(qvmath, 1.0, 4.0)
    finally:
        libm.fedisableexcept(FE_DIVBYZERO)
    assert (faulted, fine) == (456.0, 0.25)
