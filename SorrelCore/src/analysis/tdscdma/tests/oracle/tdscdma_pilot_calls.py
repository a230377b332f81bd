"""The pilot stages of the TD-SCDMA analysis through the oracle library:
SYNC-DL and SYNC-UL searches, UpPTS decoding, the SYNC-DL frequency and
phase estimate, the pilot constellations and the DwPTS-referenced timeslot."""

import ctypes

import numpy

from conftest import DOUBLE_P, FLOAT_P, INT_P, _iq, _ptr


def _declare(lib):
    lib.sorrel_tdscdma_pilot_search.argtypes = [ctypes.c_int, DOUBLE_P] + [ctypes.c_int] * 3 + [INT_P]
    lib.sorrel_tdscdma_decode_uppts.argtypes = [DOUBLE_P] + [ctypes.c_int] * 5 + [INT_P, FLOAT_P, ctypes.c_char_p,
                                                                                  ctypes.c_int]
    lib.sorrel_tdscdma_syncdl_estimate.argtypes = [DOUBLE_P] + [ctypes.c_int] * 3 + [INT_P, FLOAT_P, DOUBLE_P]
    lib.sorrel_tdscdma_pilot_constellation.argtypes = [DOUBLE_P] + [ctypes.c_int] * 8 + [DOUBLE_P]
    lib.sorrel_tdscdma_pilot_slot.argtypes = [DOUBLE_P] + [ctypes.c_int] * 6 + [INT_P, FLOAT_P]


def search(oracle, x, first, last, code, uplink=False):
    _declare(oracle.lib)
    found = ctypes.c_int(code)
    position = oracle.lib.sorrel_tdscdma_pilot_search(int(uplink), _ptr(_iq(x)), len(x), first, last,
                                                      ctypes.byref(found))
    return position, found.value


def decode_uppts(oracle, x, subframe_start, auto_detect=False, code_group_number=-1000, sync_ul=0):
    _declare(oracle.lib)
    ints, timing, text = (ctypes.c_int * 3)(), ctypes.c_float(), ctypes.create_string_buffer(80)
    oracle.lib.sorrel_tdscdma_decode_uppts(_ptr(_iq(x)), len(x), subframe_start, int(auto_detect), code_group_number,
                                           sync_ul, ints, ctypes.byref(timing), text, 80)
    return {"detected": bool(ints[0]), "code": ints[1], "position": ints[2], "timing_error": timing.value,
            "text": text.value.decode()}


def estimate_sync_dl(oracle, x, sync_dl_start, code):
    _declare(oracle.lib)
    ints, floats = (ctypes.c_int * 4)(), (ctypes.c_float * 7)()
    corrected = numpy.zeros(2 * len(x))
    status = oracle.lib.sorrel_tdscdma_syncdl_estimate(_ptr(_iq(x)), len(x), sync_dl_start, code, ints, floats,
                                                       _ptr(corrected))
    return status, {"type": ints[0], "offset": ints[1], "sequence": ints[2], "position": ints[3],
                    "freq": floats[0], "phase": floats[1], "subframe_freqs": list(floats[2:7]),
                    "corrected": corrected[0::2] + 1j * corrected[1::2]}


def pilot_constellation(oracle, x, slot, derotation, sync_dl_position=0, uppts_position=0, sync_dl=0, sync_ul=0,
                        quadruple_type=3):
    _declare(oracle.lib)
    chips = numpy.zeros(2 * 848)
    status = oracle.lib.sorrel_tdscdma_pilot_constellation(_ptr(_iq(x)), len(x), slot, int(derotation),
                                                           sync_dl_position, uppts_position, sync_dl, sync_ul,
                                                           quadruple_type, _ptr(chips))
    return status, chips[0::2] + 1j * chips[1::2]


def pilot_slot(oracle, x, subframe_start, slot, quadruple_type, scrambling_code, k=16):
    _declare(oracle.lib)
    ints, floats = (ctypes.c_int * 2)(), (ctypes.c_float * 18)()
    status = oracle.lib.sorrel_tdscdma_pilot_slot(_ptr(_iq(x)), len(x), subframe_start, slot, quadruple_type,
                                                  scrambling_code, k, ints, floats)
    return status, {"code": ints[0], "rotation": floats[0], "timing_error": floats[1],
                    "gains": list(floats[2:2 + ints[1]])}
