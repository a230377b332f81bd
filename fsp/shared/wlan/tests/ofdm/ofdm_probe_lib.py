"""The OFDM probe library with its signatures, and small array helpers."""

import ctypes
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))

D = ctypes.POINTER(ctypes.c_double)
I = ctypes.POINTER(ctypes.c_int32)
PP = ctypes.POINTER(D)
i32, f64 = ctypes.c_int32, ctypes.c_double


def load():
    lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_wlan_ofdm_probe.so"))
    sig = {
        "WlanOfdmProbeBuild": (i32, [i32]),
        "WlanOfdmProbeSetFftPosition": (i32, [i32]),
        "WlanOfdmProbeMode": (i32, [i32, D, D, D, D, I, I]),
        "WlanOfdmProbeRamp": (None, [i32, D, D]),
        "WlanOfdmProbePilotTables": (None, [I, I, I]),
        "WlanOfdmProbeCarrierMap": (i32, [i32, i32, I]),
        "WlanOfdmProbeSetup": (None, [i32, PP, PP, i32, f64, i32, i32, i32]),
        "WlanOfdmProbePreambleSearch": (i32, [i32, i32]),
        "WlanOfdmProbeSegments": (i32, [D, I, i32]),
        "WlanOfdmProbeSegmentArrays": (i32, [i32, D, D, D]),
        "WlanOfdmProbeShortTraining": (i32, [D, i32, D, D, I]),
        "WlanOfdmProbeFrequency": (f64, [i32, f64, i32, i32, i32, f64]),
        "WlanOfdmProbePeriodicity": (i32, [D, D, f64, i32, i32, i32, D, i32, I]),
        "WlanOfdmProbePlateauPeak": (i32, [D, i32]),
        "WlanOfdmProbeProcess": (f64, [i32, i32, i32, f64, f64, f64, i32, i32, D, D, i32]),
        "WlanOfdmProbeSpectrum": (None, [i32, f64, i32, i32, i32, D, D]),
        "WlanOfdmProbeDecide": (f64, [i32, i32, i32, i32, i32, i32, D, D, D, D, I]),
        "WlanOfdmProbePilots": (i32, [i32, i32, i32, i32, i32, i32, I, I]),
        "WlanOfdmProbeCollectPilots": (i32, [i32, i32, D, D, D, D]),
        "WlanOfdmProbeClip": (None, [D, D, D, D, i32]),
        "WlanOfdmProbeDataPhaseSlope": (None, [i32, D, D, D, D, D, D]),
        "WlanOfdmProbePacketSettings": (None, [i32, i32, i32, i32, i32]),
        "WlanOfdmProbeRunPacket": (i32, [i32, i32, I]),
        "WlanOfdmProbeSegmentCodes": (i32, [i32, I, I]),
        "WlanOfdmProbeChannel": (f64, [i32, i32, D, D]),
        "WlanOfdmProbeReference": (None, [D]),
        "WlanOfdmProbeMimo": (None, [i32, i32, D, D, D, D, D, D, D, D]),
        "WlanOfdmProbePhaseStep": (f64, [i32, D, D]),
        "WlanOfdmProbeDecode": (i32, [i32, i32, i32, I, I, I]),
        "WlanOfdmProbeTransferEfficiency": (None, [i32, i32, D, D, D, D, D, D, i32, i32, D]),
        "WlanOfdmProbeAlignPhase": (None, [i32, D, D]),
    }
    for name, (res, args) in sig.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


def dp(a):
    return a.ctypes.data_as(D)


def ip(a):
    return a.ctypes.data_as(I)


def cplx(a):
    """I values then Q values -> complex array."""
    n = len(a) // 2
    return a[:n] + 1j * a[n:]


class Receiver:
    """The probe's receiver over complex channels. The library keeps
    pointers to the channel arrays: the latest receiver stays referenced
    here, so its arrays live until the next one is made."""

    current = None

    def __init__(self, lib, channels, s40=1.0, receive=None, transmit=1, fft_position=8):
        Receiver.current = self
        self.lib = lib
        self.keep = [(np.ascontiguousarray(c.real), np.ascontiguousarray(c.imag)) for c in channels]
        self.ip = (D * len(channels))(*[dp(a) for a, _ in self.keep])
        self.qp = (D * len(channels))(*[dp(b) for _, b in self.keep])
        lib.WlanOfdmProbeSetup(len(channels), ctypes.cast(self.ip, PP), ctypes.cast(self.qp, PP),
                               min(len(a) for a, _ in self.keep), s40, receive or len(channels), transmit, fft_position)

    def segments(self):
        values, kinds = np.zeros(4 * 4096), np.zeros(3 * 4096, np.int32)
        n = self.lib.WlanOfdmProbeSegments(dp(values), ip(kinds), 4096)
        v, k = values[: 4 * n].reshape(n, 4), kinds[: 3 * n].reshape(n, 3)
        return [dict(start=a[0], length=a[1], phase=a[2], freq=a[3], type=b[0], mode=b[1], rx=b[2])
                for a, b in zip(v, k)]

    def arrays(self, k, n=128, m=320):
        spectra, times, scalars = np.zeros(4 * n), np.zeros(4 * m), np.zeros(4)
        n = self.lib.WlanOfdmProbeSegmentArrays(k, dp(spectra), dp(times), dp(scalars))
        sp = spectra[: 4 * n].reshape(4, n)
        return dict(measured=sp[0] + 1j * sp[1], ideal=sp[2] + 1j * sp[3], times=times, scalars=scalars)
