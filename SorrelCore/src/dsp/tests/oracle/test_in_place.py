"""Every operation with an input and an output of one type, called with a
separate output and with the same vector as both (its view moved off the start
of its block): the separate result matches NumPy, and the in-place result
equals it, or the call is refused with 8005."""
import numpy
import pytest
import scipy.special

INVALID_INPUT_PARAMETER = 8005
N = 64
rng = numpy.random.default_rng(4711)


def floor_parts(x):
    return numpy.floor(x.real) + 1j * numpy.floor(x.imag) if numpy.iscomplexobj(x) else numpy.floor(x)


def ceil_parts(x):
    return numpy.ceil(x.real) + 1j * numpy.ceil(x.imag) if numpy.iscomplexobj(x) else numpy.ceil(x)


def upsample(x, factor):
    out = numpy.zeros(len(x) * factor, dtype=x.dtype)
    out[::factor] = x
    return out


def moving_average(x, width):
    out = x.copy()
    half = (width - 1) // 2
    for i in range(half, len(x) - half):
        out[i] = numpy.mean(x[i - half:i - half + width])
    return out


def all_lags(a, b):
    m = max(len(a), len(b))
    full = numpy.correlate(a, b, "full")
    out = numpy.zeros(2 * m - 1, dtype=full.dtype)
    out[m - len(b):m - len(b) + len(full)] = full
    return out


COMMON = [
    ("downsample", 3, lambda x, p: x[::3]),
    ("upsample", 3, lambda x, p: upsample(x, 3)),
    ("duplicate", 2, lambda x, p: numpy.repeat(x, 2)),
    ("derivative", 0, lambda x, p: numpy.diff(x)),
    ("copy_tail", 5, lambda x, p: x[5:]),
    ("append_self", 0, lambda x, p: numpy.concatenate([x, x])),
    ("floor", 0, lambda x, p: floor_parts(x)),
    ("ceil", 0, lambda x, p: ceil_parts(x)),
]

# (kind, name, parameter, reference, input domain)
ROWS = [(kind, name, p, ref, "any") for kind in ("real64", "cplx64", "real32", "cplx32")
        for name, p, ref in COMMON] + [
    ("real64", "abs", 0, lambda x, p: numpy.abs(x), "any"),
    ("real64", "sqr", 0, lambda x, p: x * x, "any"),
    ("real64", "sqrt", 0, lambda x, p: numpy.sqrt(x), "positive"),
    ("real64", "cos", 0, lambda x, p: numpy.cos(x), "any"),
    ("real64", "sin", 0, lambda x, p: numpy.sin(x), "any"),
    ("real64", "atan", 0, lambda x, p: numpy.arctan(x), "any"),
    ("real64", "log10", 0, lambda x, p: numpy.log10(x), "positive"),
    ("real64", "ln", 0, lambda x, p: numpy.log(x), "positive"),
    ("real64", "exp", 0, lambda x, p: numpy.exp(x), "any"),
    ("real64", "erf", 0, lambda x, p: scipy.special.erf(x), "any"),
    ("real64", "pow10", 0, lambda x, p: 10.0 ** x, "any"),
    ("real64", "pow", 2.5, lambda x, p: x ** numpy.float32(2.5), "positive"),
    ("real64", "sinc", 0, lambda x, p: numpy.sinc(x / numpy.pi), "any"),
    ("real64", "diff", 0, lambda x, p: numpy.diff(x), "any"),
    ("real64", "ave_self", 0, lambda x, p: x, "any"),
    ("real64", "atan2_self", 0, lambda x, p: numpy.arctan2(x, x), "any"),
    ("real64", "fftshift", 0, lambda x, p: numpy.fft.fftshift(x), "any"),
    ("real64", "cumsum", 0, lambda x, p: numpy.cumsum(x), "any"),
    ("real64", "unwrap", 2 * numpy.pi, lambda x, p: numpy.unwrap(x), "phase"),
    ("real64", "moving_average", 5, lambda x, p: moving_average(x, 5), "any"),
    ("real64", "conv_self", 0, lambda x, p: numpy.convolve(x, x), "any"),
    ("cplx64", "ft_forward", 0, lambda x, p: numpy.fft.fft(x), "any"),
    ("cplx64", "ft_inverse", 0, lambda x, p: numpy.fft.ifft(x), "any"),
    ("cplx64", "flip", 0, lambda x, p: x[::-1], "any"),
    ("cplx64", "conjflip", 0, lambda x, p: numpy.conj(x[::-1]), "any"),
    ("cplx64", "conj", 0, lambda x, p: numpy.conj(x), "any"),
    ("cplx64", "sqr", 0, lambda x, p: x * x, "any"),
    ("cplx64", "sqrt", 0, lambda x, p: numpy.sqrt(x), "any"),
    ("cplx64", "chirpz", 0, lambda x, p: numpy.fft.fft(x), "any"),
    ("real32", "window", 0, lambda x, p: x / len(x), "any"),
    ("real32", "crosscorr_self", 0, lambda x, p: all_lags(x, x), "any"),
    ("real32", "detect_max", 4, lambda x, p: x.reshape(-1, 4).max(axis=1), "any"),
    ("real32", "flip", 0, lambda x, p: x[::-1], "any"),
    ("cplx32", "ft_forward", 0, lambda x, p: numpy.fft.fft(x), "any"),
    ("cplx32", "fft_forward", 0, lambda x, p: numpy.fft.fft(x), "any"),
    ("cplx32", "dft_inverse", 0, lambda x, p: numpy.fft.ifft(x), "any"),
    ("cplx32", "window", 0, lambda x, p: x / len(x), "any"),
    ("cplx32", "shiftfreq", 0.1234, lambda x, p: x * numpy.exp(2j * numpy.pi * p * numpy.arange(len(x))), "any"),
    ("cplx32", "crosscorr_self", 0, lambda x, p: all_lags(x, x), "any"),
    ("cplx32", "chirpz", 0, lambda x, p: numpy.fft.fft(x), "any"),
]


def make_input(kind, domain):
    if domain == "phase":
        return (numpy.cumsum(rng.uniform(-1.2, 1.2, N)) + numpy.pi) % (2 * numpy.pi) - numpy.pi
    x = rng.uniform(0.1, 3.0, N) if domain == "positive" else rng.uniform(-3.0, 3.0, N)
    if kind.startswith("cplx"):
        x = x + 1j * rng.uniform(-3.0, 3.0, N)
    return x


def rounded(kind, x):
    """The input as the vector holds it."""
    if kind.endswith("32"):
        return x.astype(numpy.complex64 if numpy.iscomplexobj(x) else numpy.float32).astype(
            complex if numpy.iscomplexobj(x) else float)
    return x


@pytest.mark.parametrize("kind, name, p, reference, domain", ROWS, ids=[f"{r[0]}-{r[1]}" for r in ROWS])
def test_in_place_equals_a_separate_output_or_is_refused(oracle, kind, name, p, reference, domain):
    x = rounded(kind, make_input(kind, domain))
    want = reference(x, p)
    codes, separate, same = oracle.in_place(kind, name, x, p)
    assert codes[0] == 0
    single = kind.endswith("32")
    scale = max(1.0, numpy.max(numpy.abs(want)))
    # The single-precision chirp-z keeps its single-precision 2 pi.
    tolerance = 2e-5 if single and name == "chirpz" else 3e-6 if single else 1e-12
    assert len(separate) == len(want)
    assert numpy.max(numpy.abs(separate - want), initial=0.0) <= scale * tolerance
    if codes[1] == INVALID_INPUT_PARAMETER:
        return
    assert codes[1] == 0
    assert len(same) == len(separate)
    assert numpy.max(numpy.abs(same - separate), initial=0.0) <= scale * (3e-6 if single else 1e-12)


def test_chirp_z_in_place_is_refused(oracle):
    for kind in ("cplx64", "cplx32"):
        codes, _, _ = oracle.in_place(kind, "chirpz", make_input(kind, "any"))
        assert codes == (0, INVALID_INPUT_PARAMETER)
