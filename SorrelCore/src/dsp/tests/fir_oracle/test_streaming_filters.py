"""The streaming FIR filter against scipy.signal.lfilter carried on by its
final state, and the decimation filter stage by stage against upfirdn."""
import numpy
import pytest
import scipy.signal

rng = numpy.random.default_rng(1032)

HALF_BAND_ODD = [0.3106239, -0.0849921, 0.0339994, -0.0128340, 0.0039867, -0.0008924, 0.0001090]


def half_band():
    h = numpy.zeros(27)
    h[13] = 0.5
    for k, v in enumerate(HALF_BAND_ODD):
        h[13 - (2 * k + 1)] = h[13 + (2 * k + 1)] = v
    return numpy.float32(h).astype(float)


def lfilter_blocks(h, x, blocks):
    zi = numpy.zeros(len(h) - 1, dtype=x.dtype)
    out, start = [], 0
    for b in blocks:
        y, zi = scipy.signal.lfilter(h, [1.0], x[start:start + b], zi=zi)
        out.append(y)
        start += b
    return numpy.concatenate(out)


@pytest.mark.parametrize("n_taps", [1, 3, 27, 101])
@pytest.mark.parametrize("blocks", [[1000], [3, 500, 1, 496], [17] * 40 + [320]])
@pytest.mark.parametrize("complex_data", [False, True])
def test_blocks_continue_like_lfilter_with_its_state(fir, n_taps, blocks, complex_data):
    h = numpy.float32(rng.normal(size=n_taps)).astype(float)
    n = sum(blocks)
    x = rng.normal(size=n) + (1j * rng.normal(size=n) if complex_data else 0)
    x = x.astype(complex if complex_data else float)
    got = fir.stream(h, x, blocks)
    want = lfilter_blocks(h, x, blocks)
    assert len(got) == n
    assert numpy.allclose(got, want, atol=1e-5 * numpy.sqrt(n_taps) * 4)
    # One call over the whole signal gives the same.
    whole = fir.stream(h, x, [n])
    assert numpy.allclose(got, whole, atol=1e-5)


def test_discarded_transient_is_the_valid_part(fir):
    h = numpy.float32(rng.normal(size=9)).astype(float)
    x = rng.normal(size=200)
    got = fir.stream(h, x, [200], discard=True)
    want = scipy.signal.lfilter(h, [1.0], x)[8:]
    assert len(got) == 192
    assert numpy.allclose(got, want, atol=1e-5)


def reference_decimation(h, x, stages):
    """Per stage: upfirdn by 2 gives every second value of the full
    convolution; the transient (its first (N - 1) / 2 values) is dropped and
    the values that need input past the end are cut."""
    n_taps = len(h)
    for _ in range(stages):
        valid = len(x) - n_taps + 1
        if valid < 2:
            return x[:0]
        y = scipy.signal.upfirdn(h, x, down=2)
        skip = (n_taps - 1) // 2
        x = y[skip:skip + (valid + 1) // 2]
    return x


@pytest.mark.parametrize("stages, n", [(1, 60), (2, 118), (2, 301), (3, 500), (2, 78), (4, 1000)])
@pytest.mark.parametrize("complex_data", [False, True])
def test_decimation_matches_upfirdn_stage_by_stage(fir, stages, n, complex_data):
    h = half_band()
    x = rng.normal(size=n) + (1j * rng.normal(size=n) if complex_data else 0)
    got = fir.decimate(stages, h, x)
    want = reference_decimation(h, x, stages)
    assert len(got) == len(want)
    assert numpy.allclose(got, want, atol=1e-5)


def test_decimated_ramp(fir):
    got = fir.decimate(2, half_band(), numpy.arange(118.0))
    assert len(got) == 10
    assert got[-1] == pytest.approx(75.00014, abs=1e-4)
