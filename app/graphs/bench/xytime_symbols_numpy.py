"""The XY-time graph's symbol drawing in NumPy: the points and the 4096-word
program of xytime_draw_bench.cpp, the program decoded per selector and the
pixel end points of every primitive computed for all 10^6 points at once.
Prints the time of one pass; given the path of graph_draw_bench, also runs
its XY-time case and prints the ratio of the graph's Draw to this.
Run: python3 app/graphs/bench/xytime_symbols_numpy.py [build/app/graphs/bench/graph_draw_bench]"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

POINTS, WIDTH, HEIGHT, WORDS = 1000000, 1000, 500, 4096
LENGTHS = {1: 4, 2: 4, 3: 5, 4: 5, 5: 6, 6: 7}
PEN = {1: True, 2: False, 3: True, 4: True, 5: True, 6: True}
BRUSH = {1: False, 2: True, 3: True, 4: True, 5: False, 6: True}
CL_DEFAULT, CL_NONE, CL_RED, CL_BLUE, CL_AQUA = 0x20000000, 0x1FFFFFFF, 0x0000FF, 0xFF0000, 0xFFFF00


def header(selector, kind, length):
    return selector << 16 | kind << 12 | length


def point(x_ref, x_off, y_ref, y_off):
    return ((x_ref << 12 | (x_off & 0xFFF)) << 16) | (y_ref << 12 | (y_off & 0xFFF))


def program():
    p = [header(0x4000 | 1, 1, 4), CL_DEFAULT, point(1, 0, 1, 0), point(3, 0, 3, 0),
         header(0xC000 | 2, 2, 4), CL_RED, point(1, -1, 1, -1), point(1, 2, 1, 2),
         header(3, 4, 5), CL_BLUE, CL_NONE, point(1, -3, 1, -3), point(1, 4, 1, 4),
         header(0x8000 | 0, 3, 5), CL_AQUA, CL_NONE, point(1, -2, 1, -2), point(1, 3, 1, 3)]
    while len(p) + 4 <= WORDS:
        p += [header(0x1234, 1, 4), 0, point(1, 0, 1, 0), point(2, 0, 2, 0)]
    p += [0] * (WORDS - len(p))
    return np.array(p, np.uint32)


def points():
    i = np.arange(POINTS)
    x = 10.0 * i / POINTS
    y = 0.9 * np.sin(i * 0.001)
    mask = np.where(i % 7 == 0, -1, 0).astype(np.int32)
    attribute = ((i % 4).astype(np.uint32) << 16) | np.uint32(1)
    return x, y, mask, attribute


def decode(words):
    """Selector -> instructions (type, pen, brush, point words), in program order."""
    lists, closed, pos = {}, set(), 0
    while True:
        h = int(words[pos])
        length = h & 0xFFF
        if length == 0 or pos + length < 1 or pos + length > WORDS:
            break
        selector, kind = h >> 16, (h >> 12) & 0xF
        if selector not in closed:
            if kind not in LENGTHS or length != LENGTHS[kind]:
                closed.add(selector)
            else:
                ops = [int(v) for v in words[pos + 1:pos + length]]
                pen = ops.pop(0) if PEN[kind] else 0
                brush = ops.pop(0) if BRUSH[kind] else 0
                lists.setdefault(selector, []).append((kind, pen, brush, ops))
        pos += length
        if pos > WORDS - 1:
            break
    return lists


def resolve(codes, own, origin, far):
    """Pixels of one half of a point word for every point, and their validity."""
    ref = codes >> 12
    off = (codes & 0xFFF).astype(np.int64)
    off = np.where(off >= 2048, off - 4096, off)
    n = len(own)
    prev = np.concatenate(([0], own[:-1]))
    nxt = np.concatenate((own[1:], [0]))
    base = {1: own, 2: prev, 3: nxt, 4: origin, 5: 0, 6: far}.get(int(ref), None)
    if base is None:
        return None, np.zeros(n, bool)
    valid = np.ones(n, bool)
    if ref == 2:
        valid[0] = False
    if ref == 3:
        valid[-1] = False
    return base + off, valid


def primitives(words, x, y, mask, attribute):
    xp = np.clip(np.floor(x * WIDTH / 10.0), -WIDTH, 2 * WIDTH - 1).astype(np.int64)
    yp = np.clip(HEIGHT - np.floor((y + 1) * HEIGHT / 2.0) - 1, -HEIGHT, 2 * HEIGHT - 1).astype(np.int64)
    origin_x, origin_y = 0, HEIGHT - int(np.floor(HEIGHT / 2.0)) - 1
    ident = (attribute >> 16) & 0x3FFF
    masked = mask != 0
    out = []
    for selector, instructions in decode(words).items():
        kind_of_mask = selector & 0xC000
        chosen = ident == (selector & 0x3FFF)
        if kind_of_mask == 0x8000:
            chosen &= masked
        elif kind_of_mask != 0xC000:
            chosen &= ~masked
        if not chosen.any():
            continue
        for kind, pen, brush, ops in instructions:
            valid = chosen.copy()
            ends = []
            for word in ops:
                px, vx = resolve(np.uint32(word >> 16), xp, origin_x, WIDTH - 1)
                py, vy = resolve(np.uint32(word & 0xFFFF), yp, origin_y, HEIGHT - 1)
                valid &= vx & vy
                ends.append((px, py))
            index = np.nonzero(valid)[0]
            out.append((kind, pen, brush, index, [(px[index], py[index]) for px, py in ends]))
    return out


def main():
    words = program()
    x, y, mask, attribute = points()
    result = primitives(words, x, y, mask, attribute)
    runs = 5
    start = time.perf_counter()
    for _ in range(runs):
        primitives(words, x, y, mask, attribute)
    seconds = (time.perf_counter() - start) / runs
    count = sum(len(r[3]) for r in result)
    print(f"numpy symbol end points, 1e6 points, 4096-word program: {seconds * 1e3:.1f} ms ({count} primitives)")
    if len(sys.argv) > 1:
        env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "bench.json")
            subprocess.run([sys.argv[1], "--benchmark_filter=xytime", f"--benchmark_out={out}",
                            "--benchmark_out_format=json"], check=True, capture_output=True, env=env)
            with open(out) as f:
                bench = json.load(f)["benchmarks"][0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
        ours = bench["real_time"] * scale
        print(f"graph Draw, same points and program: {ours * 1e3:.1f} ms")
        print(f"ratio Draw / numpy: {ours / seconds:.2f}")


if __name__ == "__main__":
    main()
