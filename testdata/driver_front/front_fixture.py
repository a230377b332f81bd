"""Installations of the driver front for tests: a copy of the stage tree's
front (and driver module) with a fake model driver under a model driver's
file name, drive roots from the fixture folders, a front panel on a pseudo
terminal, and a runner for code in a fresh interpreter (the front chooses its
model when it is loaded, so every scenario needs its own process)."""

import json
import os
import select
import shutil
import subprocess
import textwrap
import threading

STAGE_MEASDLL = os.path.join(os.environ["TAVIK_STAGE_DIR"], "python", "mzr400a", "measdll")
TEST_LIBS = os.environ["TAVIK_TEST_LIB_DIR"]
FIXTURES = os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "driver_front")
FAKE = os.path.join(TEST_LIBS, "fakeModelDriver.so")
FAKE_LACKING = os.path.join(TEST_LIBS, "fakeModelDriverLacking.so")


class Installation:
    """python/mzr400a/measdll below root with the front, the Windows layer and
    the driver module copied from the stage tree."""

    def __init__(self, root, files=("tavikwin.so", "qvDrvC.so", "qvDrvPy.so")):
        self.root = root
        self.measdll = root / "python" / "mzr400a" / "measdll"
        self.measdll.mkdir(parents=True)
        for name in files:
            source = os.path.join(STAGE_MEASDLL, name)
            if os.path.exists(source):
                shutil.copy(source, self.measdll / name)
        self.front = str(self.measdll / "qvDrvC.so")

    def model_driver(self, file_name, fake=FAKE, fallback=False):
        """Puts a fake model driver in the front's folder, or in its fallback
        folder ../../../devtree/<name>/; gives its path."""
        if fallback:
            folder = self.root / "devtree" / file_name[: -len(".so")]
            folder.mkdir(parents=True)
        else:
            folder = self.measdll
        shutil.copy(fake, folder / file_name)
        return str(folder / file_name)

    def version_file(self, fixture):
        shutil.copytree(os.path.join(FIXTURES, fixture), self.root / "python" / "mzr400a" / "meassys")


# Script lines: time passes on the host probe's stand-in clock, installed
# before the front loads the driver, so that the driver's waits at load do
# not wait.
STEPPING_CLOCK = """
import ctypes, os
ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_host_probe.so")).HostProbeUseSteppingClock(1)
"""

# Script lines (qvDrvPy imported): a run of one block of 10 frames at span 2M
# and centre 1G, beaten to its end; leaves the setting results in settings
# and the states after each beat in states.
RUN_ONE_BLOCK = """
settings = [qvDrvPy.DrvSetValue(name, value) for name, value in
            [("Span", b"2M"), ("CenterFrequency", b"1G"), ("BlockSize", b"10"), ("TriggerCount", b"On"),
             ("TriggerTimes", b"1")]]
qvDrvPy.DrvSetHWValue("Start", b"")
states = []
for _ in range(100):
    qvDrvPy.DrvBeat()
    states.append(qvDrvPy.DrvGetState())
    if states[-1] == 0 and len(states) > 1:
        break
"""


def drives(tmp_path, fixture):
    """A copy of a fixture's drive roots (tests and drivers may write there)."""
    target = tmp_path / "drives"
    shutil.copytree(os.path.join(FIXTURES, fixture), target)
    return target


class PanelPeer:
    """A front panel on the far end of a pseudo terminal: answers "?" with 256
    bytes and the n-th "B" with the n-th answer; keeps what it received."""

    def __init__(self, answers):
        self.master, self.device = os.openpty()
        self.path = os.ttyname(self.device)
        self.answers = list(answers)
        self.received = b""
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        rounds = 0
        while not self.stopping:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if not ready:
                continue
            try:
                byte = os.read(self.master, 1)
            except OSError:
                continue
            self.received += byte
            if byte == b"?":
                os.write(self.master, b"x" * 256)
            elif byte == b"B" and rounds < len(self.answers):
                os.write(self.master, self.answers[rounds])
                rounds += 1

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.master)
        os.close(self.device)


def run(code, drive_root, com1=None, backend="none", path=None):
    """Runs code in a fresh interpreter; its last output line is JSON. A
    simulated card shows its fixed test pattern, which the tests expect."""
    env = dict(os.environ, TAVIK_DRIVES=str(drive_root), TAVIK_PCI_BACKEND=backend,
               TAVIK_SIM_SCENE=os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "scenes", "test-pattern.scene"))
    env.pop("TAVIK_COM_PORTS", None)
    if com1:
        env["TAVIK_COM_PORTS"] = "COM1=" + com1
    if path:
        env["PYTHONPATH"] = str(path)
    result = subprocess.run(["/usr/bin/python3", "-c", textwrap.dedent(code)],
                            env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])
