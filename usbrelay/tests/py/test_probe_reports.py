"""The relay's checksum, default reports and amplitude offsets against an
independent Python computation."""
import ctypes
import math
import os
import random
import struct

import numpy as np
import pytest

REPORT_SIZE = 272


@pytest.fixture(scope="module")
def lib():
    path = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "tarnwickProbeReport.so")
    lib = ctypes.CDLL(path)
    lib.RelayBuildDefaultReport.argtypes = [ctypes.c_char_p, ctypes.c_char, ctypes.c_uint8]
    lib.RelayProbeChecksum.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    lib.RelayProbeChecksum.restype = ctypes.c_uint8
    lib.RelayDecodeProbeReport.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                           ctypes.POINTER(ctypes.c_float), ctypes.c_char_p]
    return lib


def rotl8(s):
    return ((s << 1) | (s >> 7)) & 0xFF


def checksum(data):
    s = 0
    for b in data:
        s = (b + rotl8(s)) & 0xFF
    return s


def check_byte(data):
    return (256 - rotl8(checksum(data))) & 0xFF


def default_report(channel, state):
    body = bytes([44, 1]) + struct.pack("<5f", 1.0, 0.0, 50.0, 2.0, 10.0)
    body += b"dB\0Default\0" + (b"Attached\0" if state == 1 else b"Detached\0")
    return bytes([state, ord(channel)]) + body + bytes([check_byte(body), 0])


def descriptor_report(channel, scale, good=True):
    body = bytes([0, 3]) + struct.pack("<5f", scale, 1.5, 0.0, 0.0, 0.0) + b"V\0P\0On\0"
    body = bytes([len(body) + 2]) + body[1:]
    check = check_byte(body)
    return bytes([1, ord(channel)]) + body + bytes([check if good else (check ^ 1), 0])


def python_offset_text(scale):
    # Single precision as the relay computes it, then "%5.2f" of the widened value.
    value = np.float32(20.0) * np.log10(np.float32(scale), dtype=np.float32)
    return "%5.2f" % float(value)


def decode(lib, report):
    buffer = ctypes.create_string_buffer(report.ljust(REPORT_SIZE, b"\0"), REPORT_SIZE)
    channel = ctypes.create_string_buffer(1)
    value = ctypes.c_float()
    text = ctypes.create_string_buffer(32)
    lib.RelayDecodeProbeReport(buffer, channel, ctypes.byref(value), text)
    return channel.raw, value.value, text.value.decode()


@pytest.mark.parametrize("channel", ["A", "B"])
@pytest.mark.parametrize("state,check", [(1, 0xFF), (2, 0xF0)])
def test_default_report_matches_the_python_builder(lib, channel, state, check):
    buffer = ctypes.create_string_buffer(46)
    lib.RelayBuildDefaultReport(buffer, channel.encode(), state)
    expected = default_report(channel, state)
    assert buffer.raw == expected
    assert buffer.raw[44] == check
    assert checksum(buffer.raw[2:45]) == 0


def test_checksum_matches_on_random_data(lib):
    rng = random.Random(7)
    for size in [0, 1, 2, 43, 255]:
        data = bytes(rng.randrange(256) for _ in range(size))
        assert lib.RelayProbeChecksum(data, size) == checksum(data)


@pytest.mark.parametrize("scale,text", [(0.1, "-20.00"), (1.0, " 0.00"), (2.0, " 6.02"), (20.0, "26.02")])
def test_offsets_of_the_edge_cases(lib, scale, text):
    assert python_offset_text(scale) == text
    assert decode(lib, descriptor_report("A", scale)) [2] == text


def test_offsets_match_python_on_random_scales(lib):
    rng = np.random.default_rng(11)
    for scale in rng.uniform(1e-4, 1e4, 200).astype(np.float32):
        channel, _, text = decode(lib, descriptor_report("A", float(scale)))
        assert channel == b"A"
        assert text == python_offset_text(scale), scale


@pytest.mark.parametrize("report", [
    descriptor_report("A", 2.0, good=False),   # bad checksum
    descriptor_report("A", 0.0),               # no logarithm
    descriptor_report("A", -3.0),
    descriptor_report("A", math.inf),
])
def test_failed_descriptors_give_zero(lib, report):
    assert decode(lib, report)[1:] == (0.0, " 0.00")
