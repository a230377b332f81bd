#!/usr/bin/env python3
"""After a sanitizer run: runs once more the failed tests whose only fault
was the leak check's own crash, and decides the run.

The leak check stops every thread of the process at its end from a thread
of its own; now and then that thread crashes ("Tracer caught signal 11",
"LeakSanitizer has encountered a fatal error") after the test itself has
passed. That is a fault of the sanitizer run-time, not of the test: such a
test runs once more. Every other failure stands, and a test that fails again
fails the run.

    sanitizer_rerun.py <build folder> <junit report> [more ctest arguments, e.g. -j 4]

Exit status 0 when nothing failed but such crashes that passed on the
second run, else 1.
"""

import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

TRACER_CRASH = "LeakSanitizer has encountered a fatal error"


def failures(report):
    """[(test name, its output)] of the failed tests of a CTest JUnit report."""
    failed = []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.get("status") == "fail":
            failed.append((case.get("name"), case.findtext("system-out") or ""))
    return failed


def only_tracer_crashed(output):
    """The output shows the leak check's own crash and no finding of a sanitizer."""
    findings = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer: detected", "runtime error:")
    return TRACER_CRASH in output and not any(f in output for f in findings)


def main(argv):
    build, report, ctest_args = argv[1], argv[2], argv[3:]
    failed = failures(report)
    crashed = [name for name, output in failed if only_tracer_crashed(output)]
    standing = [name for name, output in failed if not only_tracer_crashed(output)]
    for name in standing:
        print("failed: %s" % name)
    if not crashed:
        return 1 if standing else 0
    print("the leak check itself crashed in %d test(s); they run once more:" % len(crashed))
    for name in crashed:
        print("  %s" % name)
    pattern = "^(%s)$" % "|".join(re.escape(name) for name in crashed)
    again = subprocess.run(["ctest", "--output-on-failure", "-R", pattern] + ctest_args, cwd=build)
    return 1 if standing or again.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
