"""SetDate and SetTime hand their arguments to qvCmn and give its answer; a
recording qvCmn beside a copy of the module stands in for the wall clock."""

import os
import shutil
import subprocess
import sys

import qvCmnPy

SCRIPT = """
import ctypes, os, qvCmnPy
last = (ctypes.c_int32 * 4)()
fake = ctypes.CDLL(os.path.join(os.path.dirname(qvCmnPy.__file__), "qvCmn.so"))
for call in ("SetDate(2026, 12, 17)", "SetTime(23, 59, 58)", "SetDate(0, 1, 1)"):
    result = eval("qvCmnPy." + call)
    fake.FakeLastCall(last)
    print(call, result, list(last))
print(qvCmnPy.GetDate(), qvCmnPy.GetTime())
"""


def test_set_date_and_time_reach_qvcmn(tmp_path):
    fake = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fake_qvcmn", "qvCmn.so")
    shutil.copy(fake, tmp_path)
    shutil.copy(qvCmnPy.__file__, tmp_path)
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    done = subprocess.run([sys.executable, "-c", SCRIPT], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "SetDate(2026, 12, 17) 1 [1, 2026, 12, 17]",
        "SetTime(23, 59, 58) 1 [2, 23, 59, 58]",
        "SetDate(0, 1, 1) 0 [1, 0, 1, 1]",
        "(2001, 2, 3) (4, 5, 6)",
    ]
