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
