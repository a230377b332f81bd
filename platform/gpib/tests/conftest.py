import json
import os
import sys

import pytest
from tavik_peer import LinePeer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# This run's own bus: the prefix goes into the bus's name. Set before the
# library is loaded.
PREFIX = f"gpibtest{os.getpid()}_"
os.environ["TAVIK_OBJECT_PREFIX"] = PREFIX

ANSWER_TIMEOUT = 20.0


class Peer(LinePeer):
    """Another process with the library loaded, driven call by call."""

    def __init__(self, prefix=PREFIX):
        env = dict(os.environ, TAVIK_OBJECT_PREFIX=prefix,
                   PYTHONPATH=HERE + os.pathsep + os.environ.get("PYTHONPATH", ""))
        super().__init__(os.path.join(HERE, "gpib_peer.py"), env)
        assert super().answer(ANSWER_TIMEOUT) == "ready"

    def send(self, name, *args):
        """Starts a call without waiting for its end."""
        encoded = [{"hex": a.hex()} if isinstance(a, bytes) else a for a in args]
        super().send(json.dumps([name, *encoded]))

    def answer(self, timeout=ANSWER_TIMEOUT):
        """The result of the oldest call not yet answered."""
        line = super().answer(timeout)
        assert line is not None, "the peer did not answer in time"
        result = json.loads(line)
        if result["data"] is not None:
            result["data"] = bytes.fromhex(result["data"])
        return result

    def call(self, name, *args):
        self.send(name, *args)
        return self.answer()


@pytest.fixture
def peer_factory():
    peers = []

    def make(prefix=PREFIX):
        peers.append(Peer(prefix))
        return peers[-1]

    yield make
    for p in peers:
        p.close()
