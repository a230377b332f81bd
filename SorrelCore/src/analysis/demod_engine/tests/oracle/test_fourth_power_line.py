import numpy
import pytest


@pytest.mark.parametrize("n, offset, w", [(1024, 0.07, 0.0), (16384, -0.021, 3e-4), (4096, 0.3, -1e-3)])
def test_the_fourth_power_line_is_numpys_strongest_bin(oracle, n, offset, w):
    # Offset-QPSK-like: independent I and Q levels at 8 samples per symbol,
    # Q half a symbol late, on a carrier of `offset` radians per sample.
    rng = numpy.random.default_rng(n)
    symbols = n // 8 + 2
    i = numpy.repeat(rng.choice([-1.0, 1.0], symbols), 8)[:n]
    q = numpy.repeat(rng.choice([-1.0, 1.0], symbols), 8)[4:n + 4]
    k = numpy.arange(n)
    z = (i + 1j * q) * numpy.exp(1j * (offset * k + 0.4)) + 0.05 * rng.normal(size=n)
    b, ratio, value = oracle.fourth_power_line(z, w)

    sequence = numpy.imag((z * numpy.exp(1j * w * k)) ** 4) / 8
    spectrum = numpy.fft.rfft(sequence) / n
    power = numpy.abs(spectrum[1:n // 2]) ** 2
    expected = 1 + int(numpy.argmax(power))
    assert b == expected
    assert ratio == pytest.approx(power.max() / power.mean(), rel=1e-9)
    assert value == pytest.approx(spectrum[expected], rel=1e-9)
    # The line of the real sequence sits at four times the carrier's size.
    assert abs(b - abs(4 * (offset + w)) * n / (2 * numpy.pi)) <= 1
