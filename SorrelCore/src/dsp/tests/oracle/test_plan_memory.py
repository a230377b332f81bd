"""Transforms of 2000 different lengths, one FT object each, leave the
process's resident size bounded: plans no transform object holds are
released. Measured in a fresh interpreter so that nothing else counts."""
import os
import subprocess
import sys
import tempfile

CHILD = r'''
import ctypes, os, sys
import numpy

def resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0

lib = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "sorrelDspOracle.so"))
P = ctypes.POINTER(ctypes.c_double)
lib.sorrel_oracle_ft.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, P, ctypes.c_int, P]
first, lengths = 3000, 2000
data = numpy.ones(2 * (first + 2 * lengths))
out = numpy.zeros(2 * (first + 2 * lengths) + 2)
def transform(n):
    assert lib.sorrel_oracle_ft(1, 0, 2, data.ctypes.data_as(P), n, out.ctypes.data_as(P)) == 0
for n in range(first, first + 100):
    transform(n)
before = resident_mb()
for n in range(first + 100, first + 2 * lengths, 2):
    transform(n)
print(resident_mb() - before)
'''


def test_resident_size_stays_bounded_over_2000_lengths():
    with tempfile.TemporaryDirectory() as wisdom:
        env = dict(os.environ, TAVIK_FFTW_WISDOM_DIR=wisdom)
        # Under AddressSanitizer freed blocks are held back to catch late use
        # and would count as resident; the child hands them back at once.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))
        result = subprocess.run([sys.executable, "-c", CHILD], env=env, capture_output=True, text=True,
                                timeout=600)
    assert result.returncode == 0, result.stderr
    growth_mb = float(result.stdout.strip().splitlines()[-1])
    assert growth_mb < 64.0
