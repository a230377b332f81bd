"""The XY-time graph's symbol programs against an independent decoder that
walks the program word by word for every point and selector, as the
drawing language defines it, on random programs and points."""

import os
import subprocess

import numpy as np
import pytest

PROBE = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "xytime_symbol_probe")
WORDS = 4096
LENGTHS = {1: 4, 2: 4, 3: 5, 4: 5, 5: 6, 6: 7}
PEN = {1: True, 2: False, 3: True, 4: True, 5: True, 6: True}
BRUSH = {1: False, 2: True, 3: True, 4: True, 5: False, 6: True}


def to_int32(v):
    v = int(v) & 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def resolve_half(code, i, own, n, origin, far):
    ref = code >> 12
    off = code & 0xFFF
    if off >= 2048:
        off -= 4096
    if ref == 1:
        base = own[i]
    elif ref == 2:
        if i == 0:
            return None
        base = own[i - 1]
    elif ref == 3:
        if i == n - 1:
            return None
        base = own[i + 1]
    elif ref == 4:
        base = origin
    elif ref == 5:
        base = 0
    elif ref == 6:
        base = far
    else:
        return None
    return base + off


def run_selector(program, selector, i, scene):
    xp, yp, w, h, ox, oy = scene
    n = len(xp)
    out = []
    pos = 0
    while True:
        header = int(program[pos])
        length = header & 0xFFF
        if length == 0 or pos + length < 1 or pos + length > WORDS:
            break
        if header >> 16 == selector:
            kind = (header >> 12) & 0xF
            if kind not in LENGTHS or length != LENGTHS[kind]:
                break
            ops = [int(v) for v in program[pos + 1:pos + length]]
            pen = to_int32(ops.pop(0)) if PEN[kind] else 0
            brush = to_int32(ops.pop(0)) if BRUSH[kind] else 0
            pts = []
            for word in ops:
                x = resolve_half(word >> 16, i, xp, n, ox, w - 1)
                y = resolve_half(word & 0xFFFF, i, yp, n, oy, h - 1)
                if x is None or y is None:
                    pts = None
                    break
                pts += [x, y]
            if pts is not None:
                out.append(" ".join(str(v) for v in [i, kind, pen, brush] + pts))
        pos += length
        if pos > WORDS - 1:
            break
    return out


def reference(program, attribute, mask, scene):
    lines = []
    for i in range(len(attribute)):
        ident = (int(attribute[i]) >> 16) & 0x3FFF
        selectors = [ident | 0xC000]
        selectors += [ident | 0x8000] if mask[i] != 0 else [ident | 0x4000, ident]
        for s in selectors:
            lines += run_selector(program, s, i, scene)
    return lines


def random_program(rng, ids):
    words = np.zeros(WORDS, np.uint32)
    pos = 0
    while pos < WORDS - 8:
        kind = int(rng.integers(1, 7))
        length = LENGTHS[kind]
        r = rng.random()
        if r < 0.05:
            kind = int(rng.integers(7, 16))  # unknown type
        elif r < 0.1:
            length = int(rng.integers(1, 9))  # wrong length
        selector = int(rng.choice(ids)) | int(rng.choice([0, 0x4000, 0x8000, 0xC000]))
        words[pos] = (selector << 16) | (kind << 12) | length
        for k in range(1, length):
            if pos + k >= WORDS:
                break
            refs = rng.integers(0, 8, 2) if rng.random() < 0.1 else rng.integers(1, 7, 2)
            offs = rng.integers(-2048, 2048, 2) & 0xFFF
            words[pos + k] = ((int(refs[0]) << 12 | int(offs[0])) << 16) | (int(refs[1]) << 12 | int(offs[1]))
        pos += length
    if rng.random() < 0.5:
        words[pos] = (5 << 16) | (1 << 12) | 0xFFF  # reaches past the end
    return words


@pytest.mark.parametrize("seed", range(12))
def test_random_programs_match_the_word_walk(tmp_path, seed):
    rng = np.random.default_rng(seed)
    n = int(rng.integers(1, 40))
    w, h = 200, 120
    xp = rng.integers(-w, 2 * w, n).astype(np.int32)
    yp = rng.integers(-h, 2 * h, n).astype(np.int32)
    mask = np.where(rng.random(n) < 0.3, -1, 0).astype(np.int32)
    ids = rng.integers(0, 0x4000, 4)
    attribute = ((rng.choice(ids, n).astype(np.uint32) << 16) | rng.integers(0, 2, n).astype(np.uint32)).astype(np.uint32)
    program = random_program(rng, ids)
    ox, oy = int(rng.integers(-w, 2 * w)), int(rng.integers(-h, 2 * h))
    blob = np.array([w, h, ox, oy, n], np.int32).tobytes() + xp.tobytes() + yp.tobytes() + mask.tobytes()
    blob += attribute.tobytes() + program.astype(np.uint32).tobytes()
    path = tmp_path / "scene.bin"
    path.write_bytes(blob)
    out = subprocess.run([PROBE, str(path)], check=True, capture_output=True, text=True).stdout.split("\n")
    got = [line for line in out if line]
    expected = reference(program, attribute, mask, (xp, yp, w, h, ox, oy))
    assert got == expected
