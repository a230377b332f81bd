"""Frames per second of the running first screen (a run on the simulated
card, frame 0 through qvDatPy, the spectrum and spectrogram redrawn) over
200 cycles offscreen, beside the driver-only acquisition rate (the run and
frame 0 without drawing) measured in the same program run, and their ratio.

Usage: /usr/bin/python3 app/shell/program/bench/first_screen_bench.py
(after a build; reads build/stage)."""

import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))


def main():
    with tempfile.TemporaryDirectory() as work:
        drives = os.path.join(work, "drives")
        subprocess.run([os.path.join(ROOT, "tools", "seed-drives.sh"), drives], check=True)
        result = os.path.join(work, "bench.json")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVIK_PCI_BACKEND="simulated", TAVIK_DRIVES=drives,
                   TAVIK_COM_PORTS="", TAVIK_OBJECT_PREFIX="first_screen_bench_%d_" % os.getpid(),
                   TAVIK_FIRST_SCREEN_BENCH=result)
        subprocess.run([os.path.join(ROOT, "build", "stage", "bin", "mzr400adbg")], env=env, check=True, timeout=600)
        with open(result) as f:
            r = json.load(f)
    print("cycles: %d" % r["cycles"])
    print("screen (DrvBeat -> qvDatPy -> measWave, measColor): %.1f frames/s" % r["screen_fps"])
    print("driver only (DrvBeat, DrvGetData):                  %.1f frames/s" % r["driver_fps"])
    print("ratio screen / driver only: %.3f" % r["ratio"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
