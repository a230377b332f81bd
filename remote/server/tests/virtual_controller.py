"""The controller's end of a running scpihost -V's virtual link, driven
directly: records go to the server in exactly the order given, and a talk
request only where asked for, so responses can be left unread as a GPIB
controller leaves them when it sends the next message without addressing
the device to talk."""

import queue
import threading

from tcp_gpib_adapter import DATA, END_FLAG, HEADER, TALK_REQUEST, Adapter


def data_record(text, end=True):
    data = text.encode("latin-1") if isinstance(text, str) else text
    return HEADER.pack(DATA, END_FLAG if end else 0, 0, len(data)) + data


TALK = HEADER.pack(TALK_REQUEST, 0, 0, 0)


class VirtualController(Adapter):
    """The adapter's channels and status byte, without its socket."""

    def __init__(self):
        super().__init__()
        self.responses = queue.Queue()
        # Both channels from the server are read all the time, so that the
        # server never waits on a full one.
        self.threads = [threading.Thread(target=self._collect_responses, daemon=True),
                        threading.Thread(target=self.keep_status, daemon=True)]
        for thread in self.threads:
            thread.start()

    def _collect_responses(self):
        text = b""
        try:
            while True:
                kind, flag, _, length = HEADER.unpack(self.read_exactly(self.results, HEADER.size))
                data = self.read_exactly(self.results, length) if length > 0 else b""
                if kind == DATA:
                    text += data
                    if flag & END_FLAG:
                        self.responses.put(text.rstrip(b"\n").decode("latin-1"))
                        text = b""
        except EOFError:
            pass

    def send(self, records):
        """Writes the records in one go."""
        with self.command_lock:
            ok, _ = self.command.write(b"".join(records))
        assert ok, "the command channel failed"

    def response(self, timeout):
        """The next whole response message; queue.Empty when none came in time."""
        return self.responses.get(timeout=timeout)

    def query(self, text, timeout):
        self.send([data_record(text + "\n"), TALK])
        return self.response(timeout)

    def wait_status(self, mask, value, timeout):
        """True once the status byte the server published, AND mask, is value."""
        with self.status:
            return self.status.wait_for(lambda: self.status_byte & mask == value, timeout)

    def close(self, bound=30.0):
        """Ends both reading threads, then lets go of the channels: events
        left open here would be shared with the next server's channels."""
        channels = (self.command, self.control, self.results)
        for channel in channels:
            channel.abort()
        for thread in self.threads:
            thread.join(bound)
        for channel in channels:
            channel.close()
