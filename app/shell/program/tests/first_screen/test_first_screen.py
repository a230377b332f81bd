"""The instrument without hardware, end to end: mzr400adbg starts offscreen
with the family-A driver on the simulated card and the test scripts, which
build the first screen and run their acquisition loop; the front panel is a
pseudo-terminal on COM1. After a few cycles the scripts press SPAN and turn
the knob two steps down through the panel's end of that line, so the keys
take the driver's front-panel thread and its messages to the main window;
they write what they see to a file, save the screen image and ask the
program to close. What the scripts see is checked as values, what the
screen shows as pixels."""

import json
import os
import subprocess
import threading

import pytest
from PIL import Image

PROGRAM = os.path.join(os.environ["TAVIK_STAGE_DIR"], "bin", "mzr400adbg")

PREFIXES = {"G": 1e9, "M": 1e6, "k": 1e3, "m": 1e-3, "u": 1e-6}


def eng(text):
    """An engineering text of the driver ("36M", "500k", "1G", "80u") as a number."""
    text = text.strip()
    if text and text[-1] in PREFIXES:
        return float(text[:-1]) * PREFIXES[text[-1]]
    return float(text)


# The panel's identity reply: a first line, then three copies of the product
# and three of the serial number. The driver posts the panel's keys to the
# window titled with the product: the scripts title the main window so.
PANEL_IDENTITY = b"\r\n" + b"KTV5210A  \r\n" * 3 + b"SN0001    \r\n" * 3


def play_panel_identity(master, received):
    """Answers the driver's identity reads on the panel's end of the line
    ("B" -> "a", "Q" -> the identity) until the line closes."""
    while True:
        try:
            data = os.read(master, 256)
        except OSError:
            return
        if not data:
            return
        received.extend(data)
        for b in data:
            if b == ord("B"):
                os.write(master, b"a")
            elif b == ord("Q"):
                os.write(master, PANEL_IDENTITY)


@pytest.fixture(scope="module")
def run(tmp_path_factory, program_env):
    folder = tmp_path_factory.mktemp("first_screen")
    results = folder / "probe.jsonl"
    # The readout is checked against the card's fixed test pattern.
    scene = folder / "test-pattern.scene"
    scene.write_text("test-pattern\n")
    master, slave = os.openpty()
    env = program_env(folder, "first_screen", TAVIK_SIM_SCENE=str(scene), TAVIK_COM_PORTS="COM1=" + os.ttyname(slave),
                      TAVIK_FIRST_SCREEN_PROBE=str(results), TAVIK_FIRST_SCREEN_PANEL_FD=str(master))
    received = bytearray()
    panel = threading.Thread(target=play_panel_identity, args=(master, received), daemon=True)
    panel.start()
    try:
        done = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=300, pass_fds=(master,))
    finally:
        os.close(slave)  # the line hangs up: the panel's reads end
        panel.join(5)
        os.close(master)
    records = [json.loads(line) for line in results.read_text().splitlines()] if results.exists() else []
    return done, records, bytes(received)


def test_the_program_closes_on_request_with_status_zero(run):
    done, records, _ = run
    assert done.returncode == 0, done.stderr
    assert [r["event"] for r in records] == ["before", "after", "image", "SaveConfig", "Terminate"], done.stdout + done.stderr


def test_the_driver_read_the_panels_identity(run):
    _, _, received = run
    # The command mode, "Q" and its end (a command mode's retry may come first).
    assert b"BQq" in received


def test_span_key_and_two_knob_steps_down_reach_the_driver_and_the_spectrum(run):
    _, records, _ = run
    before, after = records[0], records[1]
    items = [eng(item) for item in before["span_items"].split(",")]
    # The driver's panel thread posted the key as a key message and each
    # knob step as a knob message (one step, downwards).
    assert after["keys"] == [112, (1 << 16) | 212, (1 << 16) | 212]
    # The knob walks the driver's span list from the largest to the smallest.
    expected = items[items.index(eng(before["span"])) + 2]
    assert eng(after["span"]) == expected
    # The spectrum spans the sampling rate: 1024 samples a frame length.
    assert after["xscale"] == pytest.approx(1024 / eng(after["frame_length"]))


def test_the_views_kept_drawing(run):
    _, records, _ = run
    before, after = records[0], records[1]
    assert after["draws"] > before["draws"]
    assert after["columns"] and after["columns"] != before["columns"]
    assert after["spectrogram_rows"] > before["spectrogram_rows"]


def test_the_readout_shows_the_frequency_of_the_simulated_tone(run):
    _, records, _ = run
    after = records[1]
    # The card's tone lies 100 bins of 1024 below the centre; a bin is the
    # sampling rate (1024 samples a frame length) over 1024.
    bin_width, center = 1 / eng(after["frame_length"]), eng(after["center"])
    assert after["readout"] == "%.6f MHz" % ((center - 100 * bin_width) / 1e6)


# ---- pixels -----------------------------------------------------------------

def is_trace(p):
    """The spectrum's trace colour (yellow)."""
    return p[0] >= 200 and p[1] >= 200 and p[2] <= 60


def is_low_density(p):
    """The blue end of the persistence picture's colours."""
    return p[2] >= 60 and p[2] > p[0] + 40 and p[2] > p[1] + 40


def is_coloured(p):
    """A saturated colour: none of black, grey or white."""
    return max(p) - min(p) >= 60


@pytest.fixture(scope="module")
def screen(run):
    """The saved screen image and the places of the views on it."""
    _, records, _ = run
    image = next(r for r in records if r["event"] == "image")
    assert image["result"] == 0
    picture = Image.open(image["path"]).convert("RGB")
    return picture, image["places"]


def area(screen, name):
    """The pixels of a view as rows of (r, g, b). The views are placed on the
    main window, whose title strip is the top left of what the screen shows."""
    picture, places = screen
    x0, y0, _, _ = picture.getbbox()
    left, top, width, height = places[name]
    pixels = picture.load()
    return [[pixels[x0 + x, y0 + y] for x in range(left, left + width)] for y in range(top, top + height)]


def test_the_spectrum_shows_its_trace_over_the_persistence_picture(screen):
    rows = area(screen, "spectrum")
    # A trace of noise covers many lines of the plot (a flat line one or two).
    assert sum(1 for row in rows if any(is_trace(p) for p in row)) >= 20
    # The persistence picture fills the band of the noise with density
    # colours; the colour bar below the plot holds a few hundred of them.
    assert sum(1 for row in rows for p in row if is_low_density(p)) >= 2000


def test_the_spectrogram_gained_coloured_rows(screen):
    rows = area(screen, "spectrogram")
    coloured = [row for row in rows if sum(1 for p in row if is_coloured(p)) >= len(row) // 2]
    # One row a cycle (14 cycles, some before the first roll of a new span).
    assert len(coloured) >= 10


def test_the_readout_shows_its_grid(screen):
    rows = area(screen, "readout")
    lit = sum(1 for row in rows for p in row if p != (0, 0, 0))
    assert lit >= len(rows) * len(rows[0]) // 5
    assert any(p == (255, 255, 255) for row in rows for p in row), "the cell texts"
