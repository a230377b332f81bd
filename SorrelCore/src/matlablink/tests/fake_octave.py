#!/usr/bin/python3
"""A stand-in for octave-cli that understands the few commands the engine
backend sends: it reads the try/catch-wrapped blocks from standard input and
answers each with its output, an error line for error(...), and the sentinel.
Matrices travel through MAT files (read and written with SciPy)."""
import re
import sys

import numpy
import scipy.io

workspace = {}


def run(command):
    m = re.fullmatch(r"load\('(.*)', '(\w+)'\);", command)
    if m:
        workspace[m[2]] = scipy.io.loadmat(m[1])[m[2]]
        return ""
    m = re.fullmatch(r"tavik_engine_value = double\((\w+)\); save\('-v6', '(.*)', 'tavik_engine_value'\); "
                     r"clear tavik_engine_value;", command)
    if m:
        scipy.io.savemat(m[2], {"tavik_engine_value": numpy.asarray(workspace[m[1]], numpy.complex128
                                if numpy.iscomplexobj(workspace[m[1]]) else numpy.float64)})
        return ""
    m = re.fullmatch(r"(\w+)Size=size\((\w+)\);", command)
    if m:
        workspace[m[1] + "Size"] = numpy.array([workspace[m[2]].shape], numpy.float64)
        return ""
    m = re.fullmatch(r"printf\('%s', num2str\((\w+)\)\);", command)
    if m:
        return str(workspace[m[1]][0]) if workspace[m[1]].dtype.kind == "U" else str(workspace[m[1]])
    m = re.fullmatch(r"(\w+) = \[(.*)\];", command)
    if m:
        workspace[m[1]] = numpy.array([[complex(v.replace("i", "j"))] for v in m[2].split(";")])
        return ""
    m = re.fullmatch(r"error\('(.*)'\)", command)
    if m:
        raise RuntimeError(m[1])
    m = re.fullmatch(r"disp\('(.*)'\)", command)
    if m:
        return m[1] + "\n"
    return ""


def main():
    block = []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == "exit":
            return
        block.append(line)
        if line != "fflush(stdout);":
            continue
        command = "\n".join(block[1:block.index("catch tavik_engine_error")])
        block = []
        try:
            out = run(command)
        except Exception as error:  # the engine's error report
            out = "\n??? " + str(error)
        sys.stdout.write(out + "\n<<<tavik-engine-end>>>\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
