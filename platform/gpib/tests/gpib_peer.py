"""A second process with GPIB-32.so loaded: runs the calls it reads from
standard input, one JSON list [name, *args] a line (bytes as {"hex": ...}),
and answers each with one JSON line of the result."""

import json
import sys

from gpib_lib import Gpib


def decode(arg):
    return bytes.fromhex(arg["hex"]) if isinstance(arg, dict) else arg


def main():
    gpib = Gpib()
    print("ready", flush=True)
    for line in sys.stdin:
        name, *args = json.loads(line)
        result = gpib.call(name, *[decode(a) for a in args])
        if result["data"] is not None:
            result["data"] = result["data"].hex()
        print(json.dumps(result), flush=True)


if __name__ == "__main__":
    main()
