import ctypes
import os

import numpy
import pytest

DOUBLE_P = ctypes.POINTER(ctypes.c_double)
FLOAT_P = ctypes.POINTER(ctypes.c_float)
INT_P = ctypes.POINTER(ctypes.c_int)


def _iq(x):
    return numpy.ascontiguousarray(numpy.column_stack([x.real, x.imag]).ravel())


def _ptr(a):
    return a.ctypes.data_as(DOUBLE_P)


class RunSettings(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in (
        "time_reference", "phase_reference", "trigger_pos", "scrambling_code", "slot", "k", "auto_detect",
        "sync_dl", "sync_ul", "include_iq_offset")] + [("active_threshold_db", ctypes.c_float)]


SLOTS, CODES = 10, 16


class RunResult(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("text", (ctypes.c_char * 65) * SLOTS)] + [
        (name, ctypes.c_float * SLOTS) for name in (
            "evm_rms", "midamble_evm_rms", "freq_error_hz", "iq_offset_db", "iq_gain_imbalance_db",
            "timing_error_chips")] + [
        ("channel_count", ctypes.c_int * SLOTS), ("active_channel_count", ctypes.c_int * SLOTS)] + [
        (name, (ctypes.c_int * CODES) * SLOTS) for name in ("sf", "code", "active")] + [
        ("power_db", (ctypes.c_float * CODES) * SLOTS), ("subframe_summary", ctypes.c_int * 8),
        ("phase_quadruple_sequence", ctypes.c_int), ("phase_quadruple_position", ctypes.c_int)]

    def texts(self):
        return [self.text[s].value.decode() for s in range(SLOTS)]

    def channels(self, slot):
        """(sf, first SF16 code position, active, power dB) of every entry of slot."""
        return [(self.sf[slot][c], self.code[slot][c], bool(self.active[slot][c]), self.power_db[slot][c])
                for c in range(self.channel_count[slot])]


class TdscdmaOracle:
    """Resampling and receive-filter taps of the TD-SCDMA analysis."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelTdscdmaOracle.so"))
        self.lib.sorrel_tdscdma_resample.argtypes = [ctypes.c_float, DOUBLE_P, ctypes.c_int, DOUBLE_P, ctypes.c_int]
        self.lib.sorrel_tdscdma_raise_cosine.argtypes = [ctypes.c_int, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_tdscdma_rf_detect.argtypes = [ctypes.c_float, DOUBLE_P, ctypes.c_int, ctypes.c_int,
                                                     ctypes.c_float, ctypes.c_int, INT_P, INT_P, INT_P]
        self.lib.sorrel_tdscdma_timing.argtypes = [DOUBLE_P, ctypes.c_int, ctypes.c_int, ctypes.c_int, FLOAT_P]
        self.lib.sorrel_tdscdma_midamble_slot.argtypes = [DOUBLE_P] + [ctypes.c_int] * 8 + [INT_P, FLOAT_P]
        self.lib.sorrel_tdscdma_run.argtypes = [ctypes.c_float, DOUBLE_P, ctypes.c_int, ctypes.POINTER(RunSettings),
                                                ctypes.POINTER(RunResult)]
        self.lib.sorrel_tdscdma_reference.argtypes = [ctypes.c_int, INT_P, INT_P, DOUBLE_P, DOUBLE_P, ctypes.c_int,
                                                      DOUBLE_P]
        self.lib.sorrel_tdscdma_status_text.restype = ctypes.c_char_p
        self.lib.sorrel_tdscdma_code_chips.argtypes = [ctypes.c_int, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_tdscdma_scrambling_chips.argtypes = [ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_tdscdma_multiplier.argtypes = [ctypes.c_int, ctypes.c_int, DOUBLE_P]
        self.lib.sorrel_tdscdma_channel_table.argtypes = [DOUBLE_P, ctypes.c_float, INT_P, FLOAT_P]

    def resample(self, rate, x):
        iq = numpy.ascontiguousarray(numpy.column_stack([x.real, x.imag]).ravel())
        out = numpy.zeros(2 * (len(x) * 2 + 16))
        n = self.lib.sorrel_tdscdma_resample(rate, _ptr(iq), len(x), _ptr(out), len(out) // 2)
        if n < 0:
            return -n, None
        return 0, out[0:2 * n:2] + 1j * out[1:2 * n:2]

    def raise_cosine(self, kind, count):
        taps = numpy.zeros(count)
        n = self.lib.sorrel_tdscdma_raise_cosine(kind, count, _ptr(taps))
        return taps[:n]

    def _chips(self, table, n, count):
        out = numpy.zeros(2 * count)
        self.lib.sorrel_tdscdma_code_chips(table, n, _ptr(out))
        return out[0::2] + 1j * out[1::2]

    def sync_dl(self, n):
        return self._chips(0, n, 64)

    def periodic_midamble(self, n):
        return self._chips(1, n, 264)

    def scrambling(self, n):
        out = numpy.zeros(32)
        self.lib.sorrel_tdscdma_scrambling_chips(n, _ptr(out))
        return out[0::2] + 1j * out[1::2]

    def multiplier(self, sf, k):
        out = numpy.zeros(2)
        self.lib.sorrel_tdscdma_multiplier(sf, k, _ptr(out))
        return out[0] + 1j * out[1]

    def channel_table(self, data, threshold_db=-27.0):
        iq = _iq(data)
        ints, rel = (ctypes.c_int * 50)(), (ctypes.c_float * 16)()
        status = self.lib.sorrel_tdscdma_channel_table(_ptr(iq), threshold_db, ints, rel)
        count, active = ints[0], ints[1]
        return status, {"channels": list(zip(ints[2:2 + count], ints[18:18 + count])),
                        "active": list(ints[34:34 + active]), "rel": numpy.array(rel[:count])}

    def status_text(self, status):
        return self.lib.sorrel_tdscdma_status_text(status).decode()

    def rf_detect(self, rate, x, mode=3, threshold_db=-30.0, pattern=123):
        iq = _iq(x)
        starts, lengths, sync = (ctypes.c_int * 10)(), (ctypes.c_int * 10)(), ctypes.c_int()
        status = self.lib.sorrel_tdscdma_rf_detect(rate, _ptr(iq), len(x), mode, threshold_db, pattern, starts,
                                                   lengths, ctypes.byref(sync))
        return status, list(starts), list(lengths), bool(sync.value)

    def timing(self, x, start, count, initial=-7.0):
        iq = _iq(x)
        delay = ctypes.c_float(initial)
        status = self.lib.sorrel_tdscdma_timing(_ptr(iq), len(x), start, count, ctypes.byref(delay))
        return status, delay.value

    def midamble_slot(self, x, subframe_start, slot, time_reference=4, auto_detect=0, sync_dl=-1000,
                      scrambling_code=0, k=16):
        iq = _iq(x)
        ints, floats = (ctypes.c_int * 18)(), (ctypes.c_float * 20)()
        status = self.lib.sorrel_tdscdma_midamble_slot(_ptr(iq), len(x), subframe_start, slot, time_reference,
                                                       auto_detect, sync_dl, scrambling_code, k, ints, floats)
        count = ints[1]
        return status, {"code": ints[0], "shifts": list(ints[2:2 + count]), "timing_error": floats[0],
                        "freq": floats[1], "phase": floats[2], "delay": floats[3],
                        "gains": list(floats[4:4 + count])}

    def run(self, rate, x, scrambling_code, slot=-1, trigger_pos=0, time_reference=4, phase_reference=1, k=16,
            auto_detect=0, sync_dl=0, sync_ul=0, include_iq_offset=0, active_threshold_db=-30.0):
        """DoAnalysis over x at rate (trigger and midamble by default; slot -1
        analyses every timeslot); returns the RunResult."""
        iq = _iq(x)
        settings = RunSettings(time_reference, phase_reference, trigger_pos, scrambling_code, slot, k, auto_detect,
                               sync_dl, sync_ul, include_iq_offset, active_threshold_db)
        result = RunResult()
        self.lib.sorrel_tdscdma_run(rate, _ptr(iq), len(x), ctypes.byref(settings), ctypes.byref(result))
        return result

    def reference(self, channels, symbols, midamble, scrambling_code):
        """ConstructReference of a channel table the caller fills: channels as
        (sf, code), all active, each with its symbols; 848 chips."""
        count = len(channels)
        sf = (ctypes.c_int * 16)(*[c[0] for c in channels])
        code = (ctypes.c_int * 16)(*[c[1] for c in channels])
        table = numpy.zeros((16, 704), complex)
        for c, s in enumerate(symbols):
            table[c, :len(s)] = s
        flat, mid = _iq(table.ravel()), _iq(midamble)
        out = numpy.zeros(2 * 848)
        status = self.lib.sorrel_tdscdma_reference(count, sf, code, _ptr(flat), _ptr(mid), scrambling_code, _ptr(out))
        return status, out[0::2] + 1j * out[1::2]


@pytest.fixture(scope="session")
def tdscdma():
    return TdscdmaOracle()
