"""scpihost -V under a flood on its virtual link: messages sent in one go,
with responses left unread or talk requests that find nothing to say. What a
message costs must follow its size: clearing the output of an interrupted
query is immediate, so a flood clears at the rate plain queries are served.
The error queue holds what IEEE 488.2 asks for."""

import time

import pytest

from scpihost_process import ScriptsPeer
from virtual_controller import TALK, VirtualController, data_record

COUNT = 4096
ANSWER_BOUND = 30.0
# Bit 5 of the status byte: a standard event enabled by *ESE.
ESB = 0x20
# Standard event bit 4 (execution error) and a command that raises it here:
# an *ESE value beyond 255 gives -222, after every message before it.
EXECUTION_ERROR = 16
LAST_MESSAGE = "*ESE 256\n"
QUEUE_CAPACITY = 32
NO_ERROR = 0
QUERY_INTERRUPTED, QUERY_UNTERMINATED, UNDEFINED_HEADER, QUEUE_OVERFLOW = -410, -420, -113, -350


@pytest.fixture
def link(server_factory):
    peer = ScriptsPeer()
    server = server_factory("-V")
    assert server.line() == b"Attaching to virtual GPIB Driver\n"
    peer.await_server()
    controller = VirtualController()
    yield controller
    controller.close()
    peer.stop()


def error_codes(link):
    """The codes the error queue holds, read out with SYST:ERR? up to "0"."""
    codes = []
    while True:
        code = int(link.query("SYST:ERR?", ANSWER_BOUND).split(",")[0])
        if code == NO_ERROR:
            return codes
        codes.append(code)
        assert len(codes) <= QUEUE_CAPACITY


def seconds_per_query(link, count=256):
    """The time one query takes when each response is read before the next."""
    started = time.monotonic()
    for _ in range(count):
        assert link.query("*ESE?", ANSWER_BOUND) == "0"
    return (time.monotonic() - started) / count


# (what the flood is, its records, the codes every entry of a full queue may have)
FLOODS = [
    # Each query is interrupted by the next message: one -410 each.
    ("unread queries", [data_record("*ESE?\n")], {QUERY_INTERRUPTED}),
    # An undefined header, and a talk request that finds no response.
    ("talk without response", [data_record("NOSUCH?\n"), TALK], {UNDEFINED_HEADER, QUERY_UNTERMINATED}),
]


@pytest.mark.parametrize("records,codes", [f[1:] for f in FLOODS], ids=[f[0] for f in FLOODS])
def test_a_flood_clears_at_the_rate_of_plain_queries(link, records, codes):
    per_query = max(seconds_per_query(link), 0.0005)
    # Five times what the flood would take at the rate of plain queries, and
    # ten seconds more: far less than a pause of some milliseconds for each
    # message would take.
    bound = 10.0 + COUNT * per_query * 5
    assert link.query(f"*CLS;*ESE {EXECUTION_ERROR};*ESR?", ANSWER_BOUND) == "0"
    assert link.wait_status(ESB, 0, ANSWER_BOUND)
    started = time.monotonic()
    link.send(records * COUNT + [data_record(LAST_MESSAGE)])
    # The message after the flood has been parsed once the bit shows.
    assert link.wait_status(ESB, ESB, bound), f"not cleared within {bound:.1f} s"
    print(f"{COUNT} messages cleared in {time.monotonic() - started:.3f} s (bound {bound:.1f} s)")
    # The queue filled up: its last entry gives way to the overflow.
    queue = error_codes(link)
    assert len(queue) == QUEUE_CAPACITY
    assert set(queue[:-1]) <= codes and queue[-1] == QUEUE_OVERFLOW


@pytest.mark.parametrize("count", [1, 2, 5])
def test_each_unread_query_leaves_one_interrupted_error(link, count):
    assert link.query("*CLS;*ESE 32;*ESR?", ANSWER_BOUND) == "0"
    link.send([data_record("*ESE?\n")] * count + [data_record("NOSUCH:HEADER\n")])
    assert link.wait_status(ESB, ESB, ANSWER_BOUND)
    assert error_codes(link) == [QUERY_INTERRUPTED] * count + [UNDEFINED_HEADER]
    # The link is in step again: a query read at once gets its own answer.
    assert link.query("*ESE?", ANSWER_BOUND) == "32"
