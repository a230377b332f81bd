"""tools/sanitizer_rerun.py: which failed tests of a sanitizer run run once
more, and how the run is decided."""

import os
import stat
import subprocess
import sys

import pytest

TOOL = os.path.join(os.environ["TAVIK_SOURCE_DIR"], "tools", "sanitizer_rerun.py")

TRACER = ("Tracer caught signal 11: addr=0x5f0 pc=0x7fa537ee80f0 sp=0x7fa5303b5d10\n"
          "==25592==LeakSanitizer has encountered a fatal error.\n")
FINDING = "../x.cpp:105:68: runtime error: store to misaligned address\n"


def report(path, cases):
    """A CTest JUnit report of (name, status, output) rows."""
    rows = "".join('<testcase name="%s" classname="%s" time="1" status="%s"><system-out>%s</system-out></testcase>\n'
                   % (name, name, status, output) for name, status, output in cases)
    path.write_text('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="%d">\n%s</testsuite>\n'
                    % (len(cases), rows))
    return path


@pytest.fixture
def ctest(tmp_path):
    """A ctest on PATH that records its arguments and exits with the status
    written in its file (0 unless set)."""
    folder = tmp_path / "bin"
    folder.mkdir()
    script = folder / "ctest"
    script.write_text('#!/bin/sh\necho "$@" >> "%s/args"\nexit $(cat "%s/status" 2>/dev/null || echo 0)\n'
                      % (tmp_path, tmp_path))
    script.chmod(script.stat().st_mode | stat.S_IEXEC)
    return tmp_path


def run(ctest, cases):
    env = dict(os.environ, PATH="%s:%s" % (ctest / "bin", os.environ["PATH"]))
    xml = report(ctest / "report.xml", cases)
    result = subprocess.run([sys.executable, TOOL, str(ctest), str(xml), "-j", "2"], env=env,
                            capture_output=True, text=True)
    args = (ctest / "args").read_text().splitlines() if (ctest / "args").exists() else []
    return result.returncode, args


def test_only_a_tracer_crash_runs_again_and_passes_on_its_second_run(ctest):
    status, args = run(ctest, [("a.pytest/test_x", "fail", "29 passed\n" + TRACER),
                               ("b/c.d", "run", "ok")])
    assert status == 0
    assert args == [r"--output-on-failure -R ^(a\.pytest/test_x)$ -j 2"]


def test_a_tracer_crash_that_fails_again_fails_the_run(ctest):
    (ctest / "status").write_text("8")
    status, args = run(ctest, [("a.pytest/test_x", "fail", TRACER)])
    assert status == 1 and len(args) == 1


@pytest.mark.parametrize("output", [FINDING + TRACER, "AssertionError\n", "==1==ERROR: AddressSanitizer: x\n" + TRACER])
def test_every_other_failure_stands(ctest, output):
    status, args = run(ctest, [("a.pytest/test_x", "fail", output), ("e.f", "fail", TRACER)])
    assert status == 1
    assert args == [r"--output-on-failure -R ^(e\.f)$ -j 2"]  # the crash alone still runs again


def test_nothing_failed_runs_nothing(ctest):
    assert run(ctest, [("a", "run", "ok"), ("b", "notrun", "")]) == (0, [])
