"""GPIB-32.so through ctypes, for the test process and its peer processes."""

import ctypes
import os
from ctypes import POINTER, c_char, c_char_p, c_int, c_int32, c_void_p

from tavik_testlib import load_library

ERR, TIMO, END, RQS, CMPL = 0x8000, 0x4000, 0x2000, 0x0800, 0x0100
REM, CIC, TACS, LACS, DTAS, DCAS = 0x0040, 0x0020, 0x0008, 0x0004, 0x0002, 0x0001
EDVR, ENOL, EARG, EABO, ECAP = 0, 2, 4, 6, 11
IbcEOSrd, IbcEOSchar, IbcEndBitIsNormal = 0x0C, 0x0F, 0x1A
T10ms, T30ms, T100ms, T300ms, T1s, T3s, T10s, T30s = 7, 8, 9, 10, 11, 12, 13, 14

SIGNATURES = {
    "ibfind": (c_int, [c_char_p]),
    "ibfindA": (c_int, [c_char_p]),
    "ibdev": (c_int, [c_int] * 6),
    "ibonl": (c_int, [c_int, c_int]),
    "ibpad": (c_int, [c_int, c_int]),
    "ibsad": (c_int, [c_int, c_int]),
    "ibtmo": (c_int, [c_int, c_int]),
    "ibeot": (c_int, [c_int, c_int]),
    "ibeos": (c_int, [c_int, c_int]),
    "ibrsv": (c_int, [c_int, c_int]),
    "ibrsc": (c_int, [c_int, c_int]),
    "ibconfig": (c_int, [c_int, c_int, c_int]),
    "ibclr": (c_int, [c_int]),
    "ibtrg": (c_int, [c_int]),
    "ibwait": (c_int, [c_int, c_int]),
    "ibrd": (c_int, [c_int, c_void_p, c_int32]),
    "ibwrt": (c_int, [c_int, c_char_p, c_int32]),
    "ibrsp": (c_int, [c_int, POINTER(c_char)]),
    "ThreadIbsta": (c_int32, []),
    "ThreadIberr": (c_int32, []),
    "ThreadIbcntl": (c_int32, []),
}


def library_path():
    return os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "GPIB-32.so")


class Gpib:
    """The library with each call's result and the calling thread's status."""

    def __init__(self, path=None):
        self.lib = load_library(path or library_path(), SIGNATURES)

    def thread_state(self):
        return self.lib.ThreadIbsta(), self.lib.ThreadIberr(), self.lib.ThreadIbcntl()

    def user_state(self):
        return tuple(c_int32.in_dll(self.lib, n).value for n in ("user_ibsta", "user_iberr", "user_ibcnt"))

    def call(self, name, *args):
        """Runs a call; a dict of its result, the thread's state and any bytes read."""
        data = None
        if name == "ibrd":
            ud, count = args
            buffer = ctypes.create_string_buffer(max(count, 1))
            ret = self.lib.ibrd(ud, buffer, count)
            data = buffer.raw[: self.lib.ThreadIbcntl()]
        elif name == "ibwrt":
            ud, payload = args
            ret = self.lib.ibwrt(ud, payload, len(payload))
        elif name == "ibrsp":
            byte = c_char()
            ret = self.lib.ibrsp(args[0], ctypes.byref(byte))
            data = byte.value if byte.value else b"\x00"
        else:
            ret = getattr(self.lib, name)(*[a.encode("latin-1") if isinstance(a, str) else a for a in args])
        sta, err, cnt = self.thread_state()
        return {"ret": ret, "sta": sta, "err": err, "cnt": cnt, "data": data}
