"""Both block engines against direct convolution: the overlap-add engine
against numpy.convolve, the overlap-save engine against
scipy.signal.oaconvolve (inside the record) and the circular convolution of
its first and last block (at the record's ends)."""

import numpy as np
import pytest
import scipy.signal

from conftest import ptr

NO_STOP = -1


def random_complex(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) + 1j * rng.standard_normal(n)


def grid_table(taps, lags, grid):
    """The grid spectrum of an impulse response whose tap i has the lag lags[i]."""
    h = np.zeros(grid, complex)
    h[np.asarray(lags) % grid] = taps
    H = np.fft.fft(h)
    return np.ascontiguousarray(H.real), np.ascontiguousarray(H.imag)


def split(z):
    """Copies of the parts (the engines may write into them)."""
    return np.array(z.real, dtype=float), np.array(z.imag, dtype=float)


def overlap_add(engines, grid, margin, phases, table, z, write_back=False, stop_after=NO_STOP, fill=0.0,
                into=0):
    """into: 1 the inverse transforms run out of place (the transform's copy
    form), 2 the phases also through the transform's two steps; plus 4 the
    phases added onto the outputs a group at a time."""
    inI, inQ = split(z)
    outI = np.full(max(phases, 0) * len(z), fill)
    outQ = np.full(max(phases, 0) * len(z), fill)
    result = engines.probeOverlapAdd(grid, margin, phases, int(write_back), ptr(table[0]), ptr(table[1]),
                                     ptr(inI), ptr(inQ), len(z), ptr(outI) if phases > 0 else None,
                                     ptr(outQ) if phases > 0 else None, stop_after, int(into))
    return result, inI + 1j * inQ, outI + 1j * outQ


def overlap_save(engines, grid, phases, table, z, write_back=False, stop_after=NO_STOP, fill=0.0):
    re, im = split(z)
    outRe = np.full(max(phases, 0) * len(z), fill)
    outIm = np.full(max(phases, 0) * len(z), fill)
    result = engines.probeOverlapSave(grid, phases, int(write_back), ptr(table[0]), ptr(table[1]), ptr(re),
                                      ptr(im), len(z), ptr(outRe) if phases > 0 else None,
                                      ptr(outIm) if phases > 0 else None, stop_after)
    return result, re + 1j * im, outRe + 1j * outIm


# --- Overlap-add: (grid G, margin M); blocks of G - 2M samples.

OVERLAP_ADD_SETUPS = [(2048, 512), (256, 64), (512, 64)]


def overlap_add_case(grid, margin, n, seed):
    lags = np.arange(-margin, margin)
    taps = random_complex(2 * margin, seed) * np.exp(-np.abs(lags) / (margin / 4))
    want = np.convolve(random_complex(n, seed + 1), taps)[margin:margin + n]
    return random_complex(n, seed + 1), grid_table(taps, lags, grid), want


@pytest.mark.parametrize("grid, margin", OVERLAP_ADD_SETUPS)
def test_overlap_add_is_the_zero_delay_linear_convolution(engines, grid, margin):
    block = grid - 2 * margin
    for n in [1, 5, margin, block - 1, block, block + 1, 2 * block + margin, 3 * block + 7]:
        z, table, want = overlap_add_case(grid, margin, n, n)
        result, _, out = overlap_add(engines, grid, margin, 1, table, z, fill=np.nan)
        assert result == 0
        np.testing.assert_allclose(out, want, atol=1e-9, err_msg="n=%d" % n)
        # Written back, with and without outputs: the same values in the input.
        for phases in (0, 1):
            result, written, out = overlap_add(engines, grid, margin, phases, table, z, write_back=True)
            assert result == 0
            np.testing.assert_allclose(written, want, atol=1e-9, err_msg="n=%d P=%d" % (n, phases))
            if phases:
                np.testing.assert_allclose(out, want, atol=1e-9)


@pytest.mark.parametrize("grid, margin", OVERLAP_ADD_SETUPS)
@pytest.mark.parametrize("phases", [2, 3, 11])
@pytest.mark.parametrize("into", [0, 1, 2])
def test_overlap_add_phases_interpolate_between_the_samples(engines, grid, margin, phases, into):
    block = grid - 2 * margin
    n = 6 * block + 5
    z, table, want = overlap_add_case(grid, margin, n, 11)
    result, _, out = overlap_add(engines, grid, margin, phases, table, z, fill=np.nan, into=into)
    assert result == 0
    np.testing.assert_allclose(out[::phases], want, atol=1e-9)
    # A tone of whole cycles per grid, passed unfiltered, lands on the tone
    # at the fractional times (away from the record's ends).
    w = 2 * np.pi * 9 / grid
    t = np.arange(n)
    identity = (np.ones(grid), np.zeros(grid))
    _, _, out = overlap_add(engines, grid, margin, phases, identity, np.exp(1j * w * t), into=into)
    times = np.arange(phases * n) / phases
    inner = slice(phases * block, phases * (n - block))
    assert np.abs(out[inner] - np.exp(1j * w * times[inner])).max() < 0.02


@pytest.mark.parametrize("grid, margin", OVERLAP_ADD_SETUPS)
@pytest.mark.parametrize("into", [1, 2])
def test_overlap_add_out_of_place_transforms_give_the_in_place_values(engines, grid, margin, into):
    # The copy form of the transform is the in-place one on a copy, and its
    # two steps are the copy form, so every phase and the written-back input
    # come out the same to the bit.
    block = grid - 2 * margin
    for n in [7, block + 3, 3 * block + margin]:
        z, table, _ = overlap_add_case(grid, margin, n, 3)
        in_place = overlap_add(engines, grid, margin, 5, table, z, write_back=True)
        other = overlap_add(engines, grid, margin, 5, table, z, write_back=True, into=into)
        assert in_place[0] == other[0] == 0
        np.testing.assert_array_equal(other[1], in_place[1])
        np.testing.assert_array_equal(other[2], in_place[2])


@pytest.mark.parametrize("grid, margin", OVERLAP_ADD_SETUPS)
@pytest.mark.parametrize("into", [0, 2])
def test_overlap_add_phase_groups_give_the_phase_by_phase_values(engines, grid, margin, into):
    # Adding the phases onto the outputs a group of 8 at a time does the
    # same operation on every output value as one pass per phase: whole and
    # partial groups, records shorter than a block and ending in a margin.
    block = grid - 2 * margin
    for phases in [2, 7, 8, 9, 16, 19]:
        for n in [5, block + 3, 3 * block + margin]:
            z, table, _ = overlap_add_case(grid, margin, n, phases)
            for write_back in (False, True):
                each = overlap_add(engines, grid, margin, phases, table, z, write_back, fill=np.nan, into=into)
                grouped = overlap_add(engines, grid, margin, phases, table, z, write_back, fill=np.nan,
                                      into=into + 4)
                assert each[0] == grouped[0] == 0
                assert not np.isnan(grouped[2]).any()
                np.testing.assert_array_equal(grouped[1], each[1])
                np.testing.assert_array_equal(grouped[2], each[2])


@pytest.mark.parametrize("grid, margin", OVERLAP_ADD_SETUPS)
def test_overlap_add_check_stops_after_a_block_and_a_later_run_is_whole(engines, grid, margin):
    block = grid - 2 * margin
    n = 4 * block
    z, table, want = overlap_add_case(grid, margin, n, 5)
    result, _, out = overlap_add(engines, grid, margin, 1, table, z, stop_after=1, fill=np.nan)
    assert result == -1
    # Blocks 0 and 1 are done: results up to where block 2 would add are final,
    # and nothing beyond block 1's frame was written.
    final = 2 * block - margin
    np.testing.assert_allclose(out[:final], want[:final], atol=1e-9)
    assert np.isnan(out[2 * block + margin:]).all()
    result, _, out = overlap_add(engines, grid, margin, 1, table, z)
    assert result == 0
    np.testing.assert_allclose(out, want, atol=1e-9)


# --- Overlap-save: grid N, blocks of N overlapping by N/2.

def overlap_save_case(grid, n, seed):
    quarter = grid // 4
    lags = np.arange(-quarter, quarter + 1)
    taps = random_complex(len(lags), seed) * np.exp(-np.abs(lags) / (quarter / 3))
    z = random_complex(n, seed + 1)
    table = grid_table(taps, lags, grid)
    want = scipy.signal.oaconvolve(z, taps)[quarter:quarter + n]
    # The record's ends: the circular convolution of the first and last block.
    H = table[0] + 1j * table[1]
    want[:quarter] = np.fft.ifft(np.fft.fft(z[:grid]) * H)[:quarter]
    want[n - quarter:] = np.fft.ifft(np.fft.fft(z[n - grid:]) * H)[grid - quarter:]
    return z, table, want


@pytest.mark.parametrize("grid", [256, 1024])
def test_overlap_save_is_the_linear_convolution_inside_and_circular_at_the_ends(engines, grid):
    for n in [grid, grid + 1, grid + grid // 2 - 1, grid + grid // 2, 2 * grid, 3 * grid + 5]:
        z, table, want = overlap_save_case(grid, n, n)
        result, _, out = overlap_save(engines, grid, 1, table, z, fill=np.nan)
        assert result == 0
        np.testing.assert_allclose(out, want, atol=1e-9, err_msg="n=%d" % n)
        for phases in (0, 1):
            result, written, _ = overlap_save(engines, grid, phases, table, z, write_back=True)
            assert result == 0
            np.testing.assert_allclose(written, want, atol=1e-9, err_msg="n=%d P=%d" % (n, phases))


@pytest.mark.parametrize("grid", [256, 1024])
def test_overlap_save_phases_keep_the_filtered_record_on_phase_zero(engines, grid):
    z, table, want = overlap_save_case(grid, 3 * grid + 5, 3)
    result, _, out = overlap_save(engines, grid, 4, table, z)
    assert result == 0
    np.testing.assert_allclose(out[::4], want, atol=1e-9)
    w = 2 * np.pi * 5 / grid
    n = 4 * grid
    identity = (np.ones(grid), np.zeros(grid))
    _, _, out = overlap_save(engines, grid, 4, identity, np.exp(1j * w * np.arange(n)))
    times = np.arange(4 * n) / 4
    np.testing.assert_allclose(out, np.exp(1j * w * times), atol=1e-9)


@pytest.mark.parametrize("grid", [256, 1024])
def test_overlap_save_refuses_a_short_record_and_stops_on_the_check(engines, grid):
    z, table, want = overlap_save_case(grid, 3 * grid, 7)
    result, untouched, out = overlap_save(engines, grid, 1, table, z[:grid - 1], write_back=True, fill=np.nan)
    assert result == -1
    np.testing.assert_array_equal(untouched, z[:grid - 1])
    assert np.isnan(out).all()
    result, _, out = overlap_save(engines, grid, 1, table, z, stop_after=0, fill=np.nan)
    assert result == -1
    # Block 0 gives its first three quarters; block 1 would start there.
    np.testing.assert_allclose(out[:3 * grid // 4], want[:3 * grid // 4], atol=1e-9)
    assert np.isnan(out[3 * grid // 4:]).all()
