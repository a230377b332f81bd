"""A helper process that a test drives line by line: it reads one command a
line on its standard input and answers each with one line on its standard
output. Output is read straight from the pipe, so answers that arrive
together are never lost between two waits."""

import os
import selectors
import signal
import subprocess
import sys
import time


class LinePeer:
    def __init__(self, script, env, args=()):
        """script: a script file, or "-c" with the code as the first of args."""
        self.process = subprocess.Popen([sys.executable, script, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self._pending = b""  # output read but not yet taken as lines

    def send(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def answer(self, timeout):
        """The next answer line; None when none came within the time or the peer has ended."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self._pending:
            if not self.selector.select(max(0.0, deadline - time.monotonic())):
                return None
            chunk = os.read(self.process.stdout.fileno(), 1 << 20)
            if not chunk:
                return None
            self._pending += chunk
        line, self._pending = self._pending.split(b"\n", 1)
        return line.decode().strip()

    def call(self, line, timeout):
        self.send(line)
        return self.answer(timeout)

    def kill(self, timeout=15.0):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=timeout)

    def close(self, goodbye=None, timeout=15.0):
        """Ends the peer: the goodbye line (if any) and the end of its input, then a kill
        when it has not ended within the time."""
        if self.process.poll() is None:
            try:
                if goodbye:
                    self.send(goodbye)
                self.process.stdin.close()
                self.process.wait(timeout=timeout)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.kill(timeout)
        self.selector.close()
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.process.stdout.close()
