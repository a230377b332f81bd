"""qvShared.so through ctypes (the channel library's own test loader), for
raw bytes in and out of a channel, in this process or in a second one."""

import os
import sys

sys.path.insert(0, os.path.join(os.environ["TAVIK_SOURCE_DIR"], "common", "qvShared", "tests", "py"))

from qvshared_lib import load, read as read_channel, write  # noqa: E402


def read(lib, bid, size):
    """The size bytes a channel holds; the read must succeed."""
    rc, data = read_channel(lib, bid, size)
    assert rc == 0
    return data


def write_from_child(bid, data, started):
    """In a second process: opens the channel, waits for the go, then writes data to it."""
    lib = load()
    assert lib.GetSharedMem(bid, 4096) == 0
    started.wait(30)
    assert write(lib, bid, data) == 0
