"""Pixel checks of the canvas against the system's drawing rules, computed
here independently, and of the application palette against a NumPy model of
its table."""

import json
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

WHITE = (255, 255, 255)


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    folder = tmp_path_factory.mktemp("canvas")
    program = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "canvas_render")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([program, str(folder)], check=True, env=env, timeout=60)
    return folder


def load(folder, name):
    return np.asarray(Image.open(folder / name).convert("RGB")).astype(int)


def painted(image, colour):
    """Set of (x, y) whose pixel has the colour."""
    ys, xs = np.nonzero(np.all(image == colour, axis=2))
    return set(zip(xs.tolist(), ys.tolist()))


def bresenham_without_end(x0, y0, x1, y1):
    points = []
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    x, y = x0, y0
    while (x, y) != (x1, y1):
        points.append((x, y))
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x += sx
        if e2 <= dx:
            err += dx
            y += sy
    return points


def test_lines_leave_out_their_end_point(rendered):
    image = load(rendered, "lines.png")
    black = {(x, 5) for x in range(2, 12)} | {(5, y) for y in range(10, 20)} | {(i, i) for i in range(20, 30)}
    assert painted(image, (0, 0, 0)) == black
    red = painted(image, (255, 0, 0))
    assert red == set(bresenham_without_end(38, 2, 28, 7))
    assert (28, 7) not in red and len(red) == 10


def test_rectangles_cover_right_and_bottom_exclusive(rendered):
    image = load(rendered, "rects.png")
    outline = {(x, y) for x in range(5, 15) for y in range(5, 12) if x in (5, 14) or y in (5, 11)}
    inside = {(x, y) for x in range(6, 14) for y in range(6, 11)}
    thick = {(x, y) for x in range(2, 14) for y in range(25, 38) if x < 5 or x >= 11 or y < 28 or y >= 35}
    assert painted(image, (0, 0, 255)) == outline | thick
    assert painted(image, (255, 0, 0)) == inside
    assert painted(image, (0, 255, 0)) == {(x, y) for x in range(20, 30) for y in range(20, 25)}
    # the clear brush left the inside of the thick frame white
    assert tuple(image[31, 8]) == WHITE


def test_polyline_draws_every_point_but_the_last(rendered):
    image = load(rendered, "polyline.png")
    expected = {(x, 1) for x in range(1, 10)} | {(10, y) for y in range(1, 10)}
    assert painted(image, (0, 0, 0)) == expected


def app_palette():
    """The application palette's table, built from its definition."""
    table = np.zeros((256, 3))
    static = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
              (192, 192, 192), (192, 220, 192), (166, 202, 240), (255, 251, 240), (160, 160, 164),
              (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
              (0, 255, 255), (255, 255, 255)]
    table[0:10] = static[:10]
    table[246:256] = static[10:]
    table[10] = (0, 0, 1)
    table[11] = (255, 255, 254)
    b = 256.0
    for _ in range(20):
        b -= 3.7
    for i in range(12, 32):
        table[i] = (0, 0, np.rint(b * (b * 200 / 256 / 256)))
        b += 3.7
    for i in range(101):
        if i < 25:
            rgb = (0, 8 * i, 200)
        elif i < 50:
            rgb = (0, 200, 200 - 8 * (i - 25))
        elif i < 75:
            rgb = (8 * (i - 50), 200, 0)
        else:
            rgb = (200, 200 - 8 * (i - 75), 0)
        table[32 + i] = rgb
    r = 256 - 3.7
    for i in range(133, 153):
        table[i] = (np.rint(r * (r * 200 / 256 / 256)), 0, 0)
        r -= 3.7
    for n in range(12):
        table[153 + n] = (8 * (n + 1), 200, 96 - 8 * n)
    for v in range(182, 256):
        table[165 + v - 182] = np.rint(v * (v * 224 / 256 / 256))
    table[239:243] = [(0, 224, 224), (128, 128, 255), (224, 128, 128), (128, 255, 128)]
    table[243:246] = 0
    return np.clip(table, 0, 255).astype(int)


def test_index_image_drawn_through_the_selected_palette(rendered):
    image = load(rendered, "palette.png")
    top = image[:16].reshape(256, 3)
    assert np.array_equal(top, app_palette())
    bottom = image[16:].reshape(256, 3)
    assert np.array_equal(bottom, np.repeat(np.arange(256)[:, None], 3, axis=1))


def test_opaque_text_fills_its_cell_with_the_brush(rendered):
    image = load(rendered, "text.png")
    cell = json.loads((rendered / "cases.json").read_text())["text"]
    x, y, w, h = cell["x"], cell["y"], cell["width"], cell["height"]
    assert w > 0 and h > 0
    inside = image[y:y + h, x:x + w].reshape(-1, 3)
    colours = {tuple(p) for p in inside.tolist()}
    assert colours <= {(255, 255, 0), (0, 0, 255)}
    assert (0, 0, 255) in colours and (255, 255, 0) in colours
    outside = image.copy()
    outside[y:y + h, x:x + w] = 255
    assert np.all(outside == 255)
