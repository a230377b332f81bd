"""The spectrogram's redraw mapping in NumPy: 512 x 2048 values mapped to
colour steps and looked up in a 256-entry RGB32 palette. Prints the time of
one redraw and how many fit in a second.
Run: python3 app/graphs/bench/color_redraw_numpy.py"""

import time

import numpy as np

COLUMNS, ROWS = 2048, 512


def frames():
    rng = np.random.default_rng(7)
    z = np.arange(ROWS)[:, None]
    c = np.arange(COLUMNS)[None, :]
    d = (c - 1024 - 400 * np.sin(z * 0.02)) / 30.0
    return -90 + 70 * np.exp(-d * d) + rng.uniform(-6, 6, (ROWS, COLUMNS))


def redraw(values, palette, y_start=-100.0, y_scale=100.0):
    steps = np.clip(np.floor((values - y_start) / y_scale * 100), 0, 99).astype(np.uint8)
    return palette[steps + 11]


def main():
    values = frames()
    palette = np.arange(256, dtype=np.uint32) | np.uint32(0xFF000000)
    redraw(values, palette)
    runs = 50
    start = time.perf_counter()
    for _ in range(runs):
        redraw(values, palette)
    seconds = (time.perf_counter() - start) / runs
    print(f"numpy spectrogram redraw 2048x512: {seconds * 1e3:.3f} ms ({1 / seconds:.0f} per second)")


if __name__ == "__main__":
    main()
