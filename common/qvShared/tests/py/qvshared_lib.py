"""Loads the staged qvShared.so through ctypes with its eight functions typed."""

import ctypes
import os

LIBRARY = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "qvShared.so")

SIGNATURES = {
    "FreeSharedMem": [ctypes.c_int32],
    "GetSharedMem": [ctypes.c_int32, ctypes.c_int32],
    "WriteSharedData": [ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p],
    "WaitSharedDataTimeout": [ctypes.c_int32, ctypes.c_int32],
    "WaitSharedData": [ctypes.c_int32],
    "SetSharedBreak": [ctypes.c_int32],
    "ResetSharedBreak": [ctypes.c_int32],
    "ReadSharedData": [ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p],
}


def load():
    lib = ctypes.CDLL(LIBRARY)
    for name, argtypes in SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_int32
    return lib


def write(lib, bid, data):
    buf = ctypes.create_string_buffer(bytes(data), max(len(data), 1))
    return lib.WriteSharedData(bid, len(data), buf)


def read(lib, bid, size):
    """(result, bytes read or None)"""
    buf = ctypes.create_string_buffer(max(size, 1))
    rc = lib.ReadSharedData(bid, size, buf)
    return rc, (buf.raw[:size] if rc == 0 else None)
