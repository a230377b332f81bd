"""TarnwickUsbServer as a process, with this test as the instrument side
serving the two pipes. No FTDI device is attached here."""
import contextlib
import os
import socket
import subprocess
import tempfile

import pytest

TIMEOUT = 15.0


def pipe_socket_path(folder, prefix, pipe):
    # A pipe "\\.\pipe\<name>" lives at <runtime folder>/tavik-<uid>-<prefix>pipe-<NAME>.sock.
    return os.path.join(folder, f"tavik-{os.getuid()}-{prefix}pipe-{pipe.upper()}.sock")


class InstrumentSide:
    def __init__(self, folder, prefix):
        self.servers = {}
        for pipe in ("usbctl", "usbcomm"):
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.bind(pipe_socket_path(folder, prefix, pipe))
            server.listen(1)
            server.settimeout(TIMEOUT)
            self.servers[pipe] = server
        self.control = self.data = None

    def accept(self):
        self.control, _ = self.servers["usbctl"].accept()
        self.data, _ = self.servers["usbcomm"].accept()
        self.data.settimeout(TIMEOUT)

    def read_until_closed(self):
        received = b""
        while True:
            chunk = self.data.recv(4096)
            if not chunk:
                return received
            received += chunk

    def read_text(self):
        text = b""
        while not text.endswith(b"\0"):
            chunk = self.data.recv(1)
            assert chunk, "the relay closed the data pipe"
            text += chunk
        return text

    def close(self):
        for s in [self.control, self.data, *self.servers.values()]:
            if s:
                s.close()


@pytest.fixture
def relay_env(request):
    folder = tempfile.mkdtemp(prefix="relay-")
    os.chmod(folder, 0o700)
    prefix = f"relaypy{os.getpid()}{request.node.name[:20]}"
    env = dict(os.environ, XDG_RUNTIME_DIR=folder, TAVIK_OBJECT_PREFIX=prefix, QT_QPA_PLATFORM="offscreen")
    yield folder, prefix, env
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    os.rmdir(folder)


def start_relay(env, *arguments):
    program = os.path.join(os.environ["TAVIK_STAGE_DIR"], "bin", "TarnwickUsbServer")
    return subprocess.Popen([program, *arguments], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


@contextlib.contextmanager
def served_relay(relay_env, *arguments):
    """The relay started with the instrument side serving, killed if it
    has not ended by the end of the block."""
    folder, prefix, env = relay_env
    side = InstrumentSide(folder, prefix)
    relay = start_relay(env, *arguments)
    try:
        side.accept()
        yield side, relay
    finally:
        relay.kill()
        relay.wait()
        side.close()


@pytest.mark.parametrize("arguments", [[], ["-v"], ["/s", "x"]])
def test_start_acknowledged_and_terminate_ends_the_relay(relay_env, arguments):
    with served_relay(relay_env, *arguments) as (side, relay):
        assert side.read_text() == b"StartAck$\0"
        side.control.sendall(b"terminate\0")
        assert side.read_until_closed() == b"TermAck$\0"
        assert relay.wait(TIMEOUT) == 0


def test_closing_the_control_pipe_ends_the_relay_as_terminate_does(relay_env):
    with served_relay(relay_env) as (side, relay):
        assert side.read_text() == b"StartAck$\0"
        side.control.close()
        side.control = None
        assert side.read_until_closed() == b"TermAck$\0"
        assert relay.wait(TIMEOUT) == 0
