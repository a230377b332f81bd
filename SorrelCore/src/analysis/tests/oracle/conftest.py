import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
INT_P = ctypes.POINTER(ctypes.c_int)


def _ptr(array):
    return array.ctypes.data_as(DOUBLE_P)


def _pack(values):
    """Real values as they are; complex values as interleaved (re, im) pairs."""
    if numpy.iscomplexobj(values):
        z = numpy.asarray(values, dtype=complex)
        return numpy.ascontiguousarray(numpy.column_stack([z.real, z.imag]).ravel()), True
    return numpy.ascontiguousarray(values, dtype=float), False


def _unpack(values, n, complex_data):
    return values[0:2 * n:2] + 1j * values[1:2 * n:2] if complex_data else values[:n].copy()


class AnalysisOracle:
    """The classes of Analysis.so, taking and giving NumPy arrays."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelAnalysisOracle.so"))
        lib = self.lib
        lib.analysis_minimum_phase.argtypes = [ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P]
        lib.analysis_iq_error.argtypes = [DOUBLE_P, DOUBLE_P, ctypes.c_int, ctypes.c_int, DOUBLE_P, DOUBLE_P]
        lib.analysis_rate_resample.argtypes = [ctypes.c_int] * 4 + [DOUBLE_P, ctypes.c_int, DOUBLE_P, INT_P]
        lib.analysis_arb_resample.argtypes = [ctypes.c_double, ctypes.c_double, ctypes.c_int, ctypes.c_double,
                                              ctypes.c_double, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P,
                                              INT_P, INT_P]
        lib.analysis_high_band.argtypes = [DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int, DOUBLE_P, DOUBLE_P,
                                           ctypes.c_int, ctypes.c_double, DOUBLE_P]
        lib.analysis_external_correction.argtypes = [DOUBLE_P, DOUBLE_P, INT_P, INT_P, DOUBLE_P, ctypes.c_int,
                                                     ctypes.c_double, ctypes.c_double, DOUBLE_P, DOUBLE_P, DOUBLE_P]
        lib.analysis_narrowband.argtypes = ([DOUBLE_P] + [ctypes.c_int] * 4 + [DOUBLE_P] * 3
                                            + [INT_P, ctypes.POINTER(ctypes.c_int32), DOUBLE_P, DOUBLE_P])
        lib.analysis_wideband.argtypes = ([DOUBLE_P] + [ctypes.c_int] * 4 + [DOUBLE_P] * 3
                                          + [INT_P, ctypes.POINTER(ctypes.c_uint32)])
        lib.analysis_if_lowpass.argtypes = [ctypes.c_int, DOUBLE_P, INT_P]
        lib.analysis_filter_generator.argtypes = ([ctypes.c_double] * 3 + [DOUBLE_P] * 3 + [ctypes.c_int] * 4
                                                  + [ctypes.POINTER(ctypes.c_uint32)] + [DOUBLE_P] * 3
                                                  + [INT_P, DOUBLE_P, DOUBLE_P])

    def narrowband(self, samples, setting=0, bits=18, taps=100):
        x = numpy.ascontiguousarray(samples, dtype=float)
        freq, mag, phase = numpy.zeros(1024), numpy.zeros(1024), numpy.zeros(1024)
        words = numpy.zeros(taps, dtype=numpy.int32)
        count, gain, delay = ctypes.c_int(0), ctypes.c_double(), ctypes.c_double()
        code = self.lib.analysis_narrowband(_ptr(x), len(x), setting, bits, taps, _ptr(freq), _ptr(mag),
                                            _ptr(phase), ctypes.byref(count),
                                            words.ctypes.data_as(ctypes.POINTER(ctypes.c_int32)),
                                            ctypes.byref(gain), ctypes.byref(delay))
        n = count.value
        return code, freq[:n], mag[:n], phase[:n], words

    def wideband(self, iq, setting=0, bits=18, taps=80):
        x, _ = _pack(numpy.asarray(iq, dtype=complex))
        freq, mag, phase = numpy.zeros(2048), numpy.zeros(2048), numpy.zeros(2048)
        words = numpy.zeros(4 * taps, dtype=numpy.uint32)
        count = ctypes.c_int(0)
        code = self.lib.analysis_wideband(_ptr(x), len(iq), setting, bits, taps, _ptr(freq), _ptr(mag),
                                          _ptr(phase), ctypes.byref(count),
                                          words.ctypes.data_as(ctypes.POINTER(ctypes.c_uint32)))
        n = count.value
        return code, freq[:n], mag[:n], phase[:n], words

    def minimum_phase(self, magnitude, precision=64):
        m = numpy.ascontiguousarray(magnitude, dtype=float)
        out = numpy.zeros(len(m))
        assert self.lib.analysis_minimum_phase(precision, _ptr(m), len(m), _ptr(out)) == 0
        return out

    def iq_error(self, measured, reference, correct):
        x, _ = _pack(measured)
        y, _ = _pack(reference)
        gain, quadrature = ctypes.c_double(), ctypes.c_double()
        assert self.lib.analysis_iq_error(_ptr(x), _ptr(y), len(measured), int(correct), ctypes.byref(gain),
                                          ctypes.byref(quadrature)) == 0
        return gain.value, quadrature.value, _unpack(x, len(measured), True)

    def rate_resample(self, x, flavor, in_rate=0, out_rate=0):
        d, complex_data = _pack(x)
        out = numpy.zeros(2 * len(x) * 20 + 16)
        count = ctypes.c_int(0)
        assert self.lib.analysis_rate_resample(flavor, in_rate, out_rate, int(complex_data), _ptr(d), len(x),
                                               _ptr(out), ctypes.byref(count)) == 0
        return _unpack(out, count.value, complex_data)

    def arb_resample(self, x, factor, window=90.0, steps=16, roll_off=0.9, alpha=6.1422):
        d, complex_data = _pack(x)
        out = numpy.zeros(2 * int(len(x) * max(factor, 1.0)) + 16)
        count, history = ctypes.c_int(0), ctypes.c_int(0)
        assert self.lib.analysis_arb_resample(factor, window, steps, roll_off, alpha, int(complex_data), _ptr(d),
                                              len(x), _ptr(out), ctypes.byref(count), ctypes.byref(history)) == 0
        return history.value, _unpack(out, count.value, complex_data)

    def high_band(self, rf, if_freq, values, freq, rf_freq):
        rf, if_freq, freq = (numpy.ascontiguousarray(v, dtype=float) for v in (rf, if_freq, freq))
        values = numpy.ascontiguousarray(values, dtype=float).ravel()
        out = numpy.zeros(len(freq))
        assert self.lib.analysis_high_band(_ptr(rf), len(rf), _ptr(if_freq), len(if_freq), _ptr(values), _ptr(freq),
                                           len(freq), rf_freq, _ptr(out)) == 0
        return out

    def external_correction(self, tables, use, freq, low, high):
        freqs = numpy.ascontiguousarray(numpy.concatenate([t[0] for t in tables]), dtype=float)
        values = numpy.ascontiguousarray(numpy.concatenate([t[1] for t in tables]), dtype=float)
        n = numpy.array([len(t[0]) for t in tables], dtype=numpy.int32)
        flags = numpy.array([int(u) for u in use], dtype=numpy.int32)
        freq = numpy.ascontiguousarray(freq, dtype=float)
        out = numpy.zeros(len(freq))
        centre, flatness = ctypes.c_double(), ctypes.c_double()
        assert self.lib.analysis_external_correction(_ptr(freqs), _ptr(values), n.ctypes.data_as(INT_P),
                                                     flags.ctypes.data_as(INT_P), _ptr(freq), len(freq), low, high,
                                                     _ptr(out), ctypes.byref(centre), ctypes.byref(flatness)) == 0
        return out, centre.value, flatness.value

    def if_lowpass(self, which):
        out = numpy.zeros(128)
        n = ctypes.c_int(0)
        assert self.lib.analysis_if_lowpass(which, _ptr(out), ctypes.byref(n)) == 0
        return out[:n.value].copy()

    def filter_generator(self, span, rate, if_freq, freq, mag, phase, bits=18, taps=80, order=True):
        freq, mag, phase = (numpy.ascontiguousarray(v, dtype=float) for v in (freq, mag, phase))
        words = numpy.zeros(4 * taps, dtype=numpy.uint32)
        re, im = numpy.zeros(taps), numpy.zeros(taps)
        whole = numpy.zeros(2 * 1024)
        count, gain, delay = ctypes.c_int(0), ctypes.c_double(), ctypes.c_double()
        assert self.lib.analysis_filter_generator(
            span, rate, if_freq, _ptr(freq), _ptr(mag), _ptr(phase), len(freq), bits, taps, int(order),
            words.ctypes.data_as(ctypes.POINTER(ctypes.c_uint32)), _ptr(re), _ptr(im), _ptr(whole),
            ctypes.byref(count), ctypes.byref(gain), ctypes.byref(delay)) == 0
        return words, re + 1j * im, _unpack(whole, count.value, True), gain.value, delay.value


@pytest.fixture(scope="session")
def analysis():
    return AnalysisOracle()


@pytest.fixture(scope="session")
def pingpong(analysis):
    from pingpong_oracle import PingPongOracle
    return PingPongOracle(analysis.lib)
