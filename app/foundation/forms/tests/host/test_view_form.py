"""A script object bound to a base view form in a host program: the events it
receives, and the form's pixels as rendered offscreen."""

import json
import os
import subprocess
import textwrap

import numpy as np
import pytest
from PIL import Image

PROBE = textwrap.dedent('''
    import json, os, canvastest

    events = []

    class View:
        def OnDrawNotes(self, Width, Height, BitmapCanvas):
            events.append(["DrawNotes", Width, Height, canvastest.IsLive(BitmapCanvas)])
            canvastest.FillRect(BitmapCanvas, 0, 0, Width, 10, "Red")
            canvastest.FillRect(BitmapCanvas, 5, 20, 15, 25, "clLime")

        def OnActivate(self):
            events.append(["Activate"])

    view = View()

    def finish():
        with open(os.path.join(os.path.dirname(__file__), "events.json"), "w") as f:
            json.dump(events, f)
''')

RED = (255, 0, 0)
LIME = (0, 255, 0)


@pytest.fixture(scope="module")
def hosted(tmp_path_factory):
    folder = tmp_path_factory.mktemp("view")
    (folder / "probe.py").write_text(PROBE)
    program = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "view_form_host")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([program, str(folder)], check=True, env=env, timeout=60)
    return folder


def load(folder, name):
    return np.asarray(Image.open(folder / name).convert("RGB")).astype(int)


def test_script_object_receives_the_events(hosted):
    events = json.loads((hosted / "events.json").read_text())
    # Notes area 40 wide, as high as the graph panel (273 - 2 * 2); drawn
    # again by the inversion; nothing after unbinding.
    assert events == [["DrawNotes", 40, 269, True], ["Activate"], ["DrawNotes", 40, 269, True]]
    assert (hosted / "errors.txt").read_text() == ""


def expected_form(background):
    """The form as its layout and the script's drawing define it."""
    image = np.empty((273, 427, 3), dtype=int)
    image[:, :] = background
    notes_left, notes_top = 2, 2  # border panel inset, notes docked left in graph panel 1
    image[notes_top:notes_top + 10, notes_left:notes_left + 40] = RED
    image[notes_top + 20:notes_top + 25, notes_left + 5:notes_left + 15] = LIME
    return image


@pytest.mark.parametrize("name, background", [("form.png", (0, 0, 0)), ("inverted.png", (255, 255, 255))])
def test_rendered_pixels(hosted, name, background):
    image = load(hosted, name)
    assert image.shape == (273, 427, 3)
    differs = np.any(image != expected_form(background), axis=2)
    assert not differs.any(), f"{differs.sum()} pixels differ, first at {np.argwhere(differs)[:3].tolist()}"
