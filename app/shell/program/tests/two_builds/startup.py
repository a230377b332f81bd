"""Start-up script of the build test: makes a readout view, prints a line and
fails, so that the test sees where each build puts script output and
errors."""
import os

import measReadout

READOUT = 16


def StartUp():
    measReadout.Create(READOUT, 0, 0, 400, 120)
    print("windowed build probe line")
    raise RuntimeError("windowed build probe error")


def InitStartUp():
    # Runs after StartUp, once the program takes its close signal: the test
    # may now ask it to close.
    open(os.environ["TAVIK_BUILD_PROBE_READY"], "w").close()
