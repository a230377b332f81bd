"""The 802.11b probe library with its signatures, and a receiver over one record."""

import ctypes
import os
import sys

import numpy as np

from tavik_testlib import double_pointer as dp, load_library

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))

D = ctypes.POINTER(ctypes.c_double)
I = ctypes.POINTER(ctypes.c_int32)
i32, f64 = ctypes.c_int32, ctypes.c_double


def load():
    return load_library(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_wlan_dsss_probe.so"), {
        "WlanDsssProbeTables": (None, [I, I, I, I, I]),
        "WlanDsssProbeSetup": (None, [D, D, i32, f64, i32, i32]),
        "WlanDsssProbeSearch": (i32, [i32, i32, i32]),
        "WlanDsssProbeBlock": (i32, [i32, i32, i32]),
        "WlanDsssProbeSegments": (i32, [D, I, i32]),
        "WlanDsssProbeSegmentArrays": (i32, [i32, D, D, I]),
        "WlanDsssProbeHeader": (i32, [i32, I]),
        "WlanDsssProbeMake": (i32, [f64, i32, i32]),
        "WlanDsssProbeCounter": (i32, []),
        "WlanDsssProbePayload": (i32, [i32, i32, i32, I, i32, i32]),
    })


def ip(a):
    return a.ctypes.data_as(I)


class Segment:
    def __init__(self, values, kinds):
        (self.start, self.length, self.phase, self.slope, self.ref_amp, self.chip_rms, self.origin_i,
         self.origin_q, self.time_base) = values
        self.type, self.n, self.m, self.b = (int(k) for k in kinds)


class Receiver:
    """The probe's receiver over one complex record (kept referenced here)."""

    def __init__(self, lib, x, spc, auto_detect=1, default_type=8):
        self.lib = lib
        self.i = np.ascontiguousarray(x.real)
        self.q = np.ascontiguousarray(x.imag)
        self.n = len(x)
        lib.WlanDsssProbeSetup(dp(self.i), dp(self.q), self.n, spc, auto_detect, default_type)

    def search(self, start, end, long=True):
        return self.lib.WlanDsssProbeSearch(start, end, 1 if long else 0)

    def block(self, start, end, too_long=False):
        return self.lib.WlanDsssProbeBlock(start, end, 1 if too_long else 0)

    def segments(self):
        values, kinds = np.zeros(9 * 4096), np.zeros(4 * 4096, np.int32)
        n = self.lib.WlanDsssProbeSegments(dp(values), ip(kinds), 4096)
        return [Segment(values[9 * k:9 * k + 9], kinds[4 * k:4 * k + 4]) for k in range(n)]

    def arrays(self, k, seg):
        first, chips = np.zeros(4 * max(seg.n, 1)), np.zeros(4 * max(seg.m, 1))
        codes = np.zeros(max(seg.b, 1), np.int32)
        assert self.lib.WlanDsssProbeSegmentArrays(k, dp(first), dp(chips), ip(codes)) == 0
        f = first[:4 * seg.n].reshape(4, seg.n)
        c = chips[:4 * seg.m].reshape(4, seg.m)
        return (f[0] + 1j * f[1], f[2] + 1j * f[3], c[0] + 1j * c[1], c[2] + 1j * c[3], codes[:seg.b])

    def payload(self, start, end, type_, remaining=-1, last=False, header=-1):
        r = np.array([remaining], np.int32)
        result = self.lib.WlanDsssProbePayload(start, end, type_, ip(r), 1 if last else 0, header)
        return result, int(r[0])

    def make(self, start, type_, k):
        return self.lib.WlanDsssProbeMake(start, type_, k)

    def header(self, k):
        f = np.zeros(4, np.int32)
        assert self.lib.WlanDsssProbeHeader(k, ip(f)) == 0
        return tuple(int(v) for v in f)
