"""The spectrogram's colour mapping and palettes against NumPy computations
of the same rules."""

import os
import subprocess

import numpy as np
import pytest

PROBE = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "color_probe")


def ramps():
    colour = np.zeros((100, 3), np.int64)
    rgb = np.array([0, 0, 200])
    for i in range(100):
        colour[i] = rgb
        rgb = rgb + [8 * (43 <= i <= 67), 8 * (6 <= i <= 30) - 8 * (68 <= i <= 92), -8 * (31 <= i <= 55)]
    grey = np.repeat(2 * np.arange(100)[:, None], 3, axis=1)
    return colour, grey


def data_to_c(values, y_start, y_scale, deg):
    if y_scale == 0:
        return np.full(len(values), 11)
    with np.errstate(all="ignore"):
        if deg:
            steps = np.clip(np.floor((values + 270) / 4.5), 0, 99)
            steps = np.where(steps < 20, steps + 80, steps)
        else:
            steps = np.clip(np.floor((values - y_start) / y_scale * 100), 0, 99)
    steps = np.where(np.isnan(values), 0, steps)
    return (steps + 11).astype(np.int64)


def palette(y_start, y_scale, area_start, area_scale, mono, white):
    colour, grey = ramps()
    count = int(np.clip(np.round(area_scale * 100 / y_scale), 1, 1000))
    offset = int(np.round((area_start - y_start) * 100 / y_scale))
    p = (np.arange(count + 1) * 100) // count
    q = np.arange(100)
    shown = p[np.clip(q - offset, 0, count)]
    steps = np.where(q < offset, 0, np.where(q < offset + count, shown, 99))
    if mono and white:
        table = grey[99 - steps]
    else:
        table = (grey if mono else colour)[steps]
    out = np.zeros((256, 3), np.int64)
    out[10] = [255, 255, 254] if white else [0, 0, 1]
    out[11:111] = table
    return out


def run(tmp_path, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([PROBE, *map(str, args)], check=True, env=env, timeout=60)


@pytest.mark.parametrize("y_start,y_scale,deg", [(-100, 100, 0), (-100, 100, 1), (0, 1e-3, 0), (5, -20, 0)])
def test_mapping_matches_numpy(tmp_path, y_start, y_scale, deg):
    rng = np.random.default_rng(7)
    values = np.concatenate([
        rng.uniform(-400, 300, 5000), np.array([-50.5, -270, -180, 0, 179.9, -300, 1e300, -1e300,
                                               np.inf, -np.inf, np.nan])])
    source, target = tmp_path / "in.f64", tmp_path / "out.i32"
    values.astype("<f8").tofile(source)
    run(tmp_path, "map", y_start, y_scale, deg, source, target)
    got = np.fromfile(target, "<i4")
    np.testing.assert_array_equal(got, data_to_c(values, y_start, y_scale, deg))


@pytest.mark.parametrize("area_start,area_scale,mono,white", [
    (-100, 100, 0, 0), (-75, 50, 0, 0), (-100, 100, 1, 1), (-100, 100, 1, 0),
    (-130, 37, 0, 1), (-20, 150, 1, 1), (-99.5, 0.2, 0, 0)])
def test_palette_matches_numpy(tmp_path, area_start, area_scale, mono, white):
    target = tmp_path / "palette.u32"
    run(tmp_path, "palette", -100, 100, area_start, area_scale, mono, white, target)
    words = np.fromfile(target, "<u4").astype(np.int64)
    got = np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=1)
    np.testing.assert_array_equal(got, palette(-100, 100, area_start, area_scale, mono, white))


def test_ramp_landmarks():
    colour, grey = ramps()
    assert tuple(colour[44]) == (8, 200, 96)
    assert tuple(grey[99]) == (198, 198, 198)


ROW = 61  # rows of a length that leaves a remainder to every vector width


def boundary_values(y_start, y_scale, ulps):
    """Every step boundary YStart + k * YScale / 100 and its neighbours a few
    floating-point steps either side, where (value - YStart) * (100 / YScale)
    may fall into another step than the quotient of the definition."""
    values = []
    for boundary in y_start + np.arange(101) * y_scale / 100.0:
        below = above = boundary
        for _ in range(ulps):
            below, above = np.nextafter(below, -np.inf), np.nextafter(above, np.inf)
            values += [below, above]
        values.append(boundary)
    return np.array(values)


@pytest.mark.parametrize("y_start,y_scale,masked", [
    (-100, 100, 0), (-100, 100, 1), (-37.3, 0.7, 1), (5, -20, 0), (0, 1e-3, 1), (-120.5, 97.3, 0),
    (0, 1e-307, 1), (-100, 0, 1)])
def test_row_mapping_matches_numpy(tmp_path, y_start, y_scale, masked):
    rng = np.random.default_rng(11)
    span = abs(y_scale) if y_scale else 1.0
    near = y_start + (np.arange(1, 100) + rng.choice([-1, 1], 99) * 1e-8 * rng.uniform(1, 9, 99)) * y_scale / 100
    # Rows of plain data, rows of values just outside the rounding of the
    # step boundaries, rows of boundary values and rows of the odd values.
    values = np.concatenate([
        rng.uniform(y_start - span, y_start + 2 * span, 40 * ROW), near,
        boundary_values(y_start, y_scale, 4),
        np.array([np.nan, np.inf, -np.inf, 1e300, -1e300, 0.0, -0.0, y_start, 5e-324, -5e-324])])
    mask = np.where(rng.uniform(size=len(values)) < 0.2, rng.choice([-1, 1, 7], len(values)), 0).astype("<i4")
    source, target, mask_file = tmp_path / "in.f64", tmp_path / "out.u8", tmp_path / "mask.i32"
    values.astype("<f8").tofile(source)
    mask.tofile(mask_file)
    run(tmp_path, "rows", y_start, y_scale, ROW, source, mask_file if masked else "-", target)
    got = np.fromfile(target, np.uint8).astype(np.int64)
    expected = data_to_c(values, y_start, y_scale, 0)
    if masked:
        expected = np.where(mask != 0, 10, expected)
    np.testing.assert_array_equal(got, expected)
