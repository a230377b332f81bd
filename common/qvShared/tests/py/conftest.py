import os
import sys
import uuid

import pytest
from tavik_peer import LinePeer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# Every object name of this test run carries its own prefix, so parallel runs
# and a running instrument never meet. Set before the library is loaded.
PREFIX = f"pytest{os.getpid()}_"
os.environ["TAVIK_OBJECT_PREFIX"] = PREFIX

import qvshared_lib  # noqa: E402

ANSWER_TIMEOUT = 15.0


class Peer(LinePeer):
    """A second process with qvShared.so loaded, driven line by line."""

    def __init__(self, prefix=PREFIX):
        env = dict(os.environ, TAVIK_OBJECT_PREFIX=prefix, PYTHONPATH=HERE)
        super().__init__(os.path.join(HERE, "peer.py"), env)
        assert self.answer() == "ready"

    def answer(self, timeout=ANSWER_TIMEOUT):
        """The next answer line; None when none came within the time."""
        return super().answer(timeout)

    def call(self, command, timeout=ANSWER_TIMEOUT):
        return super().call(command, timeout)

    def close(self):
        super().close("exit", ANSWER_TIMEOUT)


@pytest.fixture(scope="session")
def lib():
    return qvshared_lib.load()


@pytest.fixture
def channels(lib):
    """The library with every channel emptied: no buffer, no pending data or break."""
    for bid in range(16):
        lib.FreeSharedMem(bid)
        lib.ResetSharedBreak(bid)
        while lib.WaitSharedDataTimeout(bid, 0) != -1:
            pass
    return lib


@pytest.fixture
def peer():
    p = Peer()
    yield p
    p.close()


@pytest.fixture
def fresh_prefix():
    return f"pytest{os.getpid()}_{uuid.uuid4().hex[:8]}_"
