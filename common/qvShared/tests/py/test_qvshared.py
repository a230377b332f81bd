"""qvShared.so across two real processes: this one and a peer on ctypes."""

import os
import threading

import pytest

import qvShared_signatures
import torn_probe
from conftest import PREFIX, Peer
from qvshared_lib import read, write

EVENT_NAMES = [f"Tavik_Shared{n}" for n in range(16)] + [f"b{n}Tavik_Shared" for n in range(16)]
TABLE_NAMES = ["Tavik_Tavik_SizeSharedMem", "Tavik_Tavik_SizeSharedData"]
LOCK_NAMES = [f"Tavik_SharedLock{n}" for n in range(16)]
BOUND = 15.0  # seconds any wait for the other process may take at most


def host_path(name, prefix=PREFIX):
    return f"/dev/shm/tavik-{os.getuid()}-{prefix}{name}"


def buffer_name(bid):
    return f"Tavik_Tavik_SharedMem{bid}"


def test_exactly_the_eight_exports_resolve(lib):
    assert len(qvShared_signatures.SIGNATURES) == 8
    for name in qvShared_signatures.SIGNATURES:
        assert getattr(lib, name) is not None


def test_named_objects_exist_under_their_names_while_loaded(channels):
    for name in EVENT_NAMES + TABLE_NAMES:
        path = host_path(name)
        assert os.path.exists(path), name
        assert os.stat(path).st_mode & 0o777 == 0o600
    assert not os.path.exists(host_path(buffer_name(9)))
    assert channels.GetSharedMem(9, 4096) == 0
    assert os.path.exists(host_path(buffer_name(9)))
    assert channels.FreeSharedMem(9) == 0
    assert not os.path.exists(host_path(buffer_name(9)))


@pytest.mark.parametrize("call", [
    lambda lib: lib.GetSharedMem(16, 100),
    lambda lib: lib.GetSharedMem(-1, 100),
    lambda lib: lib.FreeSharedMem(16),
    lambda lib: write(lib, -1, b"x"),
    lambda lib: write(lib, 16, b"x"),
    lambda lib: read(lib, 16, 1)[0],
    lambda lib: read(lib, -1, 0)[0],
    lambda lib: lib.WaitSharedData(16),
    lambda lib: lib.WaitSharedDataTimeout(-1, 0),
    lambda lib: lib.SetSharedBreak(16),
    lambda lib: lib.ResetSharedBreak(-1),
])
def test_channel_outside_0_to_15_fails(channels, call):
    assert call(channels) == -1


def test_blocks_cross_both_ways(channels, peer):
    # This process writes, the peer waits and reads.
    assert channels.GetSharedMem(2, 64) == 0
    block = bytes(range(40))
    assert write(channels, 2, block) == 0
    assert peer.call("wait 2") == "40"
    assert peer.call("read 2 40") == "0 " + block.hex()
    # The peer writes on its own channel; this process never asked for that buffer.
    reply = b"answer from the peer \xb5s"
    assert peer.call("get 3 32") == "0"
    assert peer.call("write 3 " + reply.hex()) == "0"
    assert channels.WaitSharedDataTimeout(3, int(BOUND * 1000)) == len(reply)
    assert read(channels, 3, len(reply)) == (0, reply)


def test_empty_write_signals_size_zero(channels, peer):
    assert write(channels, 3, b"") == 0
    assert peer.call("wait 3") == "0"


def test_two_writes_before_a_wait_wake_once_with_the_second(channels, peer):
    assert channels.GetSharedMem(1, 16) == 0
    assert write(channels, 1, b"first block") == 0
    assert write(channels, 1, b"second") == 0
    assert peer.call("waitt 1 0") == "6"
    assert peer.call("read 1 6") == "0 " + b"second".hex()
    assert peer.call("waitt 1 0") == "-1"


def test_break_without_waiter_cancels_the_next_wait_until_reset(channels):
    assert channels.SetSharedBreak(5) == 0
    assert channels.WaitSharedData(5) == -1
    assert channels.SetSharedBreak(5) == 0
    assert channels.ResetSharedBreak(5) == 0
    assert write(channels, 5, b"") == 0
    assert channels.WaitSharedData(5) == 0


def test_break_wins_and_the_data_stays_pending(channels):
    assert channels.GetSharedMem(4, 8) == 0
    assert write(channels, 4, b"abc") == 0
    assert channels.SetSharedBreak(4) == 0
    assert channels.WaitSharedDataTimeout(4, 1000) == -1
    assert channels.WaitSharedDataTimeout(4, 0) == 3
    assert channels.WaitSharedDataTimeout(4, 0) == -1


def test_reader_without_get_shared_mem_reads_the_writers_block(channels, peer):
    assert peer.call("get 0 10") == "0"
    assert peer.call("write 0 " + bytes(range(1, 9)).hex()) == "0"
    assert read(channels, 0, 10) == (-1, None)
    assert read(channels, 0, 8) == (0, bytes(range(1, 9)))
    assert read(channels, 0, 11) == (-1, None)
    assert read(channels, 0, 0) == (0, b"")


def test_wait_with_zero_time_out_returns_at_once(channels):
    assert channels.WaitSharedDataTimeout(0, 0) == -1
    assert channels.GetSharedMem(0, 4) == 0
    assert write(channels, 0, b"1234") == 0
    assert channels.WaitSharedDataTimeout(0, 0) == 4


def test_second_process_gets_the_existing_buffer(channels, peer):
    assert channels.GetSharedMem(6, 100) == 0
    assert write(channels, 6, b"kept across processes") == 0
    assert peer.call("get 6 100") == "0"
    # GetSharedMem in the peer opened the buffer without clearing it, but
    # reset the stored length as a fresh channel.
    assert peer.call("write 6") == "0"
    assert channels.WaitSharedDataTimeout(6, 0) == 0
    assert peer.call("write 6 " + b"kept".hex()) == "0"
    assert read(channels, 6, 21) == (-1, None)
    assert read(channels, 6, 4) == (0, b"kept")


def test_capacity_never_exceeds_the_buffer_mapped(channels, peer):
    assert channels.GetSharedMem(7, 16) == 0
    assert peer.call("get 7 100000") == "0"
    assert peer.call("write 7 " + (b"x" * 17).hex()) == "-1"
    assert peer.call("write 7 " + (b"y" * 16).hex()) == "0"
    assert read(channels, 7, 17) == (-1, None)
    assert read(channels, 7, 16) == (0, b"y" * 16)


def test_write_larger_than_capacity_or_without_buffer_fails_unsignalled(channels):
    assert write(channels, 8, b"no buffer") == -1
    assert channels.GetSharedMem(8, 4) == 0
    assert write(channels, 8, b"12345") == -1
    assert channels.WaitSharedDataTimeout(8, 0) == -1


def test_freeing_in_one_process_stops_writes_from_the_other(channels, peer):
    assert channels.GetSharedMem(10, 32) == 0
    assert peer.call("get 10 32") == "0"
    assert peer.call("write 10 00") == "0"
    assert channels.FreeSharedMem(10) == 0
    assert peer.call("write 10 00") == "-1"
    assert channels.GetSharedMem(10, 32) == 0
    assert peer.call("write 10 00") == "0"


def test_blocked_wait_in_the_peer_is_released_by_a_break_from_here(channels, peer):
    peer.send("wait 11")
    assert peer.answer(timeout=0.2) is None  # still blocked
    assert channels.SetSharedBreak(11) == 0
    assert peer.answer(timeout=BOUND) == "-1"


def test_blocked_wait_here_is_released_by_a_break_from_the_peer(channels, peer):
    result = []
    waiter = threading.Thread(target=lambda: result.append(channels.WaitSharedData(12)))
    waiter.start()
    try:
        assert peer.call("break 12") == "0"
        waiter.join(BOUND)
        assert not waiter.is_alive()
        assert result == [-1]
    finally:
        if waiter.is_alive():
            channels.SetSharedBreak(12)
            waiter.join(BOUND)


def test_killed_waiter_leaves_the_channel_working(channels, peer):
    peer.send("wait 13")
    assert peer.answer(timeout=0.2) is None
    peer.kill()
    assert channels.GetSharedMem(13, 8) == 0
    other = Peer()
    try:
        other.send("wait 13")
        assert write(channels, 13, b"after") == 0
        assert other.answer(timeout=BOUND) == "5"
        assert other.call("read 13 5") == "0 " + b"after".hex()
    finally:
        other.close()


def test_objects_of_a_killed_last_holder_start_afresh(fresh_prefix):
    first = Peer(fresh_prefix)
    assert first.call("get 1 64") == "0"
    assert first.call("write 1 " + b"stale".hex()) == "0"
    first.call("break 2")
    first.kill()
    # What it leaves stays until an opener or a process loading the layer
    # (another test, perhaps) clears it; either way the next peer starts afresh.

    second = Peer(fresh_prefix)
    try:
        # Tables zeroed, no signal or break pending, buffers usable again.
        assert second.call("read 1 5") == "-1 -"
        assert second.call("waitt 1 0") == "-1"
        assert second.call("get 1 64") == "0"
        assert second.call("read 1 1") == "-1 -"
        assert second.call("write 1 00") == "0"
        assert second.call("read 1 5") == "-1 -"
        assert second.call("get 2 8") == "0"
        assert second.call("write 2 " + b"new".hex()) == "0"
        assert second.call("waitt 2 0") == "3"
        assert second.call("read 2 3") == "0 " + b"new".hex()
    finally:
        second.close()
    # A normal end of the last holder leaves nothing behind.
    assert not [n for n in os.listdir("/dev/shm") if n.startswith(f"tavik-{os.getuid()}-{fresh_prefix}")]


def test_unloading_releases_every_object_of_the_process(fresh_prefix):
    only = Peer(fresh_prefix)
    try:
        assert only.call("get 4 16") == "0"
        names = EVENT_NAMES + LOCK_NAMES + TABLE_NAMES + [buffer_name(4)]
        assert all(os.path.exists(host_path(n, fresh_prefix)) for n in names)
        assert only.call("unload") == "unloaded"
        assert [n for n in names if os.path.exists(host_path(n, fresh_prefix))] == []
    finally:
        only.close()


def test_reads_never_see_a_torn_block_while_a_writer_is_killed_mid_stream(channels):
    # A bounded version of torn_probe.py: each block checks itself, so a read
    # that mixes two writes, or meets one a kill cut short, shows as torn.
    reads, torn, stuck = torn_probe.run_rounds(channels, read, rounds=25, bid=11, size=1 << 18)
    assert reads > 0
    assert (torn, stuck) == (0, 0)
