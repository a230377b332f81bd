"""GPIB-32.so between processes: this test process is the controller (the
calls the application's GPIB client makes), a peer process is the device
(the calls the remote-control server's GPIB driver makes)."""

import os
import signal
import socket
import struct
import subprocess
import threading
import time

import pytest

from conftest import PREFIX
from gpib_lib import (CIC, DCAS, DTAS, EABO, EARG, ECAP, END, ENOL, ERR, IbcEndBitIsNormal, IbcEOSchar,
                      IbcEOSrd, LACS, RQS, T10ms, T10s, T1s, T300ms, T30s, T3s, TACS, TIMO, Gpib, library_path)

GPIB_LIBRARY = library_path()
GPIB = Gpib(GPIB_LIBRARY)
DEVICE_ADDRESS = 7
# The settings the server's driver gives its board when it opens it.
SERVER_OPEN_CONFIG = ((0x08, 0), (0x12, 1), (IbcEOSchar, 10), (0x0E, 1), (IbcEOSrd, 0), (0x0D, 0),
                      (IbcEndBitIsNormal, 1), (0x11, 1))


def ok(result):
    assert not result["sta"] & ERR, result
    return result


def open_device(peer, address=DEVICE_ADDRESS):
    assert ok(peer.call("ibfind", "GPIB0"))["ret"] == 0
    for option, value in SERVER_OPEN_CONFIG:
        ok(peer.call("ibconfig", 0, option, value))
    ok(peer.call("ibpad", 0, address))
    ok(peer.call("ibtmo", 0, T10s))
    return peer


def open_controller(gpib, address=DEVICE_ADDRESS):
    """The application client's opening sequence, then the device's address."""
    board = gpib.call("ibfindA", "GPIB0")
    assert ok(board)["ret"] == 0
    ok(gpib.call("ibonl", board["ret"], 0))
    dev = ok(gpib.call("ibdev", 0, 1, 0, T300ms, 1, 0))
    assert dev["ret"] > 0 and dev["sta"] & CIC == 0  # a device descriptor's status
    ok(gpib.call("ibpad", dev["ret"], address))
    ok(gpib.call("ibtmo", dev["ret"], T10s))
    return dev["ret"]


@pytest.fixture
def device(peer_factory):
    return open_device(peer_factory())


@pytest.fixture
def ud(device):
    ud = open_controller(GPIB)
    yield ud
    GPIB.call("ibonl", ud, 0)


def test_eoi_marks_the_last_byte_only(device, ud):
    device.send("ibrd", 0, 2)
    device.send("ibrd", 0, 100)
    assert ok(GPIB.call("ibwrt", ud, b"abc"))["cnt"] == 3
    first, second = device.answer(), device.answer()
    assert (first["data"], first["sta"] & END) == (b"ab", 0)
    assert first["sta"] & LACS
    assert (second["data"], bool(second["sta"] & END)) == (b"c", True)

    # Without EOI the read goes on into the next write.
    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibeot", ud, 0))
    ok(GPIB.call("ibwrt", ud, b"ab"))
    ok(GPIB.call("ibeot", ud, 1))
    ok(GPIB.call("ibwrt", ud, b"c"))
    both = ok(device.answer())
    assert (both["data"], both["cnt"], bool(both["sta"] & END)) == (b"abc", 3, True)


def test_eos_ends_a_read(device, ud):
    ok(device.call("ibconfig", 0, IbcEOSrd, 1))  # the EOS byte is LF
    device.send("ibrd", 0, 100)
    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibwrt", ud, b"ab\ncd"))
    first, second = ok(device.answer()), ok(device.answer())
    assert (first["data"], bool(first["sta"] & END)) == (b"ab\n", True)
    assert (second["data"], bool(second["sta"] & END)) == (b"cd", True)


def test_long_reply_arrives_whole_in_pieces(device, ud):
    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibwrt", ud, b"DATA?\n"))
    assert ok(device.answer())["data"] == b"DATA?\n"

    reply = (bytes(range(256)) * 782)[:199992] + b"\x00\x00tail\x00\n"  # 200 000 bytes, zeros among them
    assert len(reply) == 200000
    device.send("ibwrt", 0, reply)
    pieces = []
    while not pieces or pieces[-1]["cnt"] == 65535:
        pieces.append(ok(GPIB.call("ibrd", ud, 65535)))
    assert [p["cnt"] for p in pieces] == [65535, 65535, 65535, 3395]
    assert [bool(p["sta"] & END) for p in pieces] == [False, False, False, True]
    assert b"".join(p["data"] for p in pieces) == reply
    assert ok(device.answer())["cnt"] == 200000


def test_read_with_nothing_sent_times_out(device, ud):
    assert ok(GPIB.call("ibtmo", ud, T10ms))["err"] == T10s  # the previous code
    start = time.monotonic()
    result = GPIB.call("ibrd", ud, 10)
    assert time.monotonic() - start >= 0.010
    assert result["sta"] & (ERR | TIMO) == ERR | TIMO
    assert (result["err"], result["cnt"], result["data"]) == (EABO, 0, b"")
    assert ok(GPIB.call("ibtmo", ud, T3s))["err"] == T10ms
    assert GPIB.call("ibtmo", ud, 18)["err"] == EARG


def test_serial_poll_shows_and_clears_the_service_request(device, ud):
    ok(device.call("ibrsv", 0, 0x50))
    assert ok(GPIB.call("ibwait", ud, RQS | TIMO))["sta"] & RQS
    assert ok(GPIB.call("ibrsp", ud))["data"] == b"\x50"
    assert ok(GPIB.call("ibrsp", ud))["data"] == b"\x10"
    ok(GPIB.call("ibtmo", ud, T10ms))
    after = GPIB.call("ibwait", ud, RQS | TIMO)
    assert after["sta"] & (RQS | TIMO) == TIMO


def test_device_clear_and_trigger_reach_the_device(device, ud):
    device.send("ibwait", 0, DCAS | TIMO)
    ok(GPIB.call("ibclr", ud))
    cleared = ok(device.answer())
    assert cleared["sta"] & (DCAS | DTAS | TIMO) == DCAS

    device.send("ibwait", 0, DTAS | TIMO)
    ok(GPIB.call("ibtrg", ud))
    triggered = ok(device.answer())
    assert triggered["sta"] & (DCAS | DTAS | TIMO) == DTAS


def test_addressing_shows_listen_then_talk(device, ud):
    device.send("ibwait", 0, LACS | TIMO)
    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibwrt", ud, b"Q?\n"))
    assert device.answer()["sta"] & (LACS | TACS) == LACS
    assert device.answer()["data"] == b"Q?\n"

    device.send("ibwait", 0, TACS | TIMO)
    device.send("ibwrt", 0, b"R\n")
    reply = ok(GPIB.call("ibrd", ud, 100))
    assert (reply["data"], bool(reply["sta"] & END)) == (b"R\n", True)
    assert device.answer()["sta"] & (LACS | TACS) == TACS
    assert ok(device.answer())["cnt"] == 2


def test_user_variables_follow_each_call_and_threads_keep_their_own(device, ud):
    for call in (("ibtmo", ud, 99), ("ibtmo", ud, T1s), ("ibwrt", 999, b"x"), ("ibtmo", ud, T3s)):
        GPIB.call(*call)
        assert GPIB.user_state() == GPIB.thread_state()

    barrier = threading.Barrier(2, timeout=20)
    seen = {}

    def run(name, calls):
        for call in calls:
            GPIB.call(*call)
        barrier.wait()  # both threads have made their calls
        seen[name] = GPIB.thread_state()

    threads = [threading.Thread(target=run, args=("bad", [("ibtmo", ud, 99)])),
               threading.Thread(target=run, args=("good", [("ibtmo", ud, T1s), ("ibtmo", ud, T3s)]))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=30)
    assert seen["bad"][0] & ERR and seen["bad"][1] == EARG
    assert not seen["good"][0] & ERR and seen["good"][1] == T1s


def test_buses_under_different_prefixes_run_side_by_side(device, ud, peer_factory):
    other = PREFIX + "other_"
    other_device = open_device(peer_factory(other), address=9)
    other_controller = peer_factory(other)
    assert ok(other_controller.call("ibfindA", "GPIB0"))["ret"] == 0
    other_ud = ok(other_controller.call("ibdev", 0, 9, 0, T10s, 1, 0))["ret"]

    other_device.send("ibrd", 0, 100)
    ok(other_controller.call("ibwrt", other_ud, b"there\n"))
    assert ok(other_device.answer())["data"] == b"there\n"
    ok(other_controller.call("ibpad", other_ud, DEVICE_ADDRESS))
    assert other_controller.call("ibwrt", other_ud, b"x")["err"] == ENOL

    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibwrt", ud, b"here\n"))
    assert ok(device.answer())["data"] == b"here\n"
    ok(GPIB.call("ibpad", ud, 9))
    assert GPIB.call("ibwrt", ud, b"x")["err"] == ENOL

    folders = {os.environ.get("XDG_RUNTIME_DIR", ""), f"/tmp/tavik-{os.getuid()}"}
    sockets = [name for folder in folders if os.path.isdir(folder) for name in os.listdir(folder)
               if name.endswith("gpibbus.sock") and PREFIX in name]
    assert len(sockets) == 2, sockets


def test_device_killed_mid_query_gives_the_controller_enol(device, ud):
    device.send("ibrd", 0, 100)
    ok(GPIB.call("ibwrt", ud, b"MEAS?\n"))
    assert ok(device.answer())["data"] == b"MEAS?\n"

    ok(GPIB.call("ibtmo", ud, T30s))
    result = {}
    reader = threading.Thread(target=lambda: result.update(GPIB.call("ibrd", ud, 100)))
    start = time.monotonic()
    reader.start()
    ok(device.call("ibeot", 0, 0))
    assert ok(device.call("ibwrt", 0, b"partial"))["cnt"] == 7  # taken by the controller's read
    device.kill()
    reader.join(timeout=30)
    assert not reader.is_alive()
    assert time.monotonic() - start < 25  # ended by the device's going, not by the time limit
    assert result["sta"] & ERR and result["err"] == ENOL
    assert (result["cnt"], result["data"]) == (7, b"partial")


def test_calls_this_system_never_makes_report_no_capability():
    result = GPIB.call("ibrsc", 0, 1)
    assert result["sta"] & ERR and result["err"] == ECAP


def bus_socket(prefix):
    folders = [os.environ.get("XDG_RUNTIME_DIR", ""), f"/tmp/tavik-{os.getuid()}"]
    for folder in folders:
        path = os.path.join(folder, f"tavik-{os.getuid()}-{prefix}gpibbus.sock")
        if folder and os.path.exists(path):
            return path
    return None


def wait_for(condition, timeout=20.0):
    """Whether the condition came true within the time, looked at every 10 ms."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def test_bus_ends_with_its_last_client(peer_factory):
    prefix = PREFIX + "alone_"
    only = peer_factory(prefix)
    ok(only.call("ibfind", "GPIB0"))
    assert bus_socket(prefix)
    only.close()
    assert wait_for(lambda: bus_socket(prefix) is None)


def bus_process(connection):
    """The process id of the bus at the other end of a connection."""
    pid, _, _ = struct.unpack("3i", connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))
    return pid


def runtime_socket_path(prefix):
    """Where the library looks for the bus of a prefix: the private runtime
    folder (XDG_RUNTIME_DIR, else /tmp/tavik-<uid>)."""
    folder = os.environ.get("XDG_RUNTIME_DIR", "")
    st = os.lstat(folder) if folder.startswith("/") and os.path.isdir(folder) else None
    if not (st and st.st_uid == os.getuid() and st.st_mode & 0o077 == 0):
        folder = f"/tmp/tavik-{os.getuid()}"
        os.makedirs(folder, mode=0o700, exist_ok=True)
    return os.path.join(folder, f"tavik-{os.getuid()}-{prefix}gpibbus.sock")


def test_a_probe_before_the_first_client_does_not_end_the_bus(peer_factory):
    # A bus that is starting while another one serves looks for it by
    # connecting and leaving at once. Such a probe, seen before any client
    # greeted, used to count as the first client, and its leaving ended the
    # bus: when two processes started buses together, each one's probe
    # ended the other's bus, until one gave up.
    prefix = PREFIX + "probed_"
    path = runtime_socket_path(prefix)
    # Started first: a bus waits only so long for its first client.
    first = peer_factory(prefix)
    bus = os.path.join(os.path.dirname(GPIB_LIBRARY), "gpibbus")
    assert subprocess.run([bus, path], timeout=30).returncode == 0
    with socket.socket(socket.AF_UNIX) as probe:
        probe.connect(path)
        started = bus_process(probe)
        probe.shutdown(socket.SHUT_WR)
        probe.settimeout(30)
        assert probe.recv(1) == b""  # the bus has closed its end: it saw the probe leave
    ok(first.call("ibfind", "GPIB0"))
    # The first client reached the bus that was started, not a new one.
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(path)
        assert bus_process(s) == started


def test_a_crashed_bus_is_replaced(peer_factory):
    prefix = PREFIX + "crash_"
    user = peer_factory(prefix)
    ok(user.call("ibfind", "GPIB0"))
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(bus_socket(prefix))
        pid = bus_process(s)
    os.kill(pid, signal.SIGKILL)

    lost = user.call("ibpad", 0, 3)
    assert lost["sta"] & ERR and lost["err"] == ENOL
    # The old descriptors are gone with the bus; a new bus serves a new find.
    assert user.call("ibpad", 0, 3)["sta"] & ERR
    assert ok(user.call("ibfind", "GPIB0"))["ret"] == 0
    assert ok(user.call("ibpad", 0, 3))["err"] == 0
