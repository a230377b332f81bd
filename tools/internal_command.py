#!/usr/bin/env python3
"""Reads or sets a soft-key menu value of the running application through
its automation socket.

    internal_command.py SOCKET get NAME         prints "<error code> <value>"
    internal_command.py SOCKET set NAME VALUE   prints "<error code>"

SOCKET is the Unix-domain socket of the pipe "InternalCommand<build>".
Frames are little-endian: int32 length, then the payload. Texts are Latin-1.
"""

import socket
import struct
import sys

GET, SET = 1, 2


def _text(value):
    data = value.encode("latin-1")
    return struct.pack("<i", len(data)) + data


def _read_exact(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            raise ConnectionError("the application closed the connection")
        data += chunk
    return data


class InternalCommand:
    """One automation object: lives as long as the connection."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)

    def close(self):
        self.sock.close()

    def _call(self, payload):
        self.sock.sendall(struct.pack("<i", len(payload)) + payload)
        (size,) = struct.unpack("<i", _read_exact(self.sock, 4))
        reply = _read_exact(self.sock, size)
        (code, length) = struct.unpack("<ii", reply[:8])
        return code, reply[8:8 + length].decode("latin-1")

    def get_menu_value(self, name):
        """(error code, value)."""
        return self._call(struct.pack("<i", GET) + _text(name))

    def set_menu_value(self, name, value):
        """The error code."""
        return self._call(struct.pack("<i", SET) + _text(name) + _text(value))[0]


def main(argv):
    if len(argv) < 4 or (argv[2], len(argv)) not in (("get", 4), ("set", 5)):
        sys.stderr.write(__doc__)
        return 2
    client = InternalCommand(argv[1])
    try:
        if argv[2] == "get":
            code, value = client.get_menu_value(argv[3])
            print(code, value)
        else:
            print(client.set_menu_value(argv[3], argv[4]))
    finally:
        client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
