"""The instrument without hardware, end to end: mzr400adbg starts offscreen
with the family-A driver on the simulated card and the test scripts, which
build the first screen and run their acquisition loop; after a few cycles
the scripts press SPAN and turn the knob two steps down, write what they see
to a file and ask the program to close."""

import json
import os
import subprocess

import pytest

STAGE = os.environ["TAVIK_STAGE_DIR"]
PROGRAM = os.path.join(STAGE, "bin", "mzr400adbg")
SEED_DRIVES = os.path.join(os.environ["TAVIK_SOURCE_DIR"], "tools", "seed-drives.sh")

PREFIXES = {"G": 1e9, "M": 1e6, "k": 1e3}


def eng(text):
    """An engineering text of the driver ("36M", "500k", "1G") as a number."""
    text = text.strip()
    if text and text[-1] in PREFIXES:
        return float(text[:-1]) * PREFIXES[text[-1]]
    return float(text)


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    folder = tmp_path_factory.mktemp("first_screen")
    drives = folder / "drives"
    subprocess.run([SEED_DRIVES, str(drives)], check=True)
    results = folder / "probe.jsonl"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVIK_PCI_BACKEND="simulated", TAVIK_DRIVES=str(drives),
               TAVIK_COM_PORTS="", TAVIK_OBJECT_PREFIX="first_screen_%d_" % os.getpid(),
               TAVIK_FIRST_SCREEN_PROBE=str(results))
    env.pop("DISPLAY", None)
    done = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=300)
    records = [json.loads(line) for line in results.read_text().splitlines()] if results.exists() else []
    return done, records


def test_the_program_closes_on_request_with_status_zero(run):
    done, records = run
    assert done.returncode == 0, done.stderr
    assert [r["event"] for r in records] == ["before", "after", "SaveConfig", "Terminate"], done.stdout + done.stderr


def test_span_key_and_two_knob_steps_down_reach_the_driver_and_the_spectrum(run):
    _, records = run
    before, after = records[0], records[1]
    items = [eng(item) for item in before["span_items"].split(",")]
    # The knob walks the driver's span list from the largest to the smallest.
    expected = items[items.index(eng(before["span"])) + 2]
    assert eng(after["span"]) == expected
    assert after["xscale"] == pytest.approx(expected)


def test_the_views_kept_drawing(run):
    _, records = run
    before, after = records[0], records[1]
    assert after["draws"] > before["draws"]
    assert after["columns"] and after["columns"] != before["columns"]
    assert after["spectrogram_rows"] > before["spectrogram_rows"]


def test_the_readout_shows_the_frequency_of_the_simulated_tone(run):
    _, records = run
    after = records[1]
    # The card's tone lies 100 bins of 1024 below the centre.
    span, center = eng(after["span"]), eng(after["center"])
    assert after["readout"] == "%.6f MHz" % ((center - 100 * span / 1024) / 1e6)
