"""qvSharedPy as the scripts see it: SharedMessage bytes built here with
struct and read through qvShared's own ctypes interface, and the other way
round; the control record; the waits releasing the interpreter lock across
processes; malformed records refused."""

import multiprocessing
import struct
import subprocess
import sys
import threading

import numpy as np
import pytest

import channel_peer
import qvSharedPy


def header(word0, word1, n):
    return struct.pack("<iii4x", word0, word1, n)


def item(kind, value=b""):
    return struct.pack("<i4x", kind) + value.ljust(8, b"\0")


def test_method_table_and_texts():
    names = [n for n in qvSharedPy.__dict__ if not n.startswith("_") and n != "error"]
    assert names == ["FreeSharedMem", "GetSharedMem", "WriteSharedData", "WriteSharedControl",
                     "WaitSharedDataTimeout", "WaitSharedData", "ResetSharedBreak", "SetSharedBreak",
                     "ReadSharedData"]
    assert qvSharedPy.WriteSharedControl.__doc__ == (
        "function WriteSharedControl(bid: Integer; size: Integer; buf: Pointer): Integer;")


def test_the_67_byte_example(channel, raw):
    assert qvSharedPy.WriteSharedData(channel, 7, 0, (1, 2.5, "ab")) == 0
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == 67
    expected = (header(7, 0, 3) + item(0, struct.pack("<i", 1)) + item(1, struct.pack("<d", 2.5))
                + item(2, struct.pack("<i", 64)) + b"ab\0")
    data = channel_peer.read(raw, channel, 67)
    # The byte-length field of a text item is not part of the record.
    assert data[:56] == expected[:56] and data[60:] == expected[60:]


def test_an_empty_tuple_is_the_header_alone(channel, raw):
    assert qvSharedPy.WriteSharedData(channel, -3, 9, ()) == 0
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == 16
    assert channel_peer.read(raw, channel, 16) == header(-3, 9, 0)


def test_arrays_are_packed_unaligned_after_texts(channel, raw):
    longs = np.array([1, -2, 2**31 - 1], np.int32)
    doubles = np.array([0.5, -1e300])
    assert qvSharedPy.WriteSharedData(channel, 1, 2, ("x", longs, doubles)) == 0
    start = 16 * 4
    size = start + 2 + 12 + 16
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == size
    data = channel_peer.read(raw, channel, size)
    assert struct.unpack_from("<i4xii", data, 16 * 2) == (3, start + 2, 12)
    assert struct.unpack_from("<i4xii", data, 16 * 3) == (4, start + 14, 16)
    assert data[start:start + 2] == b"x\0"
    assert struct.unpack_from("<3i", data, start + 2) == (1, -2, 2**31 - 1)
    assert struct.unpack_from("<2d", data, start + 14) == (0.5, -1e300)


@pytest.mark.parametrize("items,message", [
    ((np.zeros((2, 2)),), "array must be one-dimensional"),
    ((1, np.zeros(3, np.float32)), "array must be of type LONG or DOUBLE"),
    (("a", np.zeros(6)[::2]), "array must be contiguous"),
    ((1, None), "item of type NoneType cannot be written"),
    (([1, 2],), "item of type list cannot be written"),
    (((1,),), "item of type tuple cannot be written"),
    ((2**31,), "integer item must fit in 32 bits"),
    ((-2**31 - 1,), "integer item must fit in 32 bits"),
])
def test_refused_items_write_nothing(channel, items, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        qvSharedPy.WriteSharedData(channel, 0, 0, items)
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == -1


def test_a_message_beyond_the_capacity_gives_minus_one(channel):
    assert qvSharedPy.WriteSharedData(channel, 0, 0, (np.zeros(1000),)) == -1
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == -1


@pytest.mark.parametrize("word0,values,record", [
    (1, (4,), (1, 4, 0, 0)),
    (2, ("x", 5), (2, 0, 5, 0)),
    (3, (7, 8, 9, 10), (3, 7, 8, 9)),
    (4, (), (4, 0, 0, 0)),
])
def test_control_record(channel, raw, word0, values, record):
    assert qvSharedPy.WriteSharedControl(channel, word0, values) == 0
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == 16
    assert struct.unpack("<4i", channel_peer.read(raw, channel, 16)) == record


def test_read_unpacks_a_record_written_by_another_writer(channel, raw):
    n = 9
    start = 16 * (n + 1)
    payload = b"caf\xe9\0" + struct.pack("<2i", 5, -6) + struct.pack("<d", 1.25)
    record = (header(11, 12, n)
              + item(0, struct.pack("<i", -5)) + item(1, struct.pack("<d", 3.75))
              + item(2, struct.pack("<i", start)) + item(3, struct.pack("<ii", start + 5, 8))
              + item(4, struct.pack("<ii", start + 13, 8)) + item(5, struct.pack("<i", 2))
              + item(5, struct.pack("<i", 9)) + item(-1) + item(7) + payload)
    assert channel_peer.write(raw, channel, record) == 0
    result, word0, word1, items = qvSharedPy.ReadSharedData(channel, len(record))
    assert (result, word0, word1) == (0, 11, 12)
    assert items[:3] == (-5, 3.75, "caf\xe9")
    assert items[3].dtype == np.int32 and list(items[3]) == [5, -6]
    assert items[4].dtype == np.float64 and list(items[4]) == [1.25]
    assert items[5:] == ("MAX", "UNKNOWN", "", "UNKNOWN")
    # The arrays own their copies: a later read leaves them as they were.
    keep = items[3]
    assert channel_peer.write(raw, channel, header(0, 0, 0)) == 0
    qvSharedPy.ReadSharedData(channel, 16)
    assert list(keep) == [5, -6]


def test_round_trip_through_the_module(channel):
    sent = (3, -1.5, "text", np.arange(4, dtype=np.int32), np.linspace(0, 1, 3))
    assert qvSharedPy.WriteSharedData(channel, 5, 6, sent) == 0
    size = qvSharedPy.WaitSharedDataTimeout(channel, 0)
    result, word0, word1, items = qvSharedPy.ReadSharedData(channel, size)
    assert (result, word0, word1) == (0, 5, 6)
    assert items[:3] == sent[:3]
    np.testing.assert_array_equal(items[3], sent[3])
    np.testing.assert_array_equal(items[4], sent[4])


def test_a_failed_read_gives_no_items(channel, raw):
    assert qvSharedPy.ReadSharedData(16, 16) == (-1, 0, 0, ())
    assert channel_peer.write(raw, channel, header(1, 2, 0)) == 0
    assert qvSharedPy.ReadSharedData(channel, 32) == (-1, 0, 0, ())


# Runs in a child whose address space has little room beyond what it uses at
# the start: a read that allocates its buffer before the channel refuses it
# fails with MemoryError instead of -1.
REFUSED_READS = """
import resource, sys
import qvSharedPy
bid = int(sys.argv[1])
assert qvSharedPy.GetSharedMem(bid, 4096) == 0
with open("/proc/self/status") as status:
    used = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (used + (256 << 20), resource.RLIM_INFINITY))
for channel, size in [(99, 2**31 - 1), (-1, 2**31 - 1), (16, 1 << 30), (bid, 2**31 - 1), (bid, 4097)]:
    print(channel, size, qvSharedPy.ReadSharedData(channel, size), flush=True)
assert qvSharedPy.WriteSharedData(bid, 4, 5, ()) == 0
print(bid, 16, qvSharedPy.ReadSharedData(bid, 16), flush=True)
"""


def test_a_refused_read_allocates_nothing_first(channel):
    # The channel (4096 bytes) is shared with the child through the same prefix.
    run = subprocess.run([sys.executable, "-c", REFUSED_READS, str(channel)], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    refused = "(-1, 0, 0, ())"
    assert run.stdout.splitlines() == [
        f"99 {2**31 - 1} {refused}", f"-1 {2**31 - 1} {refused}", f"16 {1 << 30} {refused}",
        f"{channel} {2**31 - 1} {refused}", f"{channel} 4097 {refused}", f"{channel} 16 (0, 4, 5, ())"]


@pytest.mark.parametrize("record", [
    header(0, 0, 0)[:12],                                                        # header cut short
    header(0, 0, 2) + item(0),                                                   # item table past the end
    header(0, 0, 1) + item(2, struct.pack("<i", 40)) + b"ab\0",                  # text offset past the end
    header(0, 0, 1) + item(2, struct.pack("<i", 32)) + b"abc",                   # text without its zero
    header(0, 0, 1) + item(3, struct.pack("<ii", 32, 8)) + b"abcd",              # array longer than the bytes
    header(0, 0, 1) + item(4, struct.pack("<ii", -4, 8)) + bytes(8),             # negative offset
], ids=["header", "items", "text offset", "text end", "array length", "array offset"])
def test_malformed_records_are_refused(channel, raw, record):
    assert channel_peer.write(raw, channel, record) == 0
    with pytest.raises(ValueError, match="^malformed shared message$"):
        qvSharedPy.ReadSharedData(channel, len(record))


def test_a_wait_lets_other_threads_run_while_another_process_writes(channel):
    context = multiprocessing.get_context("spawn")
    started = context.Event()
    record = header(42, 0, 0)
    child = context.Process(target=channel_peer.write_from_child, args=(channel, record, started))
    child.start()
    waited = {}
    waiter = threading.Thread(target=lambda: waited.setdefault("size", qvSharedPy.WaitSharedData(channel)))
    waiter.start()
    # This thread keeps running Python while the other waits.
    counted = sum(range(100000))
    assert counted == 4999950000 and waiter.is_alive()
    started.set()
    waiter.join(30)
    child.join(30)
    assert not waiter.is_alive() and child.exitcode == 0
    assert waited["size"] == 16
    assert qvSharedPy.ReadSharedData(channel, 16) == (0, 42, 0, ())


def test_set_shared_break_ends_a_blocked_wait(channel):
    waited = {}
    waiter = threading.Thread(target=lambda: waited.setdefault("result", qvSharedPy.WaitSharedData(channel)))
    waiter.start()
    assert qvSharedPy.SetSharedBreak(channel) == 0
    waiter.join(30)
    assert not waiter.is_alive() and waited["result"] == -1
    assert qvSharedPy.ResetSharedBreak(channel) == 0
    assert qvSharedPy.WaitSharedDataTimeout(channel, 0) == -1
