"""scpihost run from measdll/ of the stage tree, as the launcher runs it:
its command line byte for byte, and a running server steered from another
process through its named events."""

import os
import shutil
import subprocess

import pytest

from scpihost_process import (ADDRESS, BOUND, HALT, IDENTITY, MEASDLL, SCPIHOST, USER, Server, event, text_item,
                              wait_until)

USAGE = (
    b"Halvern Remote Interface Driver.  Command-line arguments are\n"
    b"  -P or -p number    Set GPIB primary address (default is 4)\n"
    b"  -S or -s number    Set GPIB secondary address (default is none)\n"
    b"  -D or -d           Run Detached\n"
    b"  -V or -v           Start the GPIB driver in virtual mode. If not\n"
    b"                     present, uses the physical interface port\n"
    b"  -h, -H or -?       Show help (this message)\n"
    b"\n"
)

COMMAND_LINES = [
    # arguments, standard output, standard error, exit status
    (["-h"], USAGE, b"", 0),
    (["-H"], USAGE, b"", 0),
    (["-?"], USAGE, b"", 0),
    (["-p", "0x1e", "-h"], USAGE, b"", 0),
    (["-VP", "017", "-h"], USAGE, b"", 0),
    (["-p", "0x1f"], b"", b">>> Primary address must be 0..30\n", 1),
    (["-P", "31"], b"", b">>> Primary address must be 0..30\n", 1),
    (["-P"], b"", b">>> Missing argument to -P\n", 1),
    (["-s"], b"", b">>> Missing argument to -S\n", 1),
    (["-S", "-1"], b"", b">>> Secondary address must be 0..30\n", 1),
    (["-x"], b"", b">>> Invalid flag -x\n", 1),
    (["-D", "-x"], b"", b"Invalid flag -x\n", 1),
    (["-Dx"], b"", b"Invalid flag -x\n", 1),
    (["-D", "-h"], b"", b"", 0),
]


@pytest.mark.parametrize("args,out,err,status", COMMAND_LINES)
def test_command_line(args, out, err, status):
    done = subprocess.run([SCPIHOST, *args], cwd=MEASDLL, capture_output=True, timeout=BOUND)
    assert (done.stdout, done.stderr, done.returncode) == (out, err, status)


@pytest.mark.parametrize("args,first_line", [
    ([], b"Attaching to Physical GPIB Driver\n"),
    (["5", "-V"], b"Attaching to Physical GPIB Driver\n"),
    (["-V"], b"Attaching to virtual GPIB Driver\n"),
])
def test_halt_event_stops_the_server(server_factory, args, first_line):
    server = server_factory(*args)
    # The server makes its events before it attaches the driver.
    assert server.line() == first_line
    assert not event(HALT, "isset")
    out, _ = server.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")
    assert server.process.returncode == 0


@pytest.mark.parametrize("args", [[], ["-V"]])
def test_address_event_is_applied_and_reset(server_factory, args):
    server = server_factory(*args)
    server.line()
    event(ADDRESS, "set")
    wait_until(lambda: not event(ADDRESS, "isset"), "the server took the address event")
    out, _ = server.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")


def test_second_start_after_clean_stop_does_not_halt(server_factory):
    first = server_factory("-V")
    first.line()
    first.halt()
    second = server_factory("-V")
    second.line()
    # The halt event of the first run went with its last holder.
    assert not event(HALT, "isset")
    assert second.process.poll() is None
    out, _ = second.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")


# The start-up address as the controller reaches it: primary, secondary
# code (96 + the secondary address).
@pytest.mark.parametrize("args,pad,sad", [([], 1, 0), (["-P", "7", "-S", "5"], 7, 101)])
def test_user_event_sets_status_byte_bit_0_once(server_factory, args, pad, sad):
    from gpib_lib import ERR, Gpib, T300ms
    server = server_factory(*args)
    assert server.line() == b"Attaching to Physical GPIB Driver\n"
    gpib = Gpib()
    controller = gpib.call("ibdev", 0, pad, sad, T300ms, 1, 0)["ret"]
    assert controller >= 0

    def status_byte():
        # A failed poll (no device at the address yet) also carries a zero byte.
        poll = gpib.call("ibrsp", controller)
        return None if poll["sta"] & ERR else poll["data"]

    wait_until(lambda: status_byte() == b"\x00", "the device is on the bus")
    event(USER, "set")
    wait_until(lambda: status_byte() == b"\x01", "bit 0 of the status byte")
    assert not event(USER, "isset")
    assert status_byte() == b"\x01"
    out, _ = server.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")


class Controller:
    """The application's side of the simulated bus, talking to the server at
    its start-up address."""

    def __init__(self, pad=1, sad=0):
        # No test waits for a time-out, so the bound is generous: a loaded
        # machine can keep the server from answering within a few seconds.
        from gpib_lib import Gpib, T30s
        self.gpib = Gpib()
        self.ud = self.gpib.call("ibdev", 0, pad, sad, T30s, 1, 0)["ret"]
        assert self.ud >= 0

    def call(self, name, *args):
        return self.gpib.call(name, self.ud, *args)

    def send(self, text):
        from gpib_lib import ERR
        result = self.call("ibwrt", text)
        assert not result["sta"] & ERR, result

    def read(self):
        from gpib_lib import END, ERR
        reply = self.call("ibrd", 1000)
        assert not reply["sta"] & ERR, reply
        return reply["data"], bool(reply["sta"] & END)

    def query(self, text):
        self.send(text)
        return self.read()

    def status_byte(self):
        from gpib_lib import ERR
        poll = self.call("ibrsp")
        return None if poll["sta"] & ERR else poll["data"][0]


@pytest.fixture
def bus_server(server_factory):
    server = server_factory()
    assert server.line() == b"Attaching to Physical GPIB Driver\n"
    controller = Controller()
    wait_until(lambda: controller.status_byte() == 0, "the device is on the bus")
    yield controller
    out, _ = server.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")


def test_bus_query_answers_with_lf_and_eoi(bus_server):
    assert bus_server.query(b"*ESE 36;*ESE?\n") == (b"36\n", True)
    # A message without a final LF but with EOI ends all the same.
    assert bus_server.query(b"*SRE 16;*SRE?") == (b"16\n", True)
    assert bus_server.query(b"*ESE 0;*ESE?\n") == (b"0\n", True)


def test_bus_serial_poll_shows_service_request_for_enabled_message_available(bus_server):
    bus_server.send(b"*SRE 16;*ESE?\n")
    polls = []
    wait_until(lambda: polls.append(bus_server.status_byte()) or (polls[-1] or 0) & 0x10, "message available")
    # The first poll that sees the enabled bit shows the request for service;
    # the bit itself stays until the reply is read.
    assert polls[-1] == 0x50
    assert bus_server.status_byte() == 0x10
    assert bus_server.read() == (b"0\n", True)
    wait_until(lambda: bus_server.status_byte() == 0, "message available cleared by the reply")


def test_bus_device_clear_drops_the_waiting_response(bus_server):
    from gpib_lib import ERR
    bus_server.send(b"*SRE 16;*ESE 8;*ESE?\n")
    wait_until(lambda: (bus_server.status_byte() or 0) & 0x10, "the response waits")
    assert not bus_server.call("ibclr")["sta"] & ERR
    wait_until(lambda: bus_server.status_byte() == 0, "message available cleared")
    # The next query gets its own answer, not the dropped one.
    assert bus_server.query(b"*SRE?\n") == (b"16\n", True)


def test_bus_trigger_is_taken_in_order_with_the_messages(bus_server):
    from gpib_lib import ERR
    bus_server.send(b"*ESE 2\n")
    assert not bus_server.call("ibtrg")["sta"] & ERR
    assert bus_server.query(b"*ESE?\n") == (b"2\n", True)


def test_bus_identity_comes_from_the_scripts(scripts_peer, server_factory):
    server = server_factory()
    assert server.line() == b"Attaching to Physical GPIB Driver\n"
    scripts_peer.await_server()
    controller = Controller()
    wait_until(lambda: controller.status_byte() == 0, "the device is on the bus")
    controller.send(b"*IDN?\n")
    assert scripts_peer.take(["status 0", "result 1 0 " + text_item(IDENTITY)]) == 100010
    assert controller.read() == (IDENTITY.encode("latin-1") + b"\n", True)
    out, _ = server.halt()
    assert out.endswith(b"Exit status: 0 - 0x0000\n")


def test_without_a_bus_the_server_says_so_and_runs_until_halted(tmp_path):
    # The same files without the bus program: the GPIB library finds no bus.
    for name in ["scpihost", "GPIB-32.so", "qvShared.so", "tavikwin.so"]:
        shutil.copy2(os.path.join(MEASDLL, name), tmp_path)
    env = dict(os.environ, TAVIK_OBJECT_PREFIX=os.environ["TAVIK_OBJECT_PREFIX"] + "nobus_")
    server = Server(folder=str(tmp_path), env=env)
    try:
        assert server.line() == b"Attaching to Physical GPIB Driver\n"
        assert server.process.poll() is None
        out, err = server.halt()
    finally:
        server.stop()
    assert err == b"Unable to open GPIB driver\n"
    assert out.endswith(b"Exit status: 0 - 0x0000\n")
    assert server.process.returncode == 0
