"""A writer that never stops: loads qvShared.so, opens channel BID at SIZE
bytes, prints "ready" and writes whole blocks to it back to back until it is
killed. Every block carries the CRC-32 of its payload in its last four bytes,
so a reader can tell a whole block from a mix of two.

Usage: flood_writer.py BID SIZE
"""

import sys

import qvshared_lib
from torn_probe import BLOCK_KINDS, checked_block


def main():
    bid, size = int(sys.argv[1]), int(sys.argv[2])
    lib = qvshared_lib.load()
    if lib.GetSharedMem(bid, size) != 0:
        sys.exit("GetSharedMem failed")
    blocks = [checked_block(seed, size) for seed in range(BLOCK_KINDS)]
    print("ready", flush=True)
    n = 0
    while True:
        qvshared_lib.write(lib, bid, blocks[n % BLOCK_KINDS])
        n += 1


if __name__ == "__main__":
    main()
