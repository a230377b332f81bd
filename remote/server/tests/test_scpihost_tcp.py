"""scpihost -V end to end: a VISA client (pyvisa-py) on a TCP socket, a
small adapter between the socket and the virtual link, and a second process
that plays the measurement scripts on qvShared.so."""

import os
import sys

import pytest
import pyvisa

from scpihost_process import IDENTITY, LineProcess, ScriptsPeer, text_item

HERE = os.path.dirname(os.path.abspath(__file__))

# The error queue's answer when it is empty.
NO_ERROR = '0,"No error;Queue empty - No events to report"'


class Link:
    def __init__(self, server_factory):
        self.peer = ScriptsPeer()
        self.server = server_factory("-V")
        assert self.server.line() == b"Attaching to virtual GPIB Driver\n"
        # The link's channels are made and its loops run once the server has
        # opened the scripts' channels.
        self.peer.await_server()
        self.adapter = LineProcess([sys.executable, os.path.join(HERE, "tcp_gpib_adapter.py")], commands=True)
        port = int(self.adapter.line().split()[1])
        self.manager = pyvisa.ResourceManager("@py")
        self.visa = self.manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                               write_termination="\n", timeout=30000)

    def take(self, answers):
        return self.peer.take(answers)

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
    assert link.take(["status 0", "result 1 0 " + text_item(IDENTITY)]) == 100010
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
    link.take(["status 0", "result 1 0 " + text_item(IDENTITY)])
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
