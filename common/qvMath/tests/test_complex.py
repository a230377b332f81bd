import cmath
import math

import pytest

# Points away from branch cuts and overflow, where the library's formulas and
# cmath must agree.
POINTS = [complex(0.5, 0.25), complex(-1.5, 2.0), complex(3.0, -0.75), complex(-0.2, -1.1),
          complex(2.0, 0.0), complex(0.0, -3.0)]

UNARY = {
    "c_exp": cmath.exp,
    "c_log": cmath.log,
    "c_sin": cmath.sin,
    "c_cos": cmath.cos,
    "c_tan": cmath.tan,
    "c_sinh": cmath.sinh,
    "c_cosh": cmath.cosh,
    "c_tanh": cmath.tanh,
    "c_sqrt": cmath.sqrt,
    "c_conj": lambda z: z.conjugate(),
    "c_conv": lambda z: z,
    "c_abs": abs,
    "c_arg": cmath.phase,
}

BINARY = {
    "c_add": lambda a, b: a + b,
    "c_sub": lambda a, b: a - b,
    "c_mul": lambda a, b: a * b,
    "c_div": lambda a, b: a / b,
    "c_pow": lambda a, b: a ** b,
}


@pytest.mark.parametrize("name", sorted(UNARY))
@pytest.mark.parametrize("z", POINTS)
def test_unary_functions_match_cmath(call_complex, name, z):
    got = call_complex(name, z.real, z.imag)
    assert got == pytest.approx(UNARY[name](z), rel=1e-13, abs=1e-14)


@pytest.mark.parametrize("name", sorted(BINARY))
@pytest.mark.parametrize("a,b", list(zip(POINTS, POINTS[1:] + POINTS[:1])))
def test_binary_functions_match_cmath(call_complex, name, a, b):
    got = call_complex(name, a.real, a.imag, b.real, b.imag)
    assert got == pytest.approx(BINARY[name](a, b), rel=1e-13, abs=1e-14)


def test_modulus_neither_overflows_nor_underflows(call_complex):
    assert call_complex("c_abs", 1e200, 1e200) == pytest.approx(math.sqrt(2) * 1e200, rel=1e-15)
    assert call_complex("c_abs", 3e-200, 4e-200) == pytest.approx(5e-200, rel=1e-15)
    assert call_complex("c_abs", 0.0, -7.0) == 7.0
    assert call_complex("c_abs", -7.0, 0.0) == 7.0


def test_division_by_tiny_divisor_stays_finite(call_complex):
    got = call_complex("c_div", 1e-10, 2e-10, 0.0, 1e-300)
    assert got == pytest.approx(complex(2e290, -1e290), rel=1e-14)
    got = call_complex("c_div", 1.0, 1.0, 1e-300, 1e-300)
    assert got == pytest.approx(complex(1e300, 0.0), rel=1e-14)


def test_square_root_of_negative_reals(call_complex):
    # A zero imaginary part with a minus sign still gives +2i.
    for zero in (0.0, -0.0):
        got = call_complex("c_sqrt", -4.0, zero)
        assert got.real == 0.0 and got.imag == pytest.approx(2.0, rel=1e-15)
    assert call_complex("c_sqrt", -4.0, -1e-12) == pytest.approx(complex(0.0, -2.0), abs=1e-12)
    assert call_complex("c_sqrt", 0.0, 0.0) == 0


def test_argument_covers_the_half_open_interval(call_complex):
    assert call_complex("c_arg", -1.0, 0.0) == pytest.approx(math.pi)
    assert call_complex("c_arg", 0.0, -1.0) == pytest.approx(-math.pi / 2)


def test_power_takes_the_principal_branch(call_complex):
    # (-1)^0.5 through log(-1) = i pi gives i, not -i.
    assert call_complex("c_pow", -1.0, 0.0, 0.5, 0.0) == pytest.approx(1j, abs=1e-15)
