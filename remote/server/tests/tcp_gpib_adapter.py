"""A GPIB controller on a TCP socket for the virtual link of a running
scpihost -V: attaches as the controller to "CommandPipe1", "ControlPipe1" and
"ResultsPipe1", listens on 127.0.0.1 and prints "port N" once it is ready.

Bytes from the socket go to the server as data records; a piece that ends
with LF carries END. After each message that holds a query it sends a talk
request, as a controller that addresses the device to talk. The response
records go back to the socket as they come. The status byte the server
publishes is kept, as a serial poll would see it.

Commands on standard input, one answer line each:
  hold               keep the talk requests back (the response waits)
  release            send the kept talk requests
  stb MASK VALUE     wait (at most 30 s) until status byte AND MASK is
                     VALUE; "yes 0xNN" or "no 0xNN" with the last byte
"""

import socket
import struct
import sys
import threading
import time

from pipefile_lib import DONE, Pipefiles

BOUND = 30.0
DATA, TALK_REQUEST, STATUS_BYTE = 1, 9, 8
END_FLAG = 2
HEADER = struct.Struct("<iiii")


def attach_all(pipefiles, names):
    """The channels once the server has published all of them."""
    deadline = time.monotonic() + BOUND
    while True:
        channels = [pipefiles.attach(name) for name in names]
        if all(channels):
            return channels
        for channel in channels:
            if channel:
                channel.close()
        if time.monotonic() > deadline:
            sys.exit("the server's channels did not appear")
        time.sleep(0.02)


class Adapter:
    def __init__(self):
        pipefiles = Pipefiles()
        self.command, self.control, self.results = attach_all(
            pipefiles, ["CommandPipe1", "ControlPipe1", "ResultsPipe1"])
        self.command_lock = threading.Lock()
        self.status = threading.Condition()
        self.status_byte = 0
        self.held = False
        self.held_talks = 0
        self.client = None
        self.client_ready = threading.Event()

    # --- towards the server -------------------------------------------------

    def send_record(self, kind, data=b"", flag=0):
        with self.command_lock:
            ok, _ = self.command.write(HEADER.pack(kind, flag, 0, len(data)) + data)
        if not ok:
            sys.exit("the command channel failed")

    def talk_request(self):
        with self.status:
            if self.held:
                self.held_talks += 1
                return
        self.send_record(TALK_REQUEST)

    def serve_client(self, client):
        message = b""
        while True:
            chunk = client.recv(65536)
            if not chunk:
                return
            # Each piece up to an LF ends a message; the rest goes on.
            while chunk:
                end = chunk.find(b"\n")
                piece, chunk = (chunk, b"") if end < 0 else (chunk[: end + 1], chunk[end + 1:])
                message += piece
                complete = piece.endswith(b"\n")
                self.send_record(DATA, piece, END_FLAG if complete else 0)
                if complete:
                    if b"?" in message:
                        self.talk_request()
                    message = b""

    # --- from the server ------------------------------------------------------

    def read_exactly(self, channel, size):
        result, data = channel.read(size)
        if result != DONE or len(data) != size:
            raise EOFError
        return data

    def relay_results(self):
        try:
            while True:
                kind, _, _, length = HEADER.unpack(self.read_exactly(self.results, HEADER.size))
                data = self.read_exactly(self.results, length) if length > 0 else b""
                if kind == DATA and data:
                    self.client_ready.wait()
                    self.client.sendall(data)
        except (EOFError, OSError):
            pass

    def keep_status(self):
        try:
            while True:
                kind, _, value, _ = HEADER.unpack(self.read_exactly(self.control, HEADER.size))
                if kind == STATUS_BYTE:
                    with self.status:
                        self.status_byte = value & 0xFF
                        self.status.notify_all()
        except EOFError:
            pass

    # --- the test's commands ----------------------------------------------------

    def command_line(self, words):
        if words[0] == "hold":
            with self.status:
                self.held = True
            return "held"
        if words[0] == "release":
            with self.status:
                self.held = False
                kept, self.held_talks = self.held_talks, 0
            for _ in range(kept):
                self.send_record(TALK_REQUEST)
            return "released %d" % kept
        if words[0] == "stb":
            mask, value = int(words[1], 0), int(words[2], 0)
            with self.status:
                met = self.status.wait_for(lambda: self.status_byte & mask == value, BOUND)
                return "%s 0x%02X" % ("yes" if met else "no", self.status_byte)
        return "unknown " + words[0]

    def run(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        threading.Thread(target=self.relay_results, daemon=True).start()
        threading.Thread(target=self.keep_status, daemon=True).start()

        def accept():
            while True:
                client, _ = listener.accept()
                client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                self.client = client
                self.client_ready.set()
                self.serve_client(client)
                self.client_ready.clear()
                client.close()

        threading.Thread(target=accept, daemon=True).start()
        print("port %d" % listener.getsockname()[1], flush=True)
        for line in sys.stdin:
            words = line.split()
            if words:
                print(self.command_line(words), flush=True)


if __name__ == "__main__":
    Adapter().run()
