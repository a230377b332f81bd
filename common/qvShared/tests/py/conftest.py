import os
import selectors
import signal
import subprocess
import sys
import uuid

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# Every object name of this test run carries its own prefix, so parallel runs
# and a running instrument never meet. Set before the library is loaded.
PREFIX = f"pytest{os.getpid()}_"
os.environ["TAVIK_OBJECT_PREFIX"] = PREFIX

import qvshared_lib  # noqa: E402

ANSWER_TIMEOUT = 15.0


class Peer:
    """A second process with qvShared.so loaded, driven line by line."""

    def __init__(self, prefix=PREFIX):
        env = dict(os.environ, TAVIK_OBJECT_PREFIX=prefix, PYTHONPATH=HERE)
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "peer.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        assert self.answer() == "ready"

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def answer(self, timeout=ANSWER_TIMEOUT):
        """The next answer line; None when none came within the time."""
        if not self.selector.select(timeout):
            return None
        line = self.process.stdout.readline()
        return line.strip() if line else None

    def call(self, command, timeout=ANSWER_TIMEOUT):
        self.send(command)
        return self.answer(timeout)

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=ANSWER_TIMEOUT)

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("exit")
                self.process.wait(timeout=ANSWER_TIMEOUT)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.kill()
        self.selector.close()
        self.process.stdin.close()
        self.process.stdout.close()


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
