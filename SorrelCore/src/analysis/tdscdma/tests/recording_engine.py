#!/usr/bin/python3
"""The scripted numeric engine of the MATLAB-link tests, writing every
command it runs, one a line, to the file named by TAVIK_ENGINE_LOG."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "matlablink", "tests"))

import fake_octave  # noqa: E402

_run = fake_octave.run


def run(command):
    with open(os.environ["TAVIK_ENGINE_LOG"], "a", encoding="latin-1") as log:
        log.write(command + "\n")
    return _run(command)


fake_octave.run = run

if __name__ == "__main__":
    fake_octave.main()
