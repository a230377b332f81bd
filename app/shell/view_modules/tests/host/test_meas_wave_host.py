"""A script drives a waveform view through measWave in a host program: it
creates and binds the view, draws a spectrum with markers (and, in one run, a
persistence picture behind it) and reads the properties back; the test
checks what it read and the rendered picture."""

import json
import os
import subprocess
import textwrap

import numpy as np
import pytest
from PIL import Image

PROBE = textwrap.dedent('''
    import json, os
    import measWave

    LUX = {lux}
    seen = {{}}

    class Spectrum:
        def __getattr__(self, name):
            if not name.startswith('OnMg') or name[4:] in ('GetHeader', 'GetPointsWithMask', 'GetLuxBitmap'):
                raise AttributeError(name)
            return lambda *args: None
        def OnDrawMarkerText(self, t1, x1, y1, t2, x2, y2): return (x1, y1, x2, y2)
        def OnDrawXLabel(self, *texts): return texts
        def OnDrawYLabel(self, *texts): return texts
        def OnSetMarkerTextColor(self, n, color): return color
        def OnChangeHeader(self, x, y, z): return (x, y, z)
        def OnGetMinMax(self, Trace, Z, n0, n1): return (n0, n0, 0.0, 0.0)
        def OnGetHeader(self, Trace, Name):
            if Trace != 1: return ''
            return {{'XNum': 1000, 'XScale': 1000, 'XStart': 0, 'XUnit': 'Hz', 'YScale': 100,
                    'YStart': -100, 'YUnit': 'dBm', 'ZNum': 1}}.get(Name, '')
        def OnGetPointsWithMask(self, Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):
            n = Points[p0:p1 + 1]
            DataMax[p0:p1 + 1] = -50 - (n % 100) * 0.2
            DataMin[p0:p1 + 1] = DataMax[p0:p1 + 1] - 1
            Mask[p0:p1 + 1] = 0
            return (0, 0.0)
        def OnGetLuxBitmap(self, Bitmap):
            Bitmap[:] = [i % 255 for i in range(len(Bitmap))]
            return 1

    # The view's functions name the object in the main module.
    import __main__
    __main__.spectrum = spectrum = Spectrum()
    measWave.Create(6, 0, 0, 640, 480)
    measWave.Bind(6, 'spectrum')
    if LUX:
        measWave.SetMenuValue(6, 'Lux', 'On')
        measWave.SetMenuValue(6, 'Trace1:Bitmap', 'On')
    measWave.SetMenuValue(6, 'Trace1:Compression', 'Max')
    measWave.Open(6)
    for key, value in (('Marker1', 'On'), ('Marker1:X', '250'), ('Marker2', 'On'), ('Marker2:X', '720'),
                       ('Marker:Active', '2')):
        seen[key] = measWave.SetMenuValue(6, key, value)
    measWave.Draw(6)
    measWave.DrawMarker(6)
    seen['property'] = measWave.GetProperty(6)
    seen['background'] = measWave.GetBackgroundColor(6)
    seen['trace'] = measWave.GetTraceColor(6)

    def finish():
        with open(os.path.join(os.path.dirname(__file__), 'seen.json'), 'w') as f:
            json.dump(seen, f)
''')

YELLOW = (255, 255, 0)


def run(tmp_path_factory, lux):
    folder = tmp_path_factory.mktemp("lux" if lux else "plain")
    (folder / "probe.py").write_text(PROBE.format(lux=lux))
    program = os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "meas_wave_host")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([program, str(folder)], check=True, env=env, timeout=120)
    picture = np.asarray(Image.open(folder / "view.png").convert("RGB")).astype(int)
    return folder, picture, json.loads((folder / "seen.json").read_text())


@pytest.fixture(scope="module")
def plain(tmp_path_factory):
    return run(tmp_path_factory, False)


@pytest.fixture(scope="module")
def lux(tmp_path_factory):
    return run(tmp_path_factory, True)


def test_script_reads_back_what_it_set(plain):
    folder, _, seen = plain
    assert (folder / "errors.txt").read_text() == ""
    assert [seen[k] for k in ("Marker1", "Marker1:X", "Marker2", "Marker2:X", "Marker:Active")] == [0] * 5
    prop = seen["property"]
    assert len(prop) == 64
    assert prop["XNum"] == 1000 and prop["XUnit"] == "Hz"
    assert prop["MarkerX1"] == pytest.approx(250.0)
    assert prop["MarkerX2"] == pytest.approx(720.0)
    assert prop["ActiveMarker"] == 2
    assert prop["MarkerX"] == prop["MarkerX2"] and prop["MarkerPosX"] == prop["MarkerPosX2"]
    # Marker 1 sits on -50 - 50 * 0.2 dBm, marker 2 on -50 - 20 * 0.2 dBm.
    assert prop["MarkerY1"] == pytest.approx(-60.0)
    assert prop["MarkerY2"] == pytest.approx(-54.0)
    assert prop["MarkerPosX1"] < prop["MarkerPosX2"]
    assert seen["background"] == "Black" and seen["trace"] == "Yellow"


def test_spectrum_is_drawn_in_the_trace_colour(plain):
    _, picture, _ = plain
    yellow = np.all(picture == YELLOW, axis=2)
    assert yellow.sum() > 300
    # The trace spans the plot from left to right.
    columns = np.nonzero(yellow.any(axis=0))[0]
    assert columns.max() - columns.min() > picture.shape[1] // 2


def test_persistence_picture_fills_the_plot_behind_the_trace(plain, lux):
    _, without, _ = plain
    folder, with_lux, seen = lux
    assert (folder / "errors.txt").read_text() == ""
    assert seen["property"]["MarkerX1"] == pytest.approx(250.0)
    assert without.shape == with_lux.shape
    changed = np.any(without != with_lux, axis=2)
    # The persistence picture paints a large part of the plot.
    assert changed.mean() > 0.2
    colours = {tuple(c) for c in with_lux[changed][::7]}
    assert len(colours) > 20
