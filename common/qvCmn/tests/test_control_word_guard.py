import ctypes
import ctypes.util

import numpy as np
import pytest

from buffers import dp, ip
import qvCmn_signatures

FE_INEXACT = 0x20
FE_ALL_EXCEPT = 0x3D
FE_TONEAREST = 0
FE_TOWARDZERO = 0xC00
TOWARD_ZERO_CW = 0x0F7F  # the Linux default word with rounding toward zero

libm = ctypes.CDLL(ctypes.util.find_library("m"))

_ints = np.zeros(4, dtype=np.int32)
_doubles = np.zeros(4)
_text = ctypes.create_string_buffer(1024)
_i = ctypes.c_int32()
_d = ctypes.c_double()

# Each export with harmless arguments, and whether it runs under the guard
# (which restores the caller's word and clears pending exceptions).
CALLS = {
    "Unlock": (True, lambda l: l.Unlock()),
    "MaskedBufGetPeaks": (True, lambda l: l.MaskedBufGetPeaks(0, dp(_doubles), None, 0, 1, 1, 1, ip(_ints), dp(_doubles))),
    "MaskedBufGetEdge": (True, lambda l: l.MaskedBufGetEdge(0, dp(_doubles), None, 0, 1, 0, 0.0, ctypes.byref(_i), ctypes.byref(_d))),
    "MaskedBufGetMinMax": (True, lambda l: l.MaskedBufGetMinMax(0, dp(_doubles), None, 0, 1, ctypes.byref(_i), ctypes.byref(_i), ctypes.byref(_d), ctypes.byref(_d))),
    "MaskedBufGetPointsWithMask": (True, lambda l: l.MaskedBufGetPointsWithMask(0, dp(_doubles), None, 0, 0, 1, 1, ip(_ints), dp(_doubles), dp(_doubles), ip(_ints))),
    "MaskedBuf2GetMinMax": (True, lambda l: l.MaskedBuf2GetMinMax(0, dp(_doubles), dp(_doubles), None, 0, 1, ctypes.byref(_i), ctypes.byref(_i), ctypes.byref(_d), ctypes.byref(_d))),
    "MaskedBuf2GetPointsWithMask": (True, lambda l: l.MaskedBuf2GetPointsWithMask(0, dp(_doubles), dp(_doubles), None, 0, 0, 1, 1, ip(_ints), dp(_doubles), dp(_doubles), ip(_ints))),
    "MakePointArray": (True, lambda l: l.MakePointArray(0, 4, 2, ip(_ints))),
    "SetTime": (True, lambda l: l.SetTime(25, 0, 0)),
    "GetTime": (True, lambda l: l.GetTime(ctypes.byref(_i), ctypes.byref(_i), ctypes.byref(_i))),
    "SetDate": (True, lambda l: l.SetDate(2023, 2, 29)),
    "GetDate": (True, lambda l: l.GetDate(ctypes.byref(_i), ctypes.byref(_i), ctypes.byref(_i))),
    "Sleep": (True, lambda l: l.Sleep(-1)),
    "WaitMilliSecond": (True, lambda l: l.WaitMilliSecond(0)),
    "timeGetTime": (True, lambda l: l.timeGetTime()),
    "IntToBin": (True, lambda l: l.IntToBin(5, 8, _text)),
    "Trunc1_2_5": (True, lambda l: l.Trunc1_2_5(ctypes.byref(ctypes.c_double(3.3)))),
    "EngToFloatDef": (True, lambda l: l.EngToFloatDef(b"1k", 0.0, ctypes.byref(_d))),
    "IsoSpace": (True, lambda l: l.IsoSpace(b"1kHz", _text)),
    "IsoFloatToEng": (True, lambda l: l.IsoFloatToEng(1e-6 / 3, _text)),
    "FloatToEng": (True, lambda l: l.FloatToEng(1e-6 / 3, _text)),
    "IsoFormatEng": (True, lambda l: l.IsoFormatEng(b"0.###", 1 / 3, _text)),
    "FormatEng": (True, lambda l: l.FormatEng(b"0.###", 1 / 3, _text)),
    "FormatFloat": (True, lambda l: l.FormatFloat(b"0.###", 1 / 3, _text)),
    "StrToIntDef": (True, lambda l: l.StrToIntDef(b"12", 0)),
    "CopyFile": (True, lambda l: l.CopyFile(None, None, 0)),
    "SetCurrentThreadPriority": (False, lambda l: l.SetCurrentThreadPriority(99)),
    "Test8087IntP": (False, lambda l: l.Test8087IntP(7, 2)),
}


@pytest.fixture
def rounding_toward_zero():
    libm.fesetround(FE_TOWARDZERO)
    yield
    libm.fesetround(FE_TONEAREST)
    libm.feclearexcept(FE_ALL_EXCEPT)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_guard_restores_the_callers_word(qvcmn, rounding_toward_zero, name):
    guarded, call = CALLS[name]
    libm.feclearexcept(FE_ALL_EXCEPT)
    libm.feraiseexcept(FE_INEXACT)
    call(qvcmn)
    pending = libm.fetestexcept(FE_ALL_EXCEPT)
    assert qvcmn.Get8087CWP() == TOWARD_ZERO_CW
    assert libm.fegetround() == FE_TOWARDZERO
    # The guard's restore clears pending exceptions; unguarded exports leave them.
    assert (pending == 0) == guarded


def test_every_export_is_listed():
    exports = set(qvCmn_signatures.SIGNATURES)
    # Lock is below; the other two set or read the word themselves (own tests).
    assert set(CALLS) | {"Lock", "Get8087CWP", "Test8087FloatP"} == exports


def test_lock_runs_under_the_guard(qvcmn, rounding_toward_zero):
    libm.feraiseexcept(FE_INEXACT)
    assert qvcmn.Lock(0) == 0
    assert libm.fetestexcept(FE_ALL_EXCEPT) == 0
    qvcmn.Unlock()
    assert qvcmn.Get8087CWP() == TOWARD_ZERO_CW
