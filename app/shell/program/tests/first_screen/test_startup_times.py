"""The start-up benchmark's run: with TAVIK_FIRST_SCREEN_STARTUP the test
scripts close the program once the first cycle has drawn the screen, and
with TAVIK_FIRST_SCREEN_TIMES they write when StartUp() began, when the
screen was built and when that first cycle ended (tools/perf_ratios.py
splits the start-up at these points)."""

import json
import os
import subprocess
import time

import pytest

PROGRAM = os.path.join(os.environ["TAVIK_STAGE_DIR"], "bin", "mzr400adbg")


@pytest.fixture(scope="module")
def startup_run(tmp_path_factory, program_env):
    folder = tmp_path_factory.mktemp("startup_times")
    times = folder / "times.json"
    env = program_env(folder, "startup_times", TAVIK_COM_PORTS="", TAVIK_FIRST_SCREEN_STARTUP="1",
                      TAVIK_FIRST_SCREEN_TIMES=str(times))
    launched = time.time()
    done = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=300)
    ended = time.time()
    recorded = json.loads(times.read_text()) if times.exists() else None
    return done, launched, ended, recorded


def test_the_program_closes_by_itself_after_the_first_cycle(startup_run):
    done, _, _, recorded = startup_run
    assert done.returncode == 0, done.stdout + done.stderr
    assert recorded is not None, done.stdout + done.stderr
    assert recorded["cycles"] == 1


def test_the_times_follow_the_start_up_in_order(startup_run):
    _, launched, ended, recorded = startup_run
    assert launched < recorded["startup"] < recorded["built"] < recorded["first_cycle"] < ended
