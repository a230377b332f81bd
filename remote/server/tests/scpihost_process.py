"""The staged scpihost and the helper processes of its tests, each with its
output lines collected as they come."""

import os
import queue
import subprocess
import threading
import time

MEASDLL = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll")
SCPIHOST = os.path.join(MEASDLL, "scpihost")
SERVEREVENT = os.environ["SERVEREVENT"]
BOUND = 30.0

HALT = "HalvernAsciiHaltEvent"
ADDRESS = "HalvernAsciiGpibAddressEvent"
USER = "HalvernAsciiGpibUserEvent"


def event(name, action):
    done = subprocess.run([SERVEREVENT, name, action], capture_output=True, timeout=BOUND, check=True)
    return done.stdout.strip() == b"1"


def wait_until(condition, what):
    deadline = time.monotonic() + BOUND
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(0.02)


class LineProcess:
    """A process whose standard output is read line by line; with commands,
    one line on its standard input is answered by one line."""

    def __init__(self, argv, cwd=None, commands=False):
        self.process = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        stdin=subprocess.PIPE if commands else subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.collector = threading.Thread(target=self._collect, daemon=True)
        self.collector.start()

    def _collect(self):
        for line in self.process.stdout:
            self.lines.put(line)

    def line(self):
        return self.lines.get(timeout=BOUND)

    def call(self, text):
        self.process.stdin.write(text.encode("latin-1") + b"\n")
        self.process.stdin.flush()
        return self.line().decode("latin-1").strip()

    def finish(self):
        """Waits for the end; the output lines not yet taken and standard error."""
        self.process.wait(timeout=BOUND)
        self.collector.join(timeout=BOUND)
        rest = []
        while not self.lines.empty():
            rest.append(self.lines.get())
        return b"".join(rest), self.process.stderr.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Server(LineProcess):
    """A running scpihost, started from measdll/ as the launcher starts it."""

    def __init__(self, *args):
        super().__init__([SCPIHOST, *args], cwd=MEASDLL)

    def halt(self):
        event(HALT, "set")
        return self.finish()
