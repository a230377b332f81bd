"""Every conversion in its four forms against NumPy, computed with the
constants each form is stated to hold."""

import numpy
import pytest

lg = numpy.log10


def f(v):
    """The single-precision value of v, as a double."""
    return float(numpy.float32(v))


E = f(1e-40)
D13, D47, D107, D73, D515 = 13.0102999566398, 46.9897000433602, 106.9897000433602, 73.0102999566398, 51.5266223748352
F13, F47, F107, F73, F515 = f(D13), f(D47), f(D107), f(D73), f(D515)


def p10(x):
    return 10.0 ** x


def offset(c32, c64):
    """A row whose four forms add the constant (single precision in the float forms)."""
    return (lambda x: x + c32, lambda x: x + c64, lambda x: x + c32, lambda x: x + c64)


# name: (float scalar, double scalar, VecReal32, VecReal64)
ROWS = {
    "Watt2dBm": (lambda x: 10 * lg(1000 * x + E), lambda x: 10 * lg(1000 * x + E),
                 lambda x: 10 * lg(x) + 30, lambda x: 10 * lg(x) + 30),
    "dBm2Watt": (lambda x: p10(f(0.1) * x) * 0.001, lambda x: p10(0.1 * x) * 0.001,
                 lambda x: p10((x - 30) / 10), lambda x: p10((x - 30) / 10)),
    "dBW2dBm": offset(30, 30),
    "dBm2dBW": offset(-30, -30),
    "dBm2dBuW": offset(30, 30),
    "dBuW2dBm": offset(-30, -30),
    "Volt2dBm": (lambda x: 20 * lg(f(20 ** 0.5) * x + E), lambda x: 20 * lg(4.472136008548048 * x + E),
                 lambda x: 20 * lg(x) + F13, lambda x: 20 * lg(x) + F13),
    "dBm2Volt": (lambda x: p10(f(0.05) * x) * f(0.05 ** 0.5), lambda x: p10(0.05 * x) * f(0.05 ** 0.5),
                 lambda x: p10((x - F13) / 20), lambda x: p10((x - F13) / 20)),
    "PeakVolt2dBm": (lambda x: 20 * lg(x + E) + 10, lambda x: 20 * lg(x + E) + 10,
                     lambda x: 20 * lg(x) + 10, lambda x: 20 * lg(x) + 10),
    "dBm2PeakVolt": (lambda x: p10(f(0.05) * (x - 10)), lambda x: p10(0.05 * (x - 10)),
                     lambda x: p10((x - 10) / 20), lambda x: p10((x - 10) / 20)),
    "Volt2Watt": (lambda x: x * x * f(0.02), lambda x: x * x * 0.02, lambda x: x ** 2 / 50, lambda x: x ** 2 / 50),
    "Watt2Volt": (lambda x: (50 * x) ** 0.5,) * 4,
    "dBm2dBV": offset(-F13, -F13),
    "dBV2dBm": offset(F13, F13),
    "dBm2dBmV": offset(F47, D47),
    "dBmV2dBm": offset(-F47, -D47),
    "dBm2dBuV": offset(F107, D107),
    "dBuV2dBm": offset(-F107, -D107),
    "dBm2dBuVm": offset(F107, D107),
    "dBuVm2dBm": offset(-F107, -D107),
    "dBm2uA": (lambda x: p10((x + D73) * 0.05), lambda x: p10((x + D73) * 0.05),
               lambda x: p10((x + F73) / 20), lambda x: p10((x + D73) / 20)),
    "uA2dBm": (lambda x: 20 * lg(x) - D73, lambda x: 20 * lg(x) - D73,
               lambda x: 20 * lg(x) - F73, lambda x: 20 * lg(x) - D73),
    "dBm2dBuA": offset(F73, D73),
    "dBuA2dBm": offset(-F73, -D73),
    "dBm2dBmA": offset(F13, D13),
    "dBmA2dBm": offset(-F13, -D13),
    "dBV2Volt": (lambda x: p10(f(0.05) * x), lambda x: p10(0.05 * x), lambda x: p10(x / 20), lambda x: p10(x / 20)),
    "Volt2dBV": (lambda x: 20 * lg(x + E), lambda x: 20 * lg(x + E), lambda x: 20 * lg(x), lambda x: 20 * lg(x)),
    "dBV2Watt": (lambda x: p10(f(0.1) * (x + F13)) * 0.001, lambda x: p10(0.1 * (x + F13)) * 0.001,
                 lambda x: p10(x / 10) * f(0.02), lambda x: p10(x / 10) * f(0.02)),
    "Watt2dBV": (lambda x: 10 * lg(1000 * x + E) - F13, lambda x: 10 * lg(1000 * x + E) - F13,
                 lambda x: 10 * lg(50 * x), lambda x: 10 * lg(50 * x)),
    "dBuAm2dBm": offset(F515 - F107, D515 - D107),
    "dBm2dBuAm": offset(F107 - F515, D107 - D515),
}

LEVELS = numpy.array([-120.0, -47.3, -10.0, 0.0, 13.5, 30.0])
LINEAR = numpy.array([1e-9, 3.7e-5, 0.2, 1.0, 2.5, 50.0])


def inputs(name):
    linear_in = name.startswith(("Watt2", "Volt2", "PeakVolt2", "uA2"))
    return LINEAR if linear_in else LEVELS


def test_table_covers_every_conversion(units):
    assert sorted(units.names()) == sorted(ROWS)
    assert len(units.names()) == 32


@pytest.mark.parametrize("name", sorted(ROWS))
@pytest.mark.parametrize("form", ["f32", "f64", "v32", "v64"])
def test_conversion_matches_numpy(units, name, form):
    single = form.endswith("32")
    x = inputs(name)
    if single:
        x = x.astype(numpy.float32).astype(float)
    expected = ROWS[name][["f32", "f64", "v32", "v64"].index(form)](x)
    got = units.convert(name, form, x)
    # Single-precision forms round their intermediate values to float.
    rtol, atol = (4e-6, 2e-5) if single else (1e-12, 1e-11)
    numpy.testing.assert_allclose(got, expected, rtol=rtol, atol=atol)


@pytest.mark.parametrize("name", ["Watt2dBm", "dBm2Volt", "dBuAm2dBm"])
@pytest.mark.parametrize("form", ["v32", "v64"])
def test_vector_forms_in_place(units, name, form):
    x = inputs(name)
    numpy.testing.assert_array_equal(units.convert(name, form, x, in_place=True), units.convert(name, form, x))


def test_scalar_logarithms_of_zero_stay_finite(units):
    for form in ("f32", "f64"):
        assert units.convert("Watt2dBm", form, [0.0])[0] == pytest.approx(10 * lg(1000 * 0 + E))
        assert units.convert("Watt2dBm", form, [0.0])[0] == pytest.approx(-400, abs=0.01)
        assert units.convert("Volt2dBm", form, [0.0])[0] == pytest.approx(-800, abs=0.01)
        assert units.convert("Volt2dBV", form, [0.0])[0] == pytest.approx(-800, abs=0.01)
        assert units.convert("PeakVolt2dBm", form, [0.0])[0] == pytest.approx(-790, abs=0.01)


@pytest.mark.parametrize("form", ["v32", "v64"])
def test_angles(units, form):
    degrees = numpy.array([0.0, 45.0, 90.0, 180.0, -270.0])
    single = form == "v32"
    factor = f(numpy.pi / 180) if single else 0.01745329251994
    radians = units.convert("Deg2Rad", form, degrees)
    numpy.testing.assert_allclose(radians, degrees * factor, rtol=1e-7 if single else 1e-15)
    back = units.convert("Rad2Deg", form, [numpy.pi])
    assert back[0] == pytest.approx(180.0, rel=1e-6 if single else 1e-12)
    numpy.testing.assert_array_equal(units.convert("Deg2Rad", form, degrees, in_place=True), radians)


@pytest.mark.parametrize("form", ["f32", "f64", "v32", "v64"])
def test_stated_examples(units, form):
    tol = 1e-5 if form.endswith("32") else 1e-9
    assert units.convert("Watt2dBm", form, [0.001])[0] == pytest.approx(0, abs=tol)
    assert units.convert("dBm2Watt", form, [30])[0] == pytest.approx(1, rel=tol)
    back = units.convert("dBm2Watt", form, units.convert("Watt2dBm", form, [0.2]))[0]
    assert abs(back - 0.2) < 9e-6
    assert units.convert("Volt2dBm", form, [1])[0] == pytest.approx(13.0103, abs=1e-4)
    assert units.convert("PeakVolt2dBm", form, [1])[0] == pytest.approx(10, abs=tol)
    assert units.convert("dBm2Volt", form, [0])[0] == pytest.approx(0.2236068, abs=1e-6)
    assert units.convert("Volt2Watt", form, [1])[0] == pytest.approx(0.02, rel=tol)
    assert units.convert("Watt2Volt", form, [0.02])[0] == pytest.approx(1, rel=tol)
    assert units.convert("dBm2dBuV", form, [0])[0] == pytest.approx(106.9897, abs=1e-4)
    x = numpy.array([-30.0, 0.0, 12.5])
    numpy.testing.assert_array_equal(units.convert("dBuAm2dBm", form, x),
                                     units.convert("dBuVm2dBm", form, x + (F515 if form.endswith("32") else D515)))
