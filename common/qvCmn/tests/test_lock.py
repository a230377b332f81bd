import signal
import subprocess
import sys

import pytest

WAIT_OBJECT_0 = 0
WAIT_ABANDONED = 0x80
WAIT_TIMEOUT = 0x102

# A second process that takes the mutex "Tavik", says so, and then gives it
# back when told to (or is killed while holding it).
HOLDER = r"""
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lib.Lock.restype = ctypes.c_uint32
lib.Lock.argtypes = [ctypes.c_uint32]
print(lib.Lock(5000), flush=True)
sys.stdin.readline()
lib.Unlock()
print("released", flush=True)
sys.stdin.readline()
"""


@pytest.fixture
def holder(qvcmn, library_path):
    proc = subprocess.Popen([sys.executable, "-c", HOLDER, library_path], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
    assert proc.stdout.readline().strip() == str(WAIT_OBJECT_0)
    yield proc
    if proc.poll() is None:
        proc.kill()
    proc.wait(timeout=10)


def test_lock_and_unlock_in_one_process(qvcmn):
    assert qvcmn.Lock(0) == WAIT_OBJECT_0
    qvcmn.Unlock()


def test_lock_times_out_while_another_process_holds_it(qvcmn, holder):
    assert qvcmn.Lock(0) == WAIT_TIMEOUT
    assert qvcmn.Lock(30) == WAIT_TIMEOUT
    holder.stdin.write("\n")
    holder.stdin.flush()
    assert holder.stdout.readline().strip() == "released"
    assert qvcmn.Lock(5000) == WAIT_OBJECT_0
    qvcmn.Unlock()


def test_lock_of_a_killed_holder_is_abandoned(qvcmn, holder):
    holder.send_signal(signal.SIGKILL)
    holder.wait(timeout=10)
    assert qvcmn.Lock(5000) == WAIT_ABANDONED
    qvcmn.Unlock()
    assert qvcmn.Lock(0) == WAIT_OBJECT_0
    qvcmn.Unlock()
