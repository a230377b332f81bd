"""The other process of the channel tests: loads qvShared.so and runs one
command per input line, answering each with one line.

Commands: get BID SIZE | free BID | write BID HEX | read BID SIZE |
wait BID | waitt BID MS | break BID | reset BID | unload | exit
"""

import _ctypes
import sys

import qvshared_lib


def main():
    lib = qvshared_lib.load()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command == "exit":
            break
        if command == "unload":
            _ctypes.dlclose(lib._handle)
            print("unloaded", flush=True)
            continue
        if command == "write":
            data = bytes.fromhex(args[1]) if len(args) > 1 else b""
            answer = qvshared_lib.write(lib, int(args[0]), data)
        elif command == "read":
            rc, data = qvshared_lib.read(lib, int(args[0]), int(args[1]))
            answer = f"{rc} {data.hex() if data is not None else '-'}"
        else:
            function = {
                "get": lib.GetSharedMem,
                "free": lib.FreeSharedMem,
                "wait": lib.WaitSharedData,
                "waitt": lib.WaitSharedDataTimeout,
                "break": lib.SetSharedBreak,
                "reset": lib.ResetSharedBreak,
            }[command]
            answer = function(*(int(a) for a in args))
        print(answer, flush=True)


if __name__ == "__main__":
    main()
