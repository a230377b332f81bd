import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# Every named object of this run carries its own prefix, so parallel runs and
# a running instrument never meet. Set before qvShared is loaded; a child
# process inherits it.
os.environ["TAVIK_OBJECT_PREFIX"] = f"pytest_qvsharedpy{os.getpid()}_"

import channel_peer  # noqa: E402
import qvSharedPy  # noqa: E402


@pytest.fixture
def channel():
    """Channel 6 with a 4096-byte buffer, nothing pending and no break."""
    bid = 6
    qvSharedPy.FreeSharedMem(bid)
    qvSharedPy.ResetSharedBreak(bid)
    assert qvSharedPy.GetSharedMem(bid, 4096) == 0
    while qvSharedPy.WaitSharedDataTimeout(bid, 0) != -1:
        pass
    yield bid
    qvSharedPy.FreeSharedMem(bid)


@pytest.fixture(scope="session")
def raw():
    """qvShared itself through ctypes, the independent writer and reader."""
    return channel_peer.load()
