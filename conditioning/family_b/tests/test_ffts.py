"""The framework's transforms against numpy.fft: forward scaled by 1/N,
inverse unscaled."""

import numpy as np
import pytest

from conftest import ptr, random_iq

SINGLE = 2e-6  # relative error of the single-precision FFT


def relative_error(got, want):
    return np.linalg.norm(got - want) / np.linalg.norm(want)


def transform(lib, name, n, x, y):
    x, y = np.array(x, dtype=np.float64), np.array(y, dtype=np.float64)
    rc = getattr(lib, name)(n, ptr(x), ptr(y))
    return rc, x + 1j * y


@pytest.mark.parametrize("order", range(1, 25))
def test_ipp_fft_against_numpy_at_every_size(fsp, order):
    n = 1 << order
    x, y = random_iq(n, order)
    outRe, outIm = np.empty(n), np.empty(n)
    assert fsp.probeFftIpp(n, ptr(x), ptr(y), ptr(outRe), ptr(outIm)) == 0
    assert relative_error(outRe + 1j * outIm, np.fft.fft(x + 1j * y) / n) < SINGLE
    assert fsp.probeFftIpp(-n, ptr(x), ptr(y), ptr(outRe), ptr(outIm)) == 0
    assert relative_error(outRe + 1j * outIm, np.fft.ifft(x + 1j * y) * n) < SINGLE


@pytest.mark.parametrize("n", [0, 1, -1, 3, -3, 6, 1 << 25, -(1 << 25)])
def test_ipp_fft_refuses_sizes_and_leaves_outputs(fsp, n):
    # The refusal comes before any array is read, whatever the length.
    x, y = np.ones(4), np.ones(4)
    out = np.full(4, -7.0)
    assert fsp.probeFftIpp(n, ptr(x), ptr(y), ptr(out), ptr(out)) == -1
    np.testing.assert_array_equal(out, np.full(4, -7.0))
    # A refused size leaves no plan behind, and the next call makes one.
    rc, got = transform(fsp, "probeFftIppInPlace", 8, np.ones(8), np.zeros(8))
    assert rc == 0
    np.testing.assert_allclose(got, np.eye(8)[0], atol=1e-7)


def test_ipp_fft_alternating_sizes_and_in_place(fsp):
    for round in range(3):
        for n in (1024, 2048):
            x, y = random_iq(n, 10 * round + n)
            rc, got = transform(fsp, "probeFftIppInPlace", n, x, y)
            assert rc == 0
            assert relative_error(got, np.fft.fft(x + 1j * y) / n) < SINGLE


def test_ipp_fft_round_trip_and_constant(fsp):
    x, y = random_iq(2048, 5)
    rc, spectrum = transform(fsp, "probeFftIppInPlace", 2048, x, y)
    rc2, back = transform(fsp, "probeFftIppInPlace", -2048, spectrum.real, spectrum.imag)
    assert rc == rc2 == 0
    np.testing.assert_allclose(back, x + 1j * y, atol=1e-5)
    rc, ones = transform(fsp, "probeFftIppInPlace", 512, np.ones(512), np.zeros(512))
    np.testing.assert_allclose(ones, np.eye(512)[0], atol=1e-7)


SLOT_SIZES = [8192, 4096, 2048, 1024, 512, 256, 128, 64]


@pytest.mark.parametrize("n", SLOT_SIZES)
def test_slot_fft_every_size_from_one_sine_table(fsp, n):
    x, y = random_iq(n, n)
    rc, got = transform(fsp, "probeFftSlotInPlace", n, x, y)
    assert rc == 0
    np.testing.assert_allclose(got, np.fft.fft(x + 1j * y) / n, rtol=0, atol=1e-13)
    rc, got = transform(fsp, "probeFftSlotInPlace", -n, x, y)
    assert rc == 0
    np.testing.assert_allclose(got, np.fft.ifft(x + 1j * y) * n, rtol=0, atol=1e-10)


def test_slot_fft_kernel_direction(fsp):
    n, k = 64, 5
    signal = np.exp(2j * np.pi * k * np.arange(n) / n)
    rc, got = transform(fsp, "probeFftSlotInPlace", n, signal.real, signal.imag)
    np.testing.assert_allclose(got, np.eye(n)[k], atol=1e-14)


@pytest.mark.parametrize("n", SLOT_SIZES)
def test_slot_fft_copy_form_equals_in_place_and_keeps_inputs(fsp, n):
    for sign in (1, -1):
        x, y = random_iq(n, 3 * n)
        keep_x, keep_y = x.copy(), y.copy()
        outRe, outIm = np.empty(n), np.empty(n)
        assert fsp.probeFftSlotCopy(sign * n, ptr(x), ptr(y), ptr(outRe), ptr(outIm)) == 0
        np.testing.assert_array_equal(x, keep_x)
        np.testing.assert_array_equal(y, keep_y)
        rc, in_place = transform(fsp, "probeFftSlotInPlace", sign * n, x, y)
        np.testing.assert_array_equal(outRe + 1j * outIm, in_place)


def test_slot_fft_copy_onto_its_inputs(fsp):
    n = 256
    x, y = random_iq(n, 12)
    rc, want = transform(fsp, "probeFftSlotInPlace", n, x, y)
    same_re, same_im = x.copy(), y.copy()
    assert fsp.probeFftSlotCopy(n, ptr(same_re), ptr(same_im), ptr(same_re), ptr(same_im)) == 0
    np.testing.assert_array_equal(same_re + 1j * same_im, want)
    # Crossed (real out onto imaginary in) is refused, the arrays untouched.
    re, im, spare = x.copy(), y.copy(), np.full(n, -7.0)
    assert fsp.probeFftSlotCopy(n, ptr(re), ptr(im), ptr(im), ptr(spare)) == -1
    np.testing.assert_array_equal(im, y)
    np.testing.assert_array_equal(spare, np.full(n, -7.0))


@pytest.mark.parametrize("n", [0, 32, -32, 16384, 100, 1, -(2**31)])
def test_slot_fft_refused_sizes_leave_arrays(fsp, n):
    x, y = random_iq(128, 1)
    rc, got = transform(fsp, "probeFftSlotInPlace", n, x, y)
    assert rc == -1
    np.testing.assert_array_equal(got, x + 1j * y)
    out = np.full(128, -7.0)
    assert fsp.probeFftSlotCopy(n, ptr(x), ptr(y), ptr(out), ptr(out)) == -1
    np.testing.assert_array_equal(out, np.full(128, -7.0))


def test_radix2_rebuilds_tables_on_a_change_of_size(fsp):
    results = []
    for n in (1024, 256, 1024):
        x, y = random_iq(n, n)
        rc, got = transform(fsp, "probeFftRadix2", n, x, y)
        assert rc == 0
        np.testing.assert_allclose(got, np.fft.fft(x + 1j * y) / n, rtol=0, atol=1e-13)
        results.append(got)
    np.testing.assert_array_equal(results[0], results[2])
    x, y = random_iq(256, 9)
    rc, got = transform(fsp, "probeFftRadix2", -256, x, y)
    assert rc == 1
    np.testing.assert_allclose(got, np.fft.ifft(x + 1j * y) * 256, rtol=0, atol=1e-11)


@pytest.mark.parametrize("n", [2, 4, 8, 16384])
def test_radix2_smallest_and_largest_sizes(fsp, n):
    x, y = random_iq(n, n + 1)
    rc, got = transform(fsp, "probeFftRadix2", n, x, y)
    assert rc == 0
    np.testing.assert_allclose(got, np.fft.fft(x + 1j * y) / n, rtol=0, atol=1e-13)


@pytest.mark.parametrize("n", [0, 1, 3, 96, 32768, -32768, -(2**31)])
def test_radix2_refuses_sizes_outside_its_capacity(fsp, n):
    x, y = random_iq(64, 2)
    rc, got = transform(fsp, "probeFftRadix2", n, x, y)
    assert rc == -1
    np.testing.assert_array_equal(got, x + 1j * y)


def test_libraries_plan_at_the_same_time(tmp_path):
    """Each library carries its own plan cache over the process's one FFTW:
    two libraries planning new sizes in two threads at once still give the
    transform (FFTW's planner serialises itself)."""
    import os
    import threading

    from conftest import SIGNATURES
    from tavik_testlib import load_fresh_copy

    folder = os.environ["TAVIK_TEST_LIB_DIR"]
    failures = []

    def run(lib, seed):
        rng = np.random.default_rng(seed)
        for order in rng.permutation(np.arange(1, 15)):
            n = 1 << int(order)
            z = rng.standard_normal(n) + 1j * rng.standard_normal(n)
            x, y = z.real.copy(), z.imag.copy()
            out_re, out_im = np.zeros(n), np.zeros(n)
            if lib.probeFftIpp(n, ptr(x), ptr(y), ptr(out_re), ptr(out_im)) != 0:
                failures.append((seed, n, "refused"))
            elif relative_error(out_re + 1j * out_im, np.fft.fft(z) / n) > 10 * SINGLE:
                failures.append((seed, n, "wrong"))

    for round_ in range(4):
        libs = []
        for name in ("fsp_framework_probe_a.so", "fsp_framework_probe_b.so"):
            copy = tmp_path / str(round_)
            copy.mkdir(exist_ok=True)
            libs.append(load_fresh_copy(os.path.join(folder, name), copy, SIGNATURES))
        threads = [threading.Thread(target=run, args=(lib, 10 * round_ + k)) for k, lib in enumerate(libs)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == []
