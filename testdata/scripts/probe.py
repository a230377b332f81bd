"""The first screen under test: it notes what the screen shows before the
first acquisition; after a few acquisition cycles it presses SPAN and turns
the knob two steps down by writing what the front panel sends on its serial
line (a key's character, the knob's position texts) to the panel end of the
line the test gives (TAVIK_FIRST_SCREEN_PANEL_FD), so the driver's
front-panel thread posts them to the main window as a real panel's would.
It lets more cycles run, writes what the scripts see to the file named by
TAVIK_FIRST_SCREEN_PROBE (one JSON object a line), saves the screen image
beside it and asks the program to close. The end events are written as they
come."""

import json
import os
import signal


# Cycle -> what the panel sends after it: "O" is the SPAN key; the knob's
# first position text only sets where it stands, each lower position a
# cycle or more later is one slow step down.
STEPS = {3: b"O{500}", 6: b"{490}", 9: b"{480}"}
LAST_CYCLE = 14

path = os.environ["TAVIK_FIRST_SCREEN_PROBE"]
panel = int(os.environ["TAVIK_FIRST_SCREEN_PANEL_FD"])
image_path = os.path.splitext(path)[0] + "-screen.bmp"


def write(record):
    with open(path, "a") as f:
        f.write(json.dumps(record) + "\n")


def snapshot(screen, name):
    import firstscreen
    record = {
        "event": name,
        "cycle": screen.cycles,
        "span": screen.value("Span"),
        "span_items": screen.value("Span:_Items_"),
        "center": screen.value("CenterFrequency"),
        "frame_length": screen.value("FrameLength"),
        "xscale": screen.wave.GetProperty(firstscreen.SPECTRUM)["XScale"],
        "draws": screen.spectrum_source.draws,
        "columns": list(screen.spectrum_source.columns),
        "levels": [float(screen.spectrum.min()), float(screen.np.median(screen.spectrum)),
                   float(screen.spectrum.max())],
        "spectrogram_rows": screen.color.GetProperty(firstscreen.SPECTROGRAM)["ZNum"],
        "readout": screen.readout.GetCell(firstscreen.READOUT, 1, 1),
        "marker": screen.marker[0],
        "keys": list(screen.keys_seen),
    }
    write(record)


def save_screen_image(screen):
    """The screen as the scripts' screen image, with where each view lies on it."""
    import firstscreen
    screen.exe.MakeScreenImage()
    result = screen.exe.SaveScreenImage(image_path)
    write({"event": "image", "result": result, "path": image_path, "places": firstscreen.PLACES})


def listen(screen, event):
    if event != "cycle":
        write({"event": event})
        return
    if screen.cycles in STEPS:
        os.write(panel, STEPS[screen.cycles])
    if screen.cycles == LAST_CYCLE:
        snapshot(screen, "after")
        save_screen_image(screen)
        os.kill(os.getpid(), signal.SIGTERM)


def attach(screen):
    import firstscreen
    # The key codes the application hands to the scripts, in order.
    screen.keys_seen = []
    press = screen.key

    def seen(code):
        screen.keys_seen.append(code)
        press(code)

    screen.key = seen
    # The spectrum's trace columns as last drawn (fetches of a few columns
    # for the markers are left out).
    source = screen.spectrum_source
    source.columns = []
    fetch = source.OnGetPointsWithMask

    def keep(Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):
        result = fetch(Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask)
        if p1 - p0 > 10:
            source.columns = [round(float(v), 3) for v in DataMax[p0:p1 + 1]]
        return result

    source.OnGetPointsWithMask = keep
    screen.wave.Draw(firstscreen.SPECTRUM)
    snapshot(screen, "before")
    screen.listeners.append(listen)
