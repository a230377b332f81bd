"""The trace log's ring file in a temporary drive root, read back byte for
byte: the line count of the ini file, the header and record layout, the
wrap of the ring, long texts and damaged headers."""

import ctypes
import os
import re
import time

import pytest

from tavik_testlib import drive_folder, load_fresh_copy_beside_tavikwin

SIGNATURES = {"probeTrace": (None, [ctypes.c_char_p]), "probeTraceLines": (ctypes.c_int32, [])}
RECORD = 128


@pytest.fixture
def temp_folder(tmp_path, monkeypatch):
    """C:\\temp of a drive root below tmp_path, set before any library loads."""
    return drive_folder(tmp_path, monkeypatch)


def load_trace(tmp_path, ini_text):
    """Writes tracetest.ini (None: no file) and loads a fresh copy of the
    trace probe, which reads it at load."""
    ini = tmp_path / "drives" / "C" / "temp" / "tracetest.ini"
    if ini_text is not None:
        ini.write_bytes(ini_text.encode("latin-1"))
    copies = tmp_path / "copy"
    copies.mkdir(exist_ok=True)
    source = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "fsp_cdma_trace_probe.so")
    return load_fresh_copy_beside_tavikwin(source, copies, SIGNATURES)


def header(next_record):
    return b"%5d" % next_record + b" " * 121 + b"\r\n"


def check_record(data, r, text, window):
    """Record r of the file: number, a writing time "%H%M%S" within the
    window (first, last) of local times, text."""
    record = data[RECORD * r:RECORD * (r + 1)]
    assert record[:7] == b"(%05d)" % r
    assert re.fullmatch(rb"\d{6}", record[7:13])
    written, (first, last) = record[7:13].decode(), window
    assert first <= written <= last if first <= last else (written >= first or written <= last)
    assert record[13:14] == b" "
    assert record[14:126] == text[:112].ljust(112)
    assert record[126:] == b"\r\n"


def now():
    return time.strftime("%H%M%S")


@pytest.mark.parametrize("ini", [None, "[Log]\r\n", "[Log]\r\nLines=0\r\n", "[Log]\r\nLines=999\r\n",
                                 "[Other]\r\nLines=5000\r\n", "[Log]\r\nLines=many\r\n"])
def test_a_line_count_below_1000_creates_nothing(temp_folder, tmp_path, ini):
    lib = load_trace(tmp_path, ini)
    lib.probeTrace(b"SetIQSwap(n:1)")
    assert not (temp_folder / "tracetest.log").exists()


def test_the_first_record_lands_at_128_with_header_2(temp_folder, tmp_path):
    lib = load_trace(tmp_path, "[Log]\r\nLines=1000\r\n")
    before = now()
    lib.probeTrace(b"SetDeviceMode(mode:10)")
    window = (before, now())
    data = (temp_folder / "tracetest.log").read_bytes()
    assert len(data) == 2 * RECORD
    assert data[:RECORD] == b"    2" + b" " * 121 + b"\r\n"
    check_record(data, 1, b"SetDeviceMode(mode:10)", window)


def test_the_ring_wraps_after_the_line_count(temp_folder, tmp_path):
    lib = load_trace(tmp_path, "[log]\r\nlines = 1000\r\n")
    before = now()
    for i in range(1000):
        lib.probeTrace(b"line %d" % (i + 1))
    data = (temp_folder / "tracetest.log").read_bytes()
    assert len(data) == 1001 * RECORD
    assert data[:RECORD] == header(1)
    lib.probeTrace(b"line 1001")
    window = (before, now())
    data = (temp_folder / "tracetest.log").read_bytes()
    assert len(data) == 1001 * RECORD
    assert data[:RECORD] == header(2)
    check_record(data, 1, b"line 1001", window)
    check_record(data, 2, b"line 2", window)
    check_record(data, 1000, b"line 1000", window)


@pytest.mark.parametrize("length", [111, 112, 113, 200])
def test_texts_fill_up_to_112_characters(temp_folder, tmp_path, length):
    lib = load_trace(tmp_path, "[Log]\r\nLines=1000\r\n")
    text = bytes(ord("a") + i % 26 for i in range(length))
    before = now()
    lib.probeTrace(text)
    data = (temp_folder / "tracetest.log").read_bytes()
    assert len(data) == 2 * RECORD
    check_record(data, 1, text, (before, now()))


@pytest.mark.parametrize("first_bytes,record", [(b"     ", 1), (b"abc", 1), (b"   17", 17), (b" 1001", 1),
                                                (b"   -4", 1), (b"  999", 999)])
def test_the_header_number_outside_the_ring_writes_record_1(temp_folder, tmp_path, first_bytes, record):
    log = temp_folder / "tracetest.log"
    log.write_bytes(first_bytes.ljust(126) + b"\r\n")
    lib = load_trace(tmp_path, "[Log]\r\nLines=1000\r\n")
    before = now()
    lib.probeTrace(b"text")
    data = log.read_bytes()
    assert len(data) == RECORD * (record + 1)
    assert data[:RECORD] == header(record + 1)
    check_record(data, record, b"text", (before, now()))


def test_line_counts_above_five_digits_are_held_at_99999(temp_folder, tmp_path):
    assert load_trace(tmp_path, "[Log]\r\nLines=250000\r\n").probeTraceLines() == 99999


def test_no_drive_c_writes_nothing(tmp_path, monkeypatch):
    drives = tmp_path / "drives"
    drives.mkdir()
    monkeypatch.setenv("TAVIK_DRIVES", str(drives))
    lib = load_trace(tmp_path, None)
    lib.probeTrace(b"text")
    assert list(drives.iterdir()) == []
