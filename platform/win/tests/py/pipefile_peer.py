"""The controller side of two channels in a process of its own: attaches to
them, then reads from one and writes to the other at the same time. One
command a line on standard input, one answer line each:

  attach <from-owner> <to-owner>    -> "ok" or "error <last error>"
  exchange <size> <seed>            -> "<sha256 of bytes read> <sha256 of bytes written>"
"""

import hashlib
import random
import sys
import threading

from pipefile_lib import DONE, Pipefiles


def main():
    pipefiles = Pipefiles()
    channels = {}
    for line in sys.stdin:
        command, *args = line.split()
        if command == "attach":
            channels["in"] = pipefiles.attach(args[0])
            channels["out"] = pipefiles.attach(args[1]) if channels["in"] else None
            ok = channels["in"] and channels["out"]
            print("ok" if ok else f"error {pipefiles.last_error()}", flush=True)
        elif command == "exchange":
            size, seed = int(args[0]), int(args[1])
            data = random.Random(seed).randbytes(size)
            sent = {}
            writer = threading.Thread(target=lambda: sent.update(result=channels["out"].write(data)))
            writer.start()
            result, got = channels["in"].read(size)
            writer.join()
            ok = result == DONE and sent["result"] == (True, size)
            print(f"{hashlib.sha256(got).hexdigest()} {hashlib.sha256(data).hexdigest()}" if ok else "failed",
                  flush=True)


if __name__ == "__main__":
    main()
