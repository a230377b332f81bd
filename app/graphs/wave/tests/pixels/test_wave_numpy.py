"""The waveform graph's transforms, persistence unpacking and drawn traces
against NumPy computations of the same rules."""

import os
import subprocess

import numpy as np
import pytest

np.seterr(over="ignore")

PROBE = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "wave_probe")
LIMIT = 1073741823.0
I32 = (-(2**31), 2**31 - 1)


def run(*args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([PROBE, *map(str, args)], check=True, env=env, timeout=60)


def column_offset(v, nearest):
    v = np.clip(np.nan_to_num(v, nan=0.0), -LIMIT, LIMIT)
    return (np.rint(v) if nearest else np.floor(v)).astype(np.int64)


class Reference:
    """The transforms written out with NumPy."""

    def __init__(self, p):
        (self.x_num, self.x_scale, self.x_start, self.t, seconds, self.first, self.count,
         self.ay_scale, self.ay_start, self.width, self.height, nearest) = p
        self.x_num, self.first, self.count = int(self.x_num), int(self.first), int(self.count)
        self.width, self.height = int(self.width), int(self.height)
        self.seconds, self.nearest = bool(seconds), bool(nearest)

    def clip_index(self, n):
        return np.zeros_like(n) if self.x_num <= 0 else np.clip(n, 0, self.x_num - 1)

    def zero_x_to_xn_free(self, x):
        if self.x_scale == 0:
            return np.zeros(len(x), np.int64)
        return np.rint(np.clip((x - self.x_start) * self.x_num / self.x_scale, -LIMIT, LIMIT)).astype(np.int64)

    def x_to_xn_free(self, x):
        return self.zero_x_to_xn_free(x - self.t if self.seconds else x)

    def zero_xn_to_x(self, n):
        if self.x_num == 0:
            return np.full(len(n), self.x_start)
        return self.x_start + self.x_scale / self.x_num * n.astype(float)

    def xn_to_xp_free(self, n):
        if self.count == 0 or self.width == 0:
            return np.zeros(len(n), np.int64)
        p = column_offset((n.astype(float) - self.first) * self.width / self.count, self.nearest)
        per = self.count / self.width
        result = p.copy()
        chosen = np.zeros(len(n), bool)
        for c in (p - 1, p, p + 1):
            nxt = self.first + column_offset(per * (c + 1).astype(float), self.nearest)
            start = self.first + column_offset(per * c.astype(float), self.nearest)
            ok = ((n < nxt) | (start >= n)) & ~chosen
            result[ok] = c[ok]
            chosen |= ok
        return np.clip(result, *I32)

    def xp_to_xn_free(self, xp):
        if self.width == 0:
            return np.zeros(len(xp), np.int64)
        n = self.first + column_offset(self.count / self.width * xp.astype(float), self.nearest)
        n = np.where(xp >= self.width, np.maximum(n, self.first + self.count), n)
        return np.clip(n, *I32)

    def y_to_yp(self, y):
        if self.ay_scale == 0:
            return np.zeros(len(y), np.int64)
        rows = np.clip((y - self.ay_start) * self.height / self.ay_scale, -LIMIT, LIMIT)
        row = self.height - np.floor(rows).astype(np.int64) - 1
        return np.clip(row, -self.height, max(-self.height, 2 * self.height - 1))

    def yp_to_y(self, yp):
        if self.height == 0:
            return np.zeros(len(yp))
        return (float(self.height) - yp - 1) * self.ay_scale / self.height + self.ay_start

    def columns(self):
        w, first, count = self.width, self.first, self.count
        if not self.nearest:
            if w == 0 or count == 0:
                return np.zeros(w + 1, np.int64)
            # The column table takes the exact floor of i * count / width.
            i = np.arange(w, dtype=np.int64)
            body = first + (i * count) // w
            return np.append(body, first + count)
        if w == 0 or count == 0:
            return np.zeros(w + 1, np.int64)
        c = np.arange(w, dtype=np.int64)
        body = first + c if count == w else first + np.rint(count / w * c.astype(float)).astype(np.int64)
        return np.append(body, first + count)


def random_case(rng, nearest, seconds):
    x_num = int(rng.integers(1, 200000))
    width = int(rng.integers(1, 2049))
    first = int(rng.integers(0, x_num))
    count = int(rng.integers(1, x_num - first + 1))
    return [x_num, float(rng.uniform(1e-3, 1e9)), float(rng.uniform(-1e6, 1e6)), float(rng.uniform(0, 100)),
            int(seconds), first, count, float(rng.uniform(1e-3, 200)), float(rng.uniform(-150, 50)),
            width, int(rng.integers(1, 1500)), int(nearest)]


CASES = [random_case(np.random.default_rng(seed), seed % 2, seed % 3 == 0) for seed in range(12)]
CASES += [
    [0, 0, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0],            # no data, no plot
    [1000, 1000, 0, 0, 0, 0, 1000, 100, 0, 500, 200, 1],
    [1000, 1000, 0, 0, 0, 250, 300, 100, 0, 500, 200, 0],   # zoomed in: columns wider than an index
    [10, 1e-300, 0, 0, 0, 0, 10, 1e-300, 0, 7, 3, 0],       # far-out values
]


@pytest.mark.parametrize("params", CASES)
def test_transforms_equal_numpy(tmp_path, params):
    rng = np.random.default_rng(len(str(params)))
    ref = Reference(params)
    span = max(ref.x_num, 10)
    xn = np.concatenate([rng.integers(-span, 2 * span, 300), [0, ref.x_num - 1, ref.x_num, -2**31, 2**31 - 1]])
    x = np.concatenate([ref.x_start + rng.uniform(-1, 2, 300) * (ref.x_scale or 1), [1e300, -1e300, ref.x_start]])
    xp = np.concatenate([rng.integers(-ref.width - 5, 2 * ref.width + 5, 300), [0, ref.width, ref.width - 1]])
    y = np.concatenate([ref.ay_start + rng.uniform(-2, 3, 300) * (ref.ay_scale or 1), [1e300, -1e300]])
    yp = rng.integers(-ref.height - 5, 2 * ref.height + 5, 300)
    src = tmp_path / "in.txt"
    with open(src, "w") as f:
        f.write(" ".join(repr(float(v)) if isinstance(v, float) else str(v) for v in params) + "\n")
        for values in (xn, x, xp, y, yp):
            f.write(" ".join(repr(float(v)) if values.dtype.kind == "f" else str(int(v)) for v in values) + "\n")
    run("transforms", src, tmp_path / "out.txt")
    lines = (tmp_path / "out.txt").read_text().splitlines()
    got = [np.array(line.split(), dtype=float) for line in lines]

    ints = [
        ("ZeroXToXnFree", ref.zero_x_to_xn_free(x)),
        ("XToXnFree", ref.x_to_xn_free(x)),
        ("XToXn", ref.clip_index(ref.x_to_xn_free(x))),
    ]
    for i, (name, expected) in enumerate(ints):
        np.testing.assert_array_equal(got[i], expected, err_msg=name)
    np.testing.assert_allclose(got[3], ref.zero_xn_to_x(xn), rtol=1e-15, err_msg="ZeroXnToX")
    np.testing.assert_allclose(got[4], ref.zero_xn_to_x(xn) + (ref.t if ref.seconds else 0), rtol=1e-15,
                               err_msg="XnToX")
    free = ref.xn_to_xp_free(xn)
    np.testing.assert_array_equal(got[5], free, err_msg="XnToXpFree")
    np.testing.assert_array_equal(got[6], np.clip(free, -ref.width, max(-ref.width, 2 * ref.width - 1)),
                                  err_msg="XnToXp")
    np.testing.assert_array_equal(got[7], np.clip(free, 0, max(0, ref.width - 1)), err_msg="XnToXpClip")
    back = ref.xp_to_xn_free(xp)
    np.testing.assert_array_equal(got[8], back, err_msg="XpToXnFree")
    np.testing.assert_array_equal(got[9], ref.clip_index(back), err_msg="XpToXn")
    top = np.maximum(ref.xp_to_xn_free(xp + 1) - 1, back)
    np.testing.assert_array_equal(got[10], ref.clip_index(top), err_msg="XpToXnMax")
    np.testing.assert_array_equal(got[11], ref.y_to_yp(y), err_msg="YToYp")
    np.testing.assert_allclose(got[12], ref.yp_to_y(yp), rtol=1e-14, atol=1e-300, err_msg="YpToY")
    np.testing.assert_array_equal(got[13], ref.columns(), err_msg="column table")


def default_tables():
    v8 = np.arange(256)
    v16 = np.arange(65536)
    t8 = [np.where(v8 == 0, 10, 12 + v8 * 121 // 256), np.where((v8 >= 17) & (v8 <= 243), 255 - v8, 10)]
    low = v16 % 256
    t16 = [np.where(v16 == 0, 10, 12 + v16 * 121 // 65536), np.where((low >= 12) & (low <= 238), low, 10)]
    return t8, t16


def random_words(seed, count=50351):
    rng = np.random.default_rng(seed)
    words = rng.integers(-(2**31), 2**31, count, dtype=np.int64).astype(np.int32)
    words[:50] = 0  # some empty cells at the bottom of column 0
    return words


def expected_cells(ret, words):
    """The cell picture, rows from the top, from the default tables; words
    missing at the end read as 0."""
    words = np.concatenate([words, np.zeros(max(0, 50351 - len(words)), np.int32)])
    big_endian = words.astype(">i4")
    if ret & 0x0F == 1:
        cells = big_endian.view(">u1").astype(np.int64)  # most significant byte first
        table = default_tables()[0][1 if ret & 0x10 else 0]
    else:
        cells = big_endian.view(">u2").astype(np.int64)  # high half first
        table = default_tables()[1][1 if ret & 0x10 else 0]
    cells = cells[: 501 * 201].reshape(501, 201)  # [column, row from the bottom]
    return table[cells].T[::-1]  # rows from the top


@pytest.mark.parametrize("ret,count", [(1, 50351), (0x11, 50351), (2, 50351), (0x12, 50351), (0x0F, 50351),
                                       (1, 25175), (0x12, 7777)])
def test_persistence_unpacking_equals_numpy(tmp_path, ret, count):
    words = random_words(ret + count, count)
    (tmp_path / "words.txt").write_text("\n".join(str(int(w)) for w in words))
    run("lux", ret, tmp_path / "words.txt", tmp_path / "cells.raw")
    image = np.fromfile(tmp_path / "cells.raw", dtype=np.uint8).reshape(201, 501)
    np.testing.assert_array_equal(image, expected_cells(ret, words))


@pytest.mark.parametrize("ret,width,height", [(0x11, 500, 200), (0x12, 733, 157), (0x11, 120, 420), (0x12, 501, 201)])
def test_persistence_picture_over_the_grid_equals_numpy(tmp_path, ret, width, height):
    words = random_words(width + height)
    # Runs of empty cells, so that the grid shows through in patches.
    words[np.random.default_rng(height).random(len(words)) < 0.3] = 0
    (tmp_path / "words.txt").write_text("\n".join(str(int(w)) for w in words))
    run("luxdraw", ret, width, height, tmp_path / "words.txt", tmp_path)
    cells = np.fromfile(tmp_path / "cells.raw", dtype=np.uint8).reshape(201, 501)
    np.testing.assert_array_equal(cells, expected_cells(ret, words))
    grid = np.fromfile(tmp_path / "grid.raw", dtype=np.uint32).reshape(height, width)
    picture = np.fromfile(tmp_path / "picture.raw", dtype=np.uint32).reshape(height, width)
    palette = np.array([int(v) for v in (tmp_path / "palette.txt").read_text().split()], dtype=np.uint32)
    assert len(palette) == 256
    rows = np.arange(height) * 201 // height
    columns = np.arange(width) * 501 // width
    stretched = cells[rows][:, columns]
    empty = (stretched == 10) | (stretched == 11)
    assert empty.any() and not empty.all()
    assert len(np.unique(grid)) > 1  # grid lines and zero lines to show through
    np.testing.assert_array_equal(picture, np.where(empty, grid, palette[stretched]))


def trace_rows(ref, values):
    return ref.y_to_yp(values)


@pytest.mark.parametrize("mode,seed", [("Sample", 1), ("Sample", 7), ("MinMax", 3), ("MinMax", 11)])
def test_trace_pixels_follow_the_transforms(tmp_path, mode, seed):
    run("trace", mode, seed, tmp_path / "plot.raw", tmp_path / "data.txt")
    lines = (tmp_path / "data.txt").read_text().splitlines()
    width, height, ay_scale, ay_start = (float(v) for v in lines[0].split())
    width, height = int(width), int(height)
    data = np.array([line.split() for line in lines[1:]], dtype=float)
    low, high, mask = data[:, 0], data[:, 1], data[:, 2].astype(int)
    pixels = np.fromfile(tmp_path / "plot.raw", dtype=np.uint32).reshape(height, width) & 0xFFFFFF
    yellow = pixels == 0xFFFF00

    ref = Reference([0, 0, 0, 0, 0, 0, 0, ay_scale, ay_start, width, height, 0])
    top, bottom = ref.y_to_yp(high), ref.y_to_yp(low)
    assert mask.sum() > 0
    for c in range(width):
        rows = set(np.nonzero(yellow[:, c])[0])
        if mask[c]:
            assert not rows, f"masked column {c} has trace pixels"
            continue
        if mode == "Sample":
            wanted = {int(top[c])}
            if c > 0 and not mask[c - 1]:
                a, b = sorted((int(top[c - 1]), int(top[c])))
                wanted |= set(range(a, b + 1))
        else:
            a, b = sorted((int(bottom[c]), int(top[c])))
            wanted = set(range(a, b + 1))
            if c > 0 and not mask[c - 1]:
                a, b = sorted((int(top[c - 1]), int(bottom[c])))
                wanted |= set(range(a, b + 1))
        wanted = {r for r in wanted if 0 <= r < height}
        assert rows == wanted, f"column {c}"
