import numpy
import pytest

rng = numpy.random.default_rng(17)
A16 = rng.integers(-32768, 32768, 200)
B16 = rng.integers(-32768, 32768, 200)
A32 = rng.integers(-2**31, 2**31, 200)
B32 = rng.integers(-2**31, 2**31, 200)
LIMITS = {16: (-2**15, 2**15 - 1), 32: (-2**31, 2**31 - 1)}

# The exact results before saturation, in Python's unbounded integers.
EXACT = {
    "add": lambda a, b, c: a + b,
    "sub": lambda a, b, c: a - b,
    "mul": lambda a, b, c: a * b,
    "addc": lambda a, b, c: a + c,
    "subc": lambda a, b, c: a - c,
}


@pytest.mark.parametrize("bits,a,b,c", [(16, A16, B16, -12345), (32, A32, B32, -2**30 - 7)])
@pytest.mark.parametrize("op", sorted(EXACT))
def test_arithmetic_saturates(oracle, op, bits, a, b, c):
    exact = numpy.array([EXACT[op](int(x), int(y), c) for x, y in zip(a, b)], dtype=object)
    expected = numpy.clip(exact, *LIMITS[bits]).astype(numpy.int64)
    numpy.testing.assert_array_equal(oracle.integer(op, bits, a, b, c), expected)


def test_sixteen_bit_constant_product_saturates(oracle):
    expected = numpy.clip(A16.astype(numpy.int64) * 3, *LIMITS[16])
    numpy.testing.assert_array_equal(oracle.integer("mulc", 16, A16, c=3), expected)


def test_thirty_two_bit_constant_product_wraps(oracle):
    expected = (A32.astype(numpy.int64) * 7).astype(numpy.int32)
    numpy.testing.assert_array_equal(oracle.integer("mulc", 32, A32, c=7), expected)


@pytest.mark.parametrize("bits,a", [(16, A16), (16, numpy.full(10, 30000)), (32, A32), (32, numpy.full(3, 2**31 - 1))])
def test_sum_and_extrema(oracle, bits, a):
    assert oracle.integer("sum", bits, a)[0] == numpy.clip(int(numpy.sum(a.astype(object))), *LIMITS[bits])
    assert oracle.integer("max", bits, a)[0] == a.max()
    assert oracle.integer("min", bits, a)[0] == a.min()
