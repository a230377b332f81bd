"""The ping-pong normalization of Analysis.so, taking and giving NumPy arrays."""
import ctypes

import numpy

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
FLOAT_P = ctypes.POINTER(ctypes.c_float)
INT_P = ctypes.POINTER(ctypes.c_int)
UINT_P = ctypes.POINTER(ctypes.c_uint32)
POINTS = 243
FIELDS = ("freq", "magDiff", "phaDiff", "mag1dB", "pha1", "mag2dB", "pha2")


def _d(array):
    return array.ctypes.data_as(DOUBLE_P)


def _real(values):
    return numpy.ascontiguousarray(values, dtype=float)


def _cplx(values):
    z = numpy.asarray(values, dtype=complex)
    return numpy.ascontiguousarray(numpy.column_stack([z.real, z.imag]).ravel())


class PingPongOracle:
    def __init__(self, lib):
        self.lib = lib
        lib.pingpong_steps.argtypes = [INT_P, ctypes.c_int, FLOAT_P, FLOAT_P, ctypes.c_int, DOUBLE_P]
        lib.pingpong_tone.argtypes = [ctypes.c_int, FLOAT_P, ctypes.c_int, ctypes.c_double, INT_P, DOUBLE_P,
                                      DOUBLE_P]
        lib.pingpong_spectra.argtypes = [DOUBLE_P] * 4 + [ctypes.c_int, DOUBLE_P]
        lib.pingpong_vectors.argtypes = [DOUBLE_P] * 4 + [ctypes.c_int, DOUBLE_P]
        lib.pingpong_impulses.argtypes = [DOUBLE_P] * 3 + [ctypes.c_int, DOUBLE_P, DOUBLE_P]
        lib.pingpong_design.argtypes = ([DOUBLE_P] * 3 + [ctypes.c_int] * 3 + [ctypes.c_double] * 2
                                        + [DOUBLE_P, UINT_P, INT_P, DOUBLE_P, DOUBLE_P])
        lib.pingpong_words.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, ctypes.c_int, UINT_P, DOUBLE_P,
                                       DOUBLE_P]

    @staticmethod
    def _channel_data(out):
        return dict(zip(FIELDS, out.reshape(7, POINTS)))

    def steps(self, indices, first, second):
        """Calibration steps in the given order; blocks as (steps, n) arrays."""
        idx = numpy.ascontiguousarray(indices, dtype=numpy.int32)
        a = numpy.ascontiguousarray(first, dtype=numpy.float32)
        b = numpy.ascontiguousarray(second, dtype=numpy.float32)
        out = numpy.zeros(7 * POINTS)
        code = self.lib.pingpong_steps(idx.ctypes.data_as(INT_P), len(idx), a.ctypes.data_as(FLOAT_P),
                                       b.ctypes.data_as(FLOAT_P), a.shape[-1], _d(out))
        return code, self._channel_data(out)

    def tone(self, block, f, form=1):
        x = numpy.ascontiguousarray(block, dtype=numpy.float32)
        bin_, level, phase = ctypes.c_int(-1), ctypes.c_double(), ctypes.c_double()
        code = self.lib.pingpong_tone(form, x.ctypes.data_as(FLOAT_P), len(x), f, ctypes.byref(bin_),
                                      ctypes.byref(level), ctypes.byref(phase))
        return code, bin_.value, level.value, phase.value

    def spectra(self, a1, b1, a2, b2):
        v = [_cplx(x) for x in (a1, b1, a2, b2)]
        out = numpy.zeros(7 * POINTS)
        code = self.lib.pingpong_spectra(*(_d(x) for x in v), len(a1), _d(out))
        return code, self._channel_data(out)

    def vectors(self, mag1, pha1, mag2, pha2):
        v = [_real(x) for x in (mag1, pha1, mag2, pha2)]
        out = numpy.zeros(7 * POINTS)
        code = self.lib.pingpong_vectors(*(_d(x) for x in v), len(mag1), _d(out))
        return code, self._channel_data(out)

    def impulses(self, freq, mag, pha):
        freq, mag, pha = (_real(x) for x in (freq, mag, pha))
        a, b = numpy.zeros(512), numpy.zeros(512)
        code = self.lib.pingpong_impulses(_d(freq), _d(mag), _d(pha), len(freq), _d(a), _d(b))
        return code, a, b

    def design(self, freq, mag, pha, bits=24, taps=80, mag_limit=0.0, phase_limit=0.0):
        """code, the filters f11, f12, f21, f22 (rows), words, gain, delay."""
        freq, mag, pha = (_real(x) for x in (freq, mag, pha))
        filters = numpy.zeros(4 * 256)
        words = numpy.zeros(3 * 256, dtype=numpy.uint32)
        count, gain, delay = ctypes.c_int(0), ctypes.c_double(), ctypes.c_double()
        code = self.lib.pingpong_design(_d(freq), _d(mag), _d(pha), len(freq), bits, taps, mag_limit, phase_limit,
                                        _d(filters), words.ctypes.data_as(UINT_P), ctypes.byref(count),
                                        ctypes.byref(gain), ctypes.byref(delay))
        return code, filters.reshape(4, 256), words[:count.value], gain.value, delay.value

    def words(self, filters, bits, taps):
        f = _real(numpy.asarray(filters).ravel())
        length = len(f) // 4
        words = numpy.zeros(3 * taps, dtype=numpy.uint32)
        gain, delay = ctypes.c_double(), ctypes.c_double()
        code = self.lib.pingpong_words(_d(f), length, bits, taps, words.ctypes.data_as(UINT_P), ctypes.byref(gain),
                                       ctypes.byref(delay))
        return code, words, gain.value, delay.value
