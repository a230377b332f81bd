"""Loads the staged qvShared.so through ctypes with its eight functions typed."""

import ctypes
import os
import sys

# The signature module the build writes beside the test libraries.
sys.path.append(os.environ["TAVIK_TEST_LIB_DIR"])
import qvShared_signatures  # noqa: E402

LIBRARY = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "qvShared.so")


def load():
    return qvShared_signatures.typed(ctypes.CDLL(LIBRARY))


def write(lib, bid, data):
    buf = ctypes.create_string_buffer(bytes(data), max(len(data), 1))
    return lib.WriteSharedData(bid, len(data), buf)


def read(lib, bid, size):
    """(result, bytes read or None)"""
    buf = ctypes.create_string_buffer(max(size, 1))
    rc = lib.ReadSharedData(bid, size, buf)
    return rc, (buf.raw[:size] if rc == 0 else None)
