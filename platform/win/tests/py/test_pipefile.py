"""Pipe channels between two processes through the C entry set: this test
process owns the channels, a peer process attaches through the record."""

import hashlib
import os
import random
import threading

import pytest
from pipefile_lib import DONE, ERROR_FILE_NOT_FOUND, Pipefiles
from tavik_peer import LinePeer

HERE = os.path.dirname(os.path.abspath(__file__))
ANSWER_TIMEOUT = 60.0
TEN_MB = 10 * 1000 * 1000


@pytest.fixture
def pipefiles():
    return Pipefiles()


@pytest.fixture
def peer():
    process = LinePeer(os.path.join(HERE, "pipefile_peer.py"),
                       dict(os.environ, PYTHONPATH=HERE + os.pathsep + os.environ["PYTHONPATH"]))
    yield process
    process.close()


def test_second_process_exchanges_ten_megabytes_each_way(pipefiles, peer):
    down = pipefiles.create("TestDownPipe")
    up = pipefiles.create("TestUpPipe")
    assert down and up
    assert peer.call("attach TestDownPipe TestUpPipe", ANSWER_TIMEOUT) == "ok"

    data = random.Random(1).randbytes(TEN_MB)
    peer.send(f"exchange {TEN_MB} 2")
    sent = {}
    writer = threading.Thread(target=lambda: sent.update(result=down.write(data)))
    writer.start()
    result, got = up.read(TEN_MB)
    writer.join()
    assert sent["result"] == (True, TEN_MB)
    assert result == DONE and len(got) == TEN_MB
    peer_got, peer_sent = peer.answer(ANSWER_TIMEOUT).split()
    assert peer_got == hashlib.sha256(data).hexdigest()
    assert peer_sent == hashlib.sha256(got).hexdigest()
    assert got == random.Random(2).randbytes(TEN_MB)
    down.close()
    up.close()


def test_attach_without_an_owner_fails(pipefiles, peer):
    channel = pipefiles.create("TestClosedPipe")
    channel.close()  # the record stays, naming this live process, but the pipe is gone
    assert peer.call("attach TestClosedPipe TestClosedPipe", ANSWER_TIMEOUT).startswith("error ")
    assert peer.call("attach TestNeverPipe TestNeverPipe", ANSWER_TIMEOUT) == f"error {ERROR_FILE_NOT_FOUND}"
