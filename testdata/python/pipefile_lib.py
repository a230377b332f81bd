"""The pipe channels of tavikwin.so (win/pipefile_c.h) through ctypes, for
tests and adapters that play the controller side of a channel."""

import ctypes
from ctypes import POINTER, c_char_p, c_int, c_size_t, c_uint32, c_void_p

from tavik_testlib import load_library, staged_library_path

DONE, FAILED, ABORTED = 0, 2, 3
ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_OPERATION_ABORTED = 2, 5, 995

SIGNATURES = {
    "PipefileCreate": (c_void_p, [c_char_p]),
    "PipefileAttach": (c_void_p, [c_char_p]),
    "PipefileWrite": (c_int, [c_void_p, c_char_p, c_size_t, POINTER(c_size_t)]),
    "PipefileRead": (c_int, [c_void_p, c_void_p, c_size_t, POINTER(c_size_t)]),
    "PipefileAbort": (None, [c_void_p]),
    "PipefileDiscard": (None, [c_void_p]),
    "PipefileClose": (None, [c_void_p]),
    "PipefileLastError": (c_uint32, []),
}


class Channel:
    """One open channel; ctypes lets go of the interpreter lock during each call,
    so a reader and a writer can run in two threads."""

    def __init__(self, lib, handle):
        self.lib = lib
        self.handle = handle

    def write(self, data):
        """(all written, bytes written)."""
        written = c_size_t()
        ok = self.lib.PipefileWrite(self.handle, data, len(data), ctypes.byref(written))
        return bool(ok), written.value

    def read(self, size):
        """(result, the bytes read): exactly size bytes unless aborted."""
        buffer = ctypes.create_string_buffer(max(size, 1))
        got = c_size_t()
        result = self.lib.PipefileRead(self.handle, buffer, size, ctypes.byref(got))
        return result, buffer.raw[: got.value]

    def abort(self):
        self.lib.PipefileAbort(self.handle)

    def close(self):
        if self.handle:
            self.lib.PipefileClose(self.handle)
            self.handle = None


class Pipefiles:
    def __init__(self, path=None):
        self.lib = load_library(path or staged_library_path("tavikwin.so"), SIGNATURES)

    def _channel(self, handle):
        return Channel(self.lib, handle) if handle else None

    def create(self, name):
        """Creates and publishes a channel as its owner; None when it is not open."""
        return self._channel(self.lib.PipefileCreate(name.encode("latin-1")))

    def attach(self, name):
        """Attaches to a channel another process owns; None when it cannot."""
        return self._channel(self.lib.PipefileAttach(name.encode("latin-1")))

    def last_error(self):
        return self.lib.PipefileLastError()
