"""Kill rounds on one channel: a writer process writes checksummed blocks back
to back while this process reads them, and is killed at a random moment. A
block whose checksum does not hold is torn: half of one write and half of
another, or the rest of a write cut short by the kill.

Run alone for a figure (outside the test suite):
    TAVIK_STAGE_DIR=build/stage python3 torn_probe.py --rounds 1000
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCK_KINDS = 4
READY_TIMEOUT = 15.0


def checked_block(seed, size):
    """size bytes: a payload drawn from the seed, then its CRC-32."""
    payload = random.Random(seed).randbytes(size - 4)
    return payload + struct.pack("<I", zlib.crc32(payload))


def is_whole(block):
    return zlib.crc32(block[:-4]) == struct.unpack("<I", block[-4:])[0]


def start_writer(bid, size):
    env = dict(os.environ, PYTHONPATH=HERE)
    writer = subprocess.Popen([sys.executable, os.path.join(HERE, "flood_writer.py"), str(bid), str(size)],
                              stdout=subprocess.PIPE, env=env)
    if writer.stdout.readline().strip() != b"ready":
        writer.kill()
        raise RuntimeError("the writer did not start")
    return writer


def run_rounds(lib, read, rounds, bid, size, seed=1):
    """Counts over all rounds: blocks read, torn blocks, reads after a kill
    that took longer than READY_TIMEOUT (a lock left held)."""
    chance = random.Random(seed)
    reads = torn = stuck = 0
    assert lib.GetSharedMem(bid, size) == 0
    for _ in range(rounds):
        writer = start_writer(bid, size)
        try:
            until = time.monotonic() + chance.uniform(0.005, 0.05)
            while time.monotonic() < until:
                rc, block = read(lib, bid, size)
                if rc == 0:
                    reads += 1
                    torn += not is_whole(block)
        finally:
            writer.kill()
            writer.wait()
        # The dead writer may have held the channel: the next read must
        # still come back at once, and with a whole block or none.
        started = time.monotonic()
        rc, block = read(lib, bid, size)
        stuck += time.monotonic() - started > READY_TIMEOUT
        if rc == 0:
            reads += 1
            torn += not is_whole(block)
    lib.FreeSharedMem(bid)
    return reads, torn, stuck


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--size", type=int, default=1 << 18)
    parser.add_argument("--channel", type=int, default=11)
    args = parser.parse_args()
    os.environ.setdefault("TAVIK_OBJECT_PREFIX", f"tornprobe{os.getpid()}_")
    sys.path.insert(0, HERE)
    import qvshared_lib

    started = time.monotonic()
    reads, torn, stuck = run_rounds(qvshared_lib.load(), qvshared_lib.read, args.rounds, args.channel, args.size)
    print(f"rounds {args.rounds} block {args.size} bytes: {reads} blocks read, {torn} torn, "
          f"{stuck} reads held up, {time.monotonic() - started:.1f} s")
    return 1 if torn or stuck else 0


if __name__ == "__main__":
    sys.exit(main())
