"""scpihost -V end to end: a VISA client (pyvisa-py) on a TCP socket, a
small adapter between the socket and the virtual link, and a second process
that plays the measurement scripts on qvShared.so."""

import os
import struct
import sys

import pytest

from scpihost_process import LineProcess

pyvisa = pytest.importorskip("pyvisa")

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(os.environ["TAVIK_SOURCE_DIR"], "remote", "GpibDriver", "tests", "scripts_peer.py")
QVSHARED = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll", "qvShared.so")

IDENTITY = "TAVIK,MZR400A,7,1.0"
# The error queue's answer when it is empty.
NO_ERROR = '0,"No error;Queue empty - No events to report"'


def request_word(hex_text):
    """Word 0 of a request record as the peer printed it."""
    return struct.unpack_from("<i", bytes.fromhex(hex_text))[0]


def hex_of(text):
    return text.encode("latin-1").hex()


class Link:
    def __init__(self, server_factory):
        self.peer = LineProcess([sys.executable, PEER, QVSHARED], commands=True)
        assert self.peer.line() == b"ready\n"
        self.server = server_factory("-V")
        assert self.server.line() == b"Attaching to virtual GPIB Driver\n"
        # The server opens the scripts' channels (an empty record on channel
        # 3) once the link's channels are made and its loops run: bytes sent
        # before that could be dropped by the link's start-up discard.
        assert self.peer.call("waitt 3 30000") == "0"
        self.adapter = LineProcess([sys.executable, os.path.join(HERE, "tcp_gpib_adapter.py")], commands=True)
        port = int(self.adapter.line().split()[1])
        self.manager = pyvisa.ResourceManager("@py")
        self.visa = self.manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                               write_termination="\n", timeout=30000)

    def take(self, answers):
        """Word 0 of the next request; the peer then writes the answers."""
        word = request_word(self.peer.call("take"))
        for answer in answers:
            assert self.peer.call(answer) == "0", answer
        return word

    def close(self):
        self.visa.close()
        self.manager.close()
        self.adapter.stop()
        if self.server.process.poll() is None:
            out, _ = self.server.halt()
            assert out.endswith(b"Exit status: 0 - 0x0000\n")
        self.peer.stop()


@pytest.fixture
def link(server_factory):
    link = Link(server_factory)
    yield link
    link.close()


def test_identity_comes_from_the_scripts_and_registers_start_cleared(link):
    assert link.visa.query("*ESE?") == "0"
    assert link.visa.query("*SRE?") == "0"
    link.visa.write("*IDN?")
    assert link.take(["status 0", "result 1 0 s:" + hex_of(IDENTITY)]) == 100010
    assert link.visa.read() == IDENTITY


# A refused setting's entry: the standard text, no detail, the program
# message up to the refusal.
@pytest.mark.parametrize("status,error", [(0, NO_ERROR), (-222, '-222,"Data out of range;,:FREQ:CENT 1E9"')])
def test_setting_refused_or_accepted_by_the_scripts_shows_in_the_error_queue(link, status, error):
    link.visa.write(":FREQ:CENT 1E9")
    assert link.take([f"status {status}"]) == 2750
    assert link.visa.query("SYST:ERR?") == error
    assert link.visa.query("SYST:ERR?") == NO_ERROR


def test_fetched_doubles_arrive_as_a_swapped_real64_block(link):
    # 3.25 holds a byte 0x0A in either order: the block is read by its length.
    values = [1.0, -2.5, 3.25, 1e-300]
    link.visa.write("FORM REAL,64;:FORM:BORD SWAP")
    link.visa.write(":FETC:SPEC?")
    assert link.take(["status 0", "response 0 da:" + ",".join(repr(v) for v in values)]) == 102020
    block = link.visa.read_binary_values(datatype="d", is_big_endian=True)
    assert block == values
    assert link.visa.query("SYST:ERR?") == NO_ERROR


def test_message_available_stays_through_cls_until_the_response_is_read(link):
    # An undefined header puts an error in the queue: bit 2 of the status byte.
    link.visa.write("NOSUCH:HEADER")
    assert link.adapter.call("stb 0x04 0x04").startswith("yes")
    assert link.adapter.call("hold") == "held"
    link.visa.write("*IDN?;*CLS")
    link.take(["status 0", "result 1 0 s:" + hex_of(IDENTITY)])
    # *CLS has emptied the error queue; the response still waits.
    assert link.adapter.call("stb 0x14 0x10").startswith("yes")
    assert link.adapter.call("release") == "released 1"
    assert link.visa.read() == IDENTITY
    assert link.adapter.call("stb 0x10 0x00").startswith("yes")


def test_zero_command_result_from_the_scripts_ends_the_server(link):
    assert link.visa.query("*ESE?") == "0"
    assert link.peer.call("result 0 0") == "0"
    out, _ = link.server.finish()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")
    assert link.server.process.returncode == 0
