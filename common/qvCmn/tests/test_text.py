import ctypes
import os
import re
import struct

import pytest

ROOM = 1024
FILL = 0xAA


def call_text(fn, *args, size=2 * ROOM):
    """Calls a text export with a buffer larger than the documented room,
    checks that nothing beyond the room was written, returns the bytes."""
    buffer = (ctypes.c_ubyte * size)(*([FILL] * size))
    fn(*args, buffer)
    raw = bytes(buffer)
    end = raw.index(0)
    assert end < ROOM, "text longer than the room"
    assert set(raw[ROOM:]) == {FILL}, "wrote beyond the room"
    return raw[:end]


def unescape(field):
    out = bytearray()
    for token in re.findall(rb"\\\\|\\x[0-9a-fA-F]{2}|.", field.encode("latin-1"), re.S):
        if token == b"\\\\":
            out += b"\\"
        elif token.startswith(b"\\x"):
            out.append(int(token[2:], 16))
        else:
            out += token
    return bytes(out)


def golden_format_float():
    path = os.path.join(os.environ.get("TAVIK_TESTDATA_DIR", ""), "tavik_core", "format_float.tsv")
    rows = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            picture, bits, _value, expected = line.rstrip("\n").split("\t")[:4]
            value = struct.unpack(">d", bytes.fromhex(bits))[0]
            rows.append((unescape(picture), value, unescape(expected)))
    return rows


def test_format_float_gives_the_golden_texts(qvcmn):
    rows = golden_format_float()
    assert len(rows) > 50
    mismatches = [(p, v, e, call_text(qvcmn.FormatFloat, p, v)) for p, v, e in rows]
    mismatches = [m for m in mismatches if m[2] != m[3]]
    assert not mismatches[:5]


@pytest.mark.parametrize("name,args,expected", [
    ("FormatEng", (b"0.###", 1500.0), b"1.5k"),
    ("FormatEng", (b"0.0", 2.2e9), b"2.2G"),
    ("FormatEng", (b"0.##", -4.7e-9), b"-4.7n"),
    ("IsoFormatEng", (b"0.##", 2.5e-6), b"2.5\xb5"),
    ("FloatToEng", (1.5e-6,), b"1.5u"),
    ("FloatToEng", (33000.0,), b"33k"),
    ("IsoFloatToEng", (1.5e-6,), b"1.5\xb5"),
    ("IsoSpace", (b"10kHz",), b"10 kHz"),
    ("IsoSpace", (b"-2.5dBm",), b"-2.5 dBm"),
    ("IsoSpace", (b"kHz",), b"kHz"),
    ("IntToBin", (5, 8), b"00000101"),
    ("IntToBin", (5, 2), b"01"),
    ("IntToBin", (-1, 3), b"00-1"),
    ("IntToBin", (5, 0), b""),
])
def test_text_results(qvcmn, name, args, expected):
    assert call_text(getattr(qvcmn, name), *args) == expected


@pytest.mark.parametrize("name,args", [
    ("FormatFloat", (b"0" * 3000, 1.0)),
    ("FormatFloat", (b"'" + b"x" * 3000 + b"'", 1.0)),
    ("IsoSpace", (b"1" + b"k" * 3000,)),
    ("IntToBin", (1, 2_000_000_000)),
])
def test_long_texts_are_cut_to_the_room(qvcmn, name, args):
    assert len(call_text(getattr(qvcmn, name), *args)) == ROOM - 1


@pytest.mark.parametrize("text,default,expected", [
    (b"1.5k", 0.0, 1500.0),
    (b"2\xb5", 0.0, 2e-6),
    (b"3M", 0.0, 3e6),
    (b"-10m", 0.0, -0.01),
    (b"", 7.5, 7.5),
    (b"abc", 7.5, 7.5),
    (None, 7.5, 7.5),
])
def test_eng_to_float_def(qvcmn, text, default, expected):
    out = ctypes.c_double(-1.0)
    qvcmn.EngToFloatDef(text, default, ctypes.byref(out))
    assert out.value == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("value,expected", [(3.3, 5.0), (0.7, 1.0), (12.0, 20.0), (2.0, 2.0),
                                            (4.2e6, 5e6), (150.0, 200.0)])
def test_trunc_1_2_5(qvcmn, value, expected):
    v = ctypes.c_double(value)
    qvcmn.Trunc1_2_5(ctypes.byref(v))
    assert v.value == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("text,default,expected", [
    (b"-42", 0, -42), (b"$1F", 0, 31), (b" 17", 0, 17), (b"12x", 5, 5), (b"", 5, 5),
    (b"99999999999", 5, 5), (None, 9, 9),
])
def test_str_to_int_def(qvcmn, text, default, expected):
    assert qvcmn.StrToIntDef(text, default) == expected
