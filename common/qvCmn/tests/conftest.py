import ctypes
import os

import pytest

from tavik_testlib import load_library, staged_library_path

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)
I32 = ctypes.c_int32
PI = ctypes.POINTER(ctypes.c_int32)
U32 = ctypes.c_uint32
S = ctypes.c_char_p

# name: (result type, argument types)
SIGNATURES = {
    "Unlock": (None, []),
    "Lock": (U32, [U32]),
    "MaskedBufGetPeaks": (None, [I32, PD, PI, I32, I32, I32, I32, PI, PD]),
    "MaskedBufGetEdge": (None, [I32, PD, PI, I32, I32, I32, D, PI, PD]),
    "MaskedBufGetMinMax": (None, [I32, PD, PI, I32, I32, PI, PI, PD, PD]),
    "MaskedBufGetPointsWithMask": (I32, [I32, PD, PI, I32, I32, I32, I32, PI, PD, PD, PI]),
    "MaskedBuf2GetMinMax": (None, [I32, PD, PD, PI, I32, I32, PI, PI, PD, PD]),
    "MaskedBuf2GetPointsWithMask": (I32, [I32, PD, PD, PI, I32, I32, I32, I32, PI, PD, PD, PI]),
    "MakePointArray": (None, [I32, I32, I32, PI]),
    "SetCurrentThreadPriority": (None, [I32]),
    "SetTime": (I32, [I32, I32, I32]),
    "GetTime": (None, [PI, PI, PI]),
    "SetDate": (I32, [I32, I32, I32]),
    "GetDate": (None, [PI, PI, PI]),
    "Sleep": (None, [I32]),
    "WaitMilliSecond": (None, [I32]),
    "timeGetTime": (I32, []),
    "IntToBin": (None, [I32, I32, ctypes.c_void_p]),
    "Trunc1_2_5": (None, [PD]),
    "EngToFloatDef": (None, [S, D, PD]),
    "IsoSpace": (None, [S, ctypes.c_void_p]),
    "IsoFloatToEng": (None, [D, ctypes.c_void_p]),
    "FloatToEng": (None, [D, ctypes.c_void_p]),
    "IsoFormatEng": (None, [S, D, ctypes.c_void_p]),
    "FormatEng": (None, [S, D, ctypes.c_void_p]),
    "FormatFloat": (None, [S, D, ctypes.c_void_p]),
    "StrToIntDef": (I32, [S, I32]),
    "CopyFile": (I32, [S, S, I32]),
    "Get8087CWP": (ctypes.c_uint16, []),
    "Test8087FloatP": (None, [D, D, PD]),
    "Test8087IntP": (I32, [I32, I32]),
}

LIBRARY = staged_library_path("qvCmn.so")

# Named objects of this run apart from any other run's and a running instrument's.
OBJECT_PREFIX = "qvcmn-test-%d-" % os.getpid()


@pytest.fixture(scope="session")
def qvcmn():
    os.environ["TAVIK_OBJECT_PREFIX"] = OBJECT_PREFIX
    return load_library(LIBRARY, SIGNATURES)


@pytest.fixture(scope="session")
def library_path():
    return LIBRARY
