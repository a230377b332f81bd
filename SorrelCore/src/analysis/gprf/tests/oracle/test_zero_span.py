"""Software zero span against SciPy's lfilter and NumPy's convolve."""

import ctypes
import os

import numpy
import pytest
import scipy.signal

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
STAGE_TAPS = 65
RBW_TAPS = 40


def _ptr(a):
    return a.ctypes.data_as(DOUBLE_P)


class ZeroSpan:
    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelZeroSpanOracle.so"))
        self.lib.sorrel_zero_span_coefficients.argtypes = [DOUBLE_P]
        self.lib.sorrel_zero_span_rbw_taps.argtypes = [ctypes.c_double] * 4 + [DOUBLE_P]
        self.lib.sorrel_zero_span_apply.argtypes = [
            ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.c_longlong, ctypes.c_double, DOUBLE_P,
            ctypes.c_int, ctypes.c_int, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P]

    def coefficients(self):
        h = numpy.zeros(STAGE_TAPS)
        self.lib.sorrel_zero_span_coefficients(_ptr(h))
        return h

    def rbw_taps(self, decimated_rate, rbw, bandwidth=40.0, filter_rate=50.0):
        taps = numpy.zeros(RBW_TAPS)
        self.lib.sorrel_zero_span_rbw_taps(bandwidth, filter_rate, decimated_rate, rbw, _ptr(taps))
        return taps

    def apply(self, x, rbw, input_decimation, fs, settling=True, unit=2, bandwidth=40.0, filter_rate=50.0):
        iq = numpy.ascontiguousarray(numpy.column_stack([x.real, x.imag]).ravel())
        out = numpy.zeros(len(x))
        rate = ctypes.c_double(0)
        n = self.lib.sorrel_zero_span_apply(bandwidth, filter_rate, rbw, input_decimation, fs, _ptr(iq), len(x),
                                            int(settling), unit, _ptr(out), len(out), ctypes.byref(rate))
        assert n >= 0
        return out[:n], rate.value


@pytest.fixture(scope="module")
def zero_span():
    return ZeroSpan()


def signal(n, seed):
    rng = numpy.random.default_rng(seed)
    x = rng.standard_normal(n) + 1j * rng.standard_normal(n)
    return x.astype(numpy.complex64).astype(complex)


def reference(x, h, stages, taps, settling):
    """Each stage: lfilter over the block, its first 64 outputs (the stage's
    charge) dropped, every second value kept; then the full convolution
    with the RBW taps cut to the block's length."""
    for _ in range(stages):
        x = scipy.signal.lfilter(h, 1.0, x)[STAGE_TAPS - 1:][::2]
    y = numpy.convolve(x, taps)[:len(x)]
    return numpy.abs(y[RBW_TAPS - 1:] if settling else y)


def test_stage_coefficients_are_a_symmetric_unit_gain_low_pass(zero_span):
    h = zero_span.coefficients()
    numpy.testing.assert_array_equal(h, h[::-1])
    assert h.sum() == pytest.approx(1.0, abs=1e-6)
    w, response = scipy.signal.freqz(h, worN=[0.0, 0.2 * numpy.pi, 0.8 * numpy.pi, numpy.pi])
    assert abs(response[1]) == pytest.approx(1.0, abs=0.01)  # pass band
    assert abs(response[2]) < 1e-3                            # stop band


@pytest.mark.parametrize("rbw, input_decimation, stages", [
    (1.0, 1, 2), (1.0, 2, 1), (0.3, 1, 4), (0.3, 4, 2), (1.0, 4, 0), (5.0, 1, 0)])
@pytest.mark.parametrize("settling", [True, False])
def test_cascade_and_rbw_filter_match_scipy(zero_span, rbw, input_decimation, stages, settling):
    fs = 50.0
    n = 3000
    x = signal(n, int(rbw * 100) + input_decimation)
    out, rate = zero_span.apply(x, rbw, input_decimation, fs, settling)
    assert rate == pytest.approx(fs / (2 ** stages * input_decimation))
    expected = reference(x, zero_span.coefficients(), stages, zero_span.rbw_taps(rate, rbw), settling)
    assert len(out) == len(expected)
    numpy.testing.assert_allclose(out, expected, rtol=0, atol=2e-4 * expected.max())


def test_dbm_is_the_magnitude_as_peak_voltage(zero_span):
    x = signal(2000, 5)
    linear, _ = zero_span.apply(x, 1.0, 1, 50.0, unit=2)
    dbm, _ = zero_span.apply(x, 1.0, 1, 50.0, unit=0)
    numpy.testing.assert_allclose(dbm, 20 * numpy.log10(linear) + 10, atol=1e-4)
