#!/usr/bin/python3
"""Writes the golden tables of tavik_core's number texts and string list.

Compiles probe.pas with Free Pascal (package fp-compiler), runs it over the
cases below and writes testdata/tavik_core/*.tsv. The tests read the committed
tables; only this script needs fpc.

Where the Pascal library and our definition of a function differ, OVERRIDES
gives our answer and the reason; the table keeps the library's answer beside
it and says "override" in its note column.
"""
import decimal
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "testdata", "tavik_core")

PICTURES = [
    "0.###", "0.##########", "0.#########", "0.######", "0.00", "0", "#",
    "#.##", "0.###E-", "#.###E-00", "0.0E+00", "00.00", "#,##0.00",
    "0.0;(0.0)", "0.0;-0.0;zero", "'x'0.0", "0.#0", "000", "0.000E-0",
    ".00", "0.0 dB", "0-00", "#,##0", "0.0;;zero", "0.0;", ";0.0",
]
VALUES = [
    0.0, 1.0, -1.0, 0.5, 1234.5678, 999.9999999999999, 0.125, 1.005, 2.5,
    -2.5, 0.0123456789012345, 12.3456789012345, 1e20, 1e-20, 350.0,
    3e9 - 100, 20.0, 0.0047, 9999.6, 1.0004, 7.0, -7.0, 0.03, -0.01,
    1e15, 123456789.987, 0.1, 1234567.0, -0.0004, 0.9995, 9.99e16, 1e17,
    math.nan, math.inf, -math.inf,
]
GENERAL = [
    0.0, 1.0, -1.0, 100.0, 1e6, 1e8, 0.1, 1 / 3, 2 / 3, 1.5e9, 4e-5, 1e-5,
    0.00001234, 9.99e-6, 0.0001, 1e14, 999999999999999.0, 1e15,
    123456789012345678.0, 2.5e20, -3.5e-2, 1e-300, 1.7976931348623157e308,
    0.1 + 0.2, 1e-3, 12345.6789, 100.25, 999999999999999.9, 5e-324,
    math.nan, math.inf, -math.inf, 0.9999999999999995, 1e22, 1e21,
]
TEXTS = [
    "1", "-3.5e-2", "10e", ".", "1.", ".5", "+.5", "e5", "1e5", "1E+5",
    "--1", "+-1", "1.2.3", "", " 1", "1 ", "-", "+", "1e-", "5E-2",
    "0.001", "1.5e", "10e3", "e", "E", "-.", "00012", "2.5",
    "-0", "1.e3", ".e3", "1e+", "+1", "1e5.5", "1ee5", "12345678901234567890",
]
# String-list programs: op and its arguments (text/comma/add/get/index: one,
# set: two, dump/dumpcomma/count: none).
STRING_LISTS = [
    ["text", "a=1\r\nb=2\r\nA=3", "get", "a", "get", "B", "get", "c", "index", "A", "dump"],
    ["text", "Marker1:X:_Range_=ENG,0,1", "set", "marker1:x:_range_", "INT,0,2", "dump", "count"],
    ["text", "a=1\r\nb=2", "set", "A", "", "dump", "count", "get", "a"],
    ["set", "x", "1", "set", "y", "", "set", "X", "2", "dump"],
    ["text", "k=v=w\r\n=empty\r\nnoeq", "get", "k", "get", "", "get", "noeq", "index", "noeq", "count"],
    ["text", "a\nb\rc\r\n\r\nd\r\n", "count", "dump"],
    ["text", "", "count", "dump", "dumpcomma"],
    ["add", "", "dumpcomma"],
    ["add", "a b", "add", "c,d", "add", "e\"f", "add", "", "add", "g", "dumpcomma"],
    ["add", "x\ty", "add", "plain", "dumpcomma"],
    ["comma", "a, b ,\"c,d\", \"e\"\"f\",,g", "count", "dump"],
    ["comma", "a b,c", "count", "dump"],
    ["comma", "a,", "count", "dump"],
    ["comma", "  ", "count"],
    ["comma", "\"x y\"z,w", "count", "dump"],
    ["text", "Off,On=1\r\nScale=2", "set", "scale", "3", "get", "SCALE", "dump"],
    ["set", "caf\xe9", "1", "get", "CAF\xc9", "count"],
]
# Writing the empty text deletes the line (the Pascal library keeps "name=").
EMPTY_DELETES = "writing the empty text to a name deletes its line"
STRING_LIST_OVERRIDES = {
    2: (["b=2\r\n", "1", ""], EMPTY_DELETES),
    3: (["X=2\r\n"], EMPTY_DELETES),
}
# Our answers where they differ from the Pascal library's, with the reason:
# ("fmt", picture, value) / ("str", text) -> (answer, reason).
NO_DIGIT = "a number needs a digit in its mantissa and in its exponent"
ROUNDED_TO_ZERO = ('"#" is printed only when significant and "." only when a digit '
                   'follows, also when the value rounds to zero')
OVERRIDES = {
    ("str", "."): ("fail", NO_DIGIT),
    ("str", "-."): ("fail", NO_DIGIT),
    ("str", ".e3"): ("fail", NO_DIGIT),
    ("str", "e5"): ("fail", NO_DIGIT),
    ("str", "1e-"): ("fail", NO_DIGIT),
    ("str", "1e+"): ("fail", NO_DIGIT),
    ("fmt", "0.###", 1e-20): ("0", ROUNDED_TO_ZERO),
    ("fmt", "0.###", -0.0004): ("-0", ROUNDED_TO_ZERO),
    ("fmt", "0.##########", 1e-20): ("0", ROUNDED_TO_ZERO),
    ("fmt", "0.#########", 1e-20): ("0", ROUNDED_TO_ZERO),
    ("fmt", "0.######", 1e-20): ("0", ROUNDED_TO_ZERO),
    ("fmt", "#.##", 0.0047): ("", ROUNDED_TO_ZERO),
    ("fmt", "#.##", 1e-20): ("", ROUNDED_TO_ZERO),
    ("fmt", "#.##", -0.0004): ("-", ROUNDED_TO_ZERO),
}


def part_scientific(picture, value):
    """Our answer for "0.###E-": "E-" with no "0" is scientific notation with
    the exponent in as many digits as needed (the library prints it as a
    literal). Independent of our C++ code: decimal arithmetic on the exact
    binary value, rounded half away from zero."""
    if math.isnan(value) or math.isinf(value):
        return None
    if value == 0:
        return "0E0"
    d = decimal.Decimal(value)
    exponent = d.copy_abs().adjusted()
    mantissa = (d.copy_abs().scaleb(-exponent)).quantize(
        decimal.Decimal("0.001"), rounding=decimal.ROUND_HALF_UP)
    if mantissa >= 10:
        mantissa = (mantissa / 10).quantize(decimal.Decimal("0.001"),
                                            rounding=decimal.ROUND_HALF_UP)
        exponent += 1
    text = format(mantissa, "f").rstrip("0").rstrip(".")
    return ("-" if value < 0 else "") + text + "E" + str(exponent)


def nonfinite_text(value):
    if math.isnan(value):
        return "Nan"
    return "+Inf" if value > 0 else "-Inf"


EMPTY_SECTION = "an empty negative or zero section falls back to the first section"


def fmt_override(picture, value):
    if (math.isnan(value) or math.isinf(value)):
        return nonfinite_text(value), "not a number and infinities print as in the general form"
    if picture == "0.###E-":
        return part_scientific(picture, value), '"E-" without "0" is scientific notation'
    if picture in ("0.0;;zero", "0.0;") and value < 0:
        d = decimal.Decimal(value).quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP)
        return "-" + format(abs(d), "f"), EMPTY_SECTION
    return OVERRIDES.get(("fmt", picture, value))


def bits(x):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def escape(s):
    out = []
    for ch in s:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif o < 32 or o >= 127:
            out.append("\\x%02x" % o)
        else:
            out.append(ch)
    return "".join(out)


def run_probe(lines):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["fpc", "-O1", "-v0", "-FE" + tmp, "-FU" + tmp,
                        os.path.join(HERE, "probe.pas")], check=True,
                       stdout=subprocess.DEVNULL)
        text = "".join(line + "\n" for line in lines).encode("latin-1")
        result = subprocess.run([os.path.join(tmp, "probe")], input=text,
                                check=True, capture_output=True)
    answers = result.stdout.decode("latin-1").split("\n")
    return answers[:len(lines)]


def write_table(name, header, rows):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "w", encoding="latin-1", newline="\n") as f:
        f.write("# Generated by tools/tavik_core_golden/generate.py from Free Pascal %s.\n"
                % subprocess.run(["fpc", "-iV"], capture_output=True, text=True).stdout.strip())
        f.write("# Fields are tab separated; \\\\ is a backslash, \\xHH a byte.\n")
        f.write("# " + "\t".join(header) + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def with_override(override, fpc_answer):
    if override is None or override[0] == fpc_answer:
        return fpc_answer, "fpc"
    answer, reason = override
    return answer, "override: " + reason


def main():
    fmt_cases = [(p, v) for p in PICTURES for v in VALUES]
    lines = ["fmt\t%s\t%s" % (escape(p), bits(v)) for p, v in fmt_cases]
    lines += ["gen\t%s" % bits(v) for v in GENERAL]
    lines += ["str\t%s" % escape(t) for t in TEXTS]
    lines += ["sl\t" + "\t".join(escape(a) for a in prog) for prog in STRING_LISTS]
    answers = run_probe(lines)
    pos = 0

    rows = []
    for p, v in fmt_cases:
        fpc = answers[pos]; pos += 1
        answer, note = with_override(fmt_override(p, v), fpc)
        rows.append([escape(p), bits(v), repr(v), answer, fpc, note])
    write_table("format_float.tsv", ["picture", "bits", "value", "expected", "fpc", "note"], rows)

    rows = []
    for v in GENERAL:
        fpc = answers[pos]; pos += 1
        answer, note = with_override(None, fpc)
        rows.append([bits(v), repr(v), answer, fpc, note])
    write_table("float_to_str.tsv", ["bits", "value", "expected", "fpc", "note"], rows)

    rows = []
    for t in TEXTS:
        fpc = answers[pos].replace("\t", " "); pos += 1
        answer, note = with_override(OVERRIDES.get(("str", t)), fpc)
        rows.append([escape(t), answer, fpc, note])
    write_table("text_to_float.tsv", ["text", "expected", "fpc", "note"], rows)

    rows = []
    for number, prog in enumerate(STRING_LISTS):
        fpc = answers[pos].split("\t"); pos += 1
        override = STRING_LIST_OVERRIDES.get(number)
        if override:
            expected, note = [escape(o) for o in override[0]], "override: " + override[1]
        else:
            expected, note = fpc, "fpc"
        rows.append([note] + [escape(a) for a in prog] + ["=>"] + expected + ["=>fpc"] + fpc)
    write_table("string_list.tsv",
                ["note", "program ...", "=>", "expected outputs ...", "=>fpc", "library outputs ..."],
                rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
