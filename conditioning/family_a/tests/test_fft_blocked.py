"""The blocked FFT and its reordering against numpy.fft."""

import numpy as np
import pytest

from conftest import ptr, random_iq


def transform(lib, x, n):
    re, im = x.real.copy(), x.imag.copy()
    result = lib.probeFftBlocked(n, ptr(re), ptr(im))
    return result, re + 1j * im


# The probe built on a single-size transform of at most 1024 points, as the
# EDGE libraries are: every size above 1024 needs the blocks.
@pytest.mark.parametrize("size", [2048, 4096, 8192, 16384, 32768, 65536])
def test_forward_and_inverse_equal_numpy(fsp_passes, size):
    x = random_iq(size, size)
    result, forward = transform(fsp_passes, x, size)
    assert result == 0
    np.testing.assert_allclose(forward, np.fft.fft(x) / size, atol=1e-12 * np.sqrt(size))
    result, back = transform(fsp_passes, x, -size)
    assert result == 1
    np.testing.assert_allclose(back, np.fft.ifft(x) * size, atol=1e-9 * np.sqrt(size))


@pytest.mark.parametrize("size", [2, 256, 1024])
def test_small_sizes_are_the_radix2_transform(fsp_passes, size):
    x = random_iq(size, 3)
    for n in (size, -size):
        result, blocked = transform(fsp_passes, x, n)
        re, im = x.real.copy(), x.imag.copy()
        assert result == fsp_passes.probeFftRadix2(n, ptr(re), ptr(im))
        np.testing.assert_array_equal(blocked, re + 1j * im)
    np.testing.assert_allclose(transform(fsp_passes, x, size)[1], np.fft.fft(x) / size, atol=1e-13)


@pytest.mark.parametrize("n", [0, 3, 3000, -6144, 2 ** 25])
def test_sizes_that_are_not_powers_of_two_leave_the_arrays(fsp_passes, n):
    x = random_iq(64, 4)
    re, im = x.real.copy(), x.imag.copy()
    assert fsp_passes.probeFftBlocked(n, ptr(re), ptr(im)) == -1
    np.testing.assert_array_equal(re + 1j * im, x)
    assert fsp_passes.probeFftBlocked(2048, None, None) == -1


def bit_reversed(i, bits):
    return int(format(i, "0%db" % bits)[::-1], 2)


@pytest.mark.parametrize("m,b", [(16, 4), (64, 8), (4096, 1024)])
def test_bit_reverse_blocks(fsp, m, b):
    x = np.arange(m, dtype=float)
    re, im = x.copy(), -x
    fsp.probeBitRevBlocks(m, b, ptr(re), ptr(im))
    bits_m, bits_b = int(np.log2(m)), int(np.log2(b))
    whole = [bit_reversed(i, bits_m) for i in range(m)]
    expected = [whole[(i // b) * b + bit_reversed(i % b, bits_b)] for i in range(m)]
    np.testing.assert_array_equal(re, expected)
    np.testing.assert_array_equal(im, -np.array(expected, dtype=float))


def test_bit_reverse_blocks_does_nothing_for_one_block(fsp):
    x = np.arange(1024, dtype=float)
    re, im = x.copy(), x.copy()
    fsp.probeBitRevBlocks(1024, 1024, ptr(re), ptr(im))
    np.testing.assert_array_equal(re, x)
