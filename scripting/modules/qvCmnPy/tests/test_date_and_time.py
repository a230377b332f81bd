"""SetDate and SetTime hand their arguments to qvCmn and give its answer, and
GetDate and GetTime give what qvCmn wrote; the recording fake of qvCmn's
interface list beside a copy of the module stands in for the wall clock."""

import os
import shutil
import subprocess
import sys

import qvCmnPy

SCRIPT = """
import ctypes, os, qvCmnPy
fake = ctypes.CDLL(os.path.join(os.path.dirname(qvCmnPy.__file__), "qvCmn.so"))
record = ctypes.create_string_buffer(4096)
for answer, call in ((1, "SetDate(2026, 12, 17)"), (1, "SetTime(23, 59, 58)"), (0, "SetDate(0, 1, 1)")):
    fake.FakeClear()
    fake.FakeAnswer(ctypes.c_int64(answer), ctypes.c_double(0), b"")
    result = eval("qvCmnPy." + call)
    fake.FakeRecord(record, len(record))
    print(call, result, record.value.decode().splitlines())
fake.FakeAnswer(ctypes.c_int64(0), ctypes.c_double(2001), b"")
date = qvCmnPy.GetDate()
fake.FakeAnswer(ctypes.c_int64(0), ctypes.c_double(4), b"")
print(date, qvCmnPy.GetTime())
"""


def test_set_date_and_time_reach_qvcmn(tmp_path):
    fake = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fake_qvcmn", "qvCmn.so")
    shutil.copy(fake, tmp_path)
    shutil.copy(qvCmnPy.__file__, tmp_path)
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    done = subprocess.run([sys.executable, "-c", SCRIPT], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "SetDate(2026, 12, 17) 1 ['SetDate 2026 12 17']",
        "SetTime(23, 59, 58) 1 ['SetTime 23 59 58']",
        "SetDate(0, 1, 1) 0 ['SetDate 0 1 1']",
        "(2001, 2001, 2001) (4, 4, 4)",
    ]
