"""The screen of the test scripts when the instrument's modules are installed:
a spectrum with markers over a persistence picture, a spectrogram, the
soft-key menu with the span on the knob and a readout of the marker, fed by
a timer-driven acquisition loop through the driver front. A test fixture,
not a measurement procedure."""

import os
import signal
import sys
import threading
import time

SCRIPT_FOLDER = os.path.dirname(os.path.abspath(__file__))
MODULE_FOLDER = os.path.join(SCRIPT_FOLDER, "measdll")

# Object ids of the views (view slots 6 to 15, readouts 16 to 25).
SPECTRUM = 6
SPECTROGRAM = 7
READOUT = 16

# Places (left, top, width, height) on the main window, below its title
# strip (32 pixels); the spectrogram is tall enough for its colour bar beside
# the frame labels.
PLACES = {
    "spectrum": (0, 32, 520, 224),
    "spectrogram": (0, 256, 520, 264),
    "readout": (0, 520, 520, 48),
    "menu": (520, 32, 130, 536),
}

POINTS = 1024
ROWS = 60               # rows the spectrogram keeps
LUX_COLUMNS, LUX_ROWS = 501, 201
Y_START, Y_SCALE = -110.0, 100.0

# The mode-event code the loop's timer posts for one acquisition cycle.
CYCLE_EVENT = 1
CYCLE_SECONDS = 0.05
# Cycles before the screen image is saved (spectrogram and persistence
# picture have filled by then).
IMAGE_CYCLE = 100

screen = None


def available():
    """The instrument's modules are installed beside the scripts."""
    return os.path.isfile(os.path.join(MODULE_FOLDER, "qvDrvPy.so"))


def text(value):
    return value.decode("latin-1") if isinstance(value, bytes) else value


class Handler:
    """Answers every graph event a view raises that the screen does not use."""

    def __getattr__(self, name):
        if not name.startswith("OnMg"):
            raise AttributeError(name)
        return lambda *args: None

    def OnActivate(self):
        pass

    def OnDrawXLabel(self, *texts):
        return texts

    def OnDrawYLabel(self, *texts):
        return texts

    def OnChangeHeader(self, x, y, z):
        return (x, y, z)


class Spectrum(Handler):
    """The spectrum view's source: the newest spectrum and its persistence."""

    def __init__(self, owner):
        self.owner = owner
        self.draws = 0
        self.columns = None

    def OnGetHeader(self, Trace, Name):
        if Trace != 1:
            return ""
        return self.owner.header(Name)

    def OnGetMinMax(self, Trace, Z, n0, n1):
        part = self.owner.spectrum[n0:n1 + 1]
        return (n0 + int(part.argmin()), n0 + int(part.argmax()), float(part.min()), float(part.max()))

    def OnGetPointsWithMask(self, Trace, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):
        return self.owner.columns(self.owner.spectrum, p0, p1, Points, DataMin, DataMax, Mask)

    def OnGetLuxBitmap(self, Bitmap):
        words = self.owner.lux_words()
        Bitmap[:len(words)] = words
        return 1

    def OnDraw(self, Valid1, Valid2, Width, Height, BitmapCanvas, Points):
        self.draws += 1

    def OnDrawMarkerText(self, t1, x1, y1, t2, x2, y2):
        return (x1, y1, x2, y2)

    def OnSetMarkerTextColor(self, n, color):
        return color


class Spectrogram(Handler):
    """The spectrogram's source: the kept spectra, newest last."""

    def __init__(self, owner):
        self.owner = owner

    def OnGetHeader(self, Name):
        if Name == "ZNum":
            return max(len(self.owner.rows), 1)
        if Name == "BlockSize":
            return 0    # one spectrum a roll, no blocks: the whole picture scrolls
        return self.owner.header(Name)

    def OnGetMinMax(self, Z, n0, n1):
        return (n0, n0, Y_START, Y_START)

    def OnBlockWarningMessage(self, msg):
        pass    # a rolling picture has no block lines to warn about

    def OnDrawZLabel(self, *texts):
        return texts

    def OnDrawMarkerText(self, t1, x1, y1, z1, t2, x2, y2, z2):
        return (x1, y1, z1, x2, y2, z2)

    def OnDrawMarkerMark(self, Width, Height, PaintBoxCanvas, X, Y):
        return (X, Y)

    def OnDrawDeltaMark(self, Width, Height, PaintBoxCanvas, X, Y):
        return (X, Y)

    def OnSetMarkerTextColor(self, markerZ, markerXn, colorStr):
        return colorStr

    def OnGetPointsWithMask(self, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):
        # Frame 0 is the newest row, -1 the one before it.
        rows = self.owner.rows
        index = len(rows) - 1 + Z
        row = rows[index] if 0 <= index < len(rows) else self.owner.spectrum
        return self.owner.columns(row, p0, p1, Points, DataMin, DataMax, Mask)


class Menu:
    """The soft-key menu's values: the driver's settings by name, the rest
    from the menu's own value table."""

    def OnGetMenuValue(self, Name):
        if Name.split(":")[0] in ("Span", "CenterFrequency"):
            status, value = self.drv.DrvGetValue(Name)
            return (status, text(value))
        return (-100, "")

    def OnSetMenuValue(self, Name, Value):
        if Name.split(":")[0] in ("Span", "CenterFrequency"):
            status = self.drv.DrvSetValue(Name, Value)
            screen.settings_changed()
            return status
        return -100

    def OnPageChanging(self, oldPage, newPage):
        pass

    def OnPageChange(self, oldPage, newPage):
        pass


class Screen:
    def __init__(self):
        if MODULE_FOLDER not in sys.path:
            sys.path.insert(0, MODULE_FOLDER)
        import numpy
        import qvDatPy
        import qvDrvPy
        import measColor
        import measexe
        import measMenu
        import measReadout
        import measWave
        self.np, self.dat, self.drv = numpy, qvDatPy, qvDrvPy
        self.exe, self.menu_module, self.readout = measexe, measMenu, measReadout
        self.wave, self.color = measWave, measColor
        self.spectrum = numpy.full(POINTS, Y_START)
        self.rows = []
        self.lux = numpy.zeros((LUX_COLUMNS, LUX_ROWS), numpy.float64)
        self.cycles = 0
        self.marker = (0.0, Y_START)
        self.listeners = []
        self.timer = None
        self.stop = threading.Event()
        self.cycle_done = threading.Event()
        self.cycle_done.set()

    # ---- the screen -------------------------------------------------------

    def build(self):
        import __main__
        exe, wave, color, readout, menu = self.exe, self.wave, self.color, self.readout, self.menu_module
        exe.SetProduct("KTV5210A,Test Analyzer")
        __main__.firstscreen_spectrum = self.spectrum_source = Spectrum(self)
        __main__.firstscreen_spectrogram = Spectrogram(self)
        __main__.firstscreen_menu = self.menu_handler = Menu()
        self.menu_handler.drv = self.drv

        wave.Create(SPECTRUM, *PLACES["spectrum"])
        wave.Bind(SPECTRUM, "firstscreen_spectrum")
        # The newest spectrum is trace 1's line; trace 2 is shown by the
        # persistence picture behind it (a trace with its bitmap flag on is
        # drawn by the picture, not by a line).
        wave.SetMenuValue(SPECTRUM, "Lux", "On")
        wave.SetMenuValue(SPECTRUM, "Trace2:Bitmap", "On")
        wave.SetMenuValue(SPECTRUM, "Marker1", "On")
        wave.Open(SPECTRUM)

        color.Create(SPECTROGRAM, *PLACES["spectrogram"])
        color.Bind(SPECTROGRAM, "firstscreen_spectrogram")
        color.Open(SPECTROGRAM)
        color.Start(SPECTROGRAM)

        # A new readout shows only its label area: the grid takes the whole
        # readout instead.
        readout.Create(READOUT, *PLACES["readout"])
        readout.SetLabelAlign(READOUT, "None", 0)
        readout.SetColCount(READOUT, 3)
        readout.SetRowCount(READOUT, 2)
        readout.SetFixedRows(READOUT, 1)
        # The titles set the column widths: wide enough for the values.
        for col, title in enumerate(("Marker", "Marker frequency", "Level")):
            readout.SetCell(READOUT, col, 0, title)
        readout.AdjustColWidths(READOUT)
        readout.SetCell(READOUT, 0, 1, "M1")

        menu.Create(*PLACES["menu"])
        menu.Bind("firstscreen_menu")
        for line in ("Main=TMenu,,,,", "Main:Span=TMenu,,,,", "Main:Span:Span=TNumber,Span,,,",
                     "Main:Span:Center=TNumber,CenterFrequency,,,", "Main:Center=TNumber,CenterFrequency,,,"):
            menu.AddButton(line)
        menu.SetPage("Main")

    def key(self, code):
        """A front-panel key: SPAN puts the span on the knob; every other key
        goes to the menu."""
        if code == 112:  # KEY_SPAN
            self.menu_module.SetPage("Main:Span")
            self.menu_module.SetButton(1)
        else:
            self.menu_module.Key(code)

    def settings_changed(self):
        """A setting changed (the driver aborts any run): the views read
        their headers again."""
        self.wave.Change(SPECTRUM, 1)
        self.color.Change(SPECTROGRAM)

    # ---- values -----------------------------------------------------------

    def value(self, name):
        return text(self.drv.DrvGetValue(name)[1])

    def number(self, name):
        v = self.value(name)
        for suffix, factor in (("G", 1e9), ("M", 1e6), ("k", 1e3), ("m", 1e-3), ("u", 1e-6)):
            if v.endswith(suffix):
                return float(v[:-1]) * factor
        return float(v)

    def header(self, name):
        # A frame's FFT covers the sampling rate (POINTS samples a frame
        # length), a little wider than the span.
        rate = POINTS / self.number("FrameLength")
        center = self.number("CenterFrequency")
        return {"XNum": POINTS, "XScale": rate, "XStart": center - rate / 2, "XUnit": "Hz",
                "YScale": Y_SCALE, "YStart": Y_START, "YUnit": "dBm", "YMiddleUnit": "dB",
                "ZNum": 1}.get(name, "")

    def columns(self, data, p0, p1, Points, DataMin, DataMax, Mask):
        """The extremes of data over each pixel column p0..p1, whose first
        data index is Points[column]."""
        np = self.np
        starts = np.clip(np.asarray(Points[p0:p1 + 2], dtype=np.int64), 0, POINTS - 1)
        ends = np.maximum(starts[1:], starts[:-1] + 1)
        for k, (a, b) in enumerate(zip(starts[:-1], ends)):
            part = data[a:b]
            DataMax[p0 + k] = part.max()
            DataMin[p0 + k] = part.min()
        Mask[p0:p1 + 1] = 0
        return (0, 0.0)

    def lux_words(self):
        """The persistence picture as 8-bit cells, four to a word, column by
        column from the bottom row up. A cell hit by every spectrum (a
        density of 10 with the decay of 0.9) is full; the square root spreads
        the rarer cells over the colours."""
        np = self.np
        cells = np.clip(np.sqrt(self.lux / 10) * 255, 0, 255).astype(np.uint8).reshape(-1)
        cells = np.concatenate([cells, np.zeros((-len(cells)) % 4, np.uint8)])
        return cells.view(">u4").astype(np.int64).astype(np.int32)

    # ---- acquisition ------------------------------------------------------

    def acquire_frame(self):
        """Starts a run, beats it to its end and reads I and Q of frame 0."""
        np, drv = self.np, self.drv
        drv.DrvSetHWValue("Start", b"")
        for _ in range(1000):
            drv.DrvBeat()
            if drv.DrvGetState() == 0:
                break
        i, q = np.zeros(POINTS), np.zeros(POINTS)
        self.dat.GetLData("active", "TimeI", 0, POINTS, i)
        self.dat.GetLData("active", "TimeQ", 0, POINTS, q)
        return i, q

    def acquire(self):
        """One cycle: a run, its frame 0 as a spectrum on every view."""
        np = self.np
        i, q = self.acquire_frame()
        # I and Q are volts with 10 log10(10 V²) in dBm; the window's sum
        # scales a tone's bin to its amplitude.
        window = np.hanning(POINTS)
        power = np.abs(np.fft.fftshift(np.fft.fft((i + 1j * q) * window))) ** 2 / window.sum() ** 2
        self.spectrum = 10 * np.log10(power + 1e-20) + 10
        self.rows = (self.rows + [self.spectrum.copy()])[-ROWS:]
        self.add_persistence()
        self.show()
        self.cycles += 1
        self.tell("cycle")

    def tell(self, event):
        """Hands an event ("cycle" or the name of an application call) to
        whoever listens."""
        for listener in list(self.listeners):
            listener(self, event)

    def add_persistence(self):
        np = self.np
        self.lux *= 0.9
        columns = np.arange(POINTS) * LUX_COLUMNS // POINTS
        rows = np.clip(((self.spectrum - Y_START) / Y_SCALE * (LUX_ROWS - 1)).astype(int), 0, LUX_ROWS - 1)
        np.add.at(self.lux, (columns, rows), 1.0)

    def show(self):
        wave, color, readout = self.wave, self.color, self.readout
        peak = int(self.spectrum.argmax())
        frequency = wave.ZeroXnToX(SPECTRUM, peak)
        self.marker = (frequency, float(self.spectrum[peak]))
        wave.SetMenuValue(SPECTRUM, "Marker1:X", repr(frequency))
        wave.Draw(SPECTRUM)
        wave.DrawMarker(SPECTRUM)
        color.Roll(SPECTROGRAM)
        readout.SetCell(READOUT, 1, 1, marker_text(frequency))
        readout.SetCell(READOUT, 2, 1, "%.1f dBm" % self.marker[1])

    # ---- the timer --------------------------------------------------------

    def start_timer(self):
        """A worker that asks the GUI thread for one cycle at a time."""
        self.stop.clear()
        self.timer = threading.Thread(target=self.tick, name="acquisition timer", daemon=True)
        self.timer.start()

    def stop_timer(self):
        self.stop.set()
        if self.timer is not None:
            self.timer.join()
            self.timer = None

    def tick(self):
        while not self.stop.wait(CYCLE_SECONDS):
            if not self.cycle_done.wait(CYCLE_SECONDS):
                continue
            self.cycle_done.clear()
            try:
                self.exe.PostEvent(CYCLE_EVENT)
            except Exception:
                self.cycle_done.set()
                return

    def mode_event(self, code):
        if code != CYCLE_EVENT:
            return
        try:
            self.acquire()
        finally:
            self.cycle_done.set()


def marker_text(frequency):
    """The readout's text of a marker frequency."""
    return "%.6f MHz" % (frequency / 1e6)


def save_image_and_close(path):
    """A listener that saves the screen image after IMAGE_CYCLE cycles and
    asks the program to close."""
    def listen(screen, event):
        if event != "cycle" or screen.cycles != IMAGE_CYCLE:
            return
        screen.exe.MakeScreenImage()
        result = screen.exe.SaveScreenImage(path)
        if result != 0:
            print("The screen image was not saved: %d" % result)
        os.kill(os.getpid(), signal.SIGTERM)
    return listen


def record_startup_times(path, began, built):
    """A listener that writes, when the first cycle has drawn the screen, the
    wall-clock times (seconds since the epoch) at which StartUp() began, the
    screen was built and the first cycle ended, as JSON (the start-up
    benchmark splits the program's start-up at these points)."""
    def listen(screen, event):
        if event != "cycle" or screen.cycles != 1:
            return
        screen.listeners.remove(listen)
        import json
        with open(path, "w") as f:
            json.dump({"startup": began, "built": built, "first_cycle": time.time(), "cycles": screen.cycles}, f)
    return listen


def close_after_first_cycle(screen, event):
    """A listener that asks the program to close once the first cycle has
    drawn the screen (the start-up benchmark times the program to here)."""
    if event == "cycle" and screen.cycles == 1:
        os.kill(os.getpid(), signal.SIGTERM)


def benchmark_and_close(path, cycles=200):
    """A listener that, after the first cycle, times `cycles` cycles of the
    running screen and as many driver-only acquisitions (a run beaten to
    its end and frame 0 read), writes both rates and their ratio as JSON and
    asks the program to close."""
    def listen(screen, event):
        if event != "cycle" or screen.cycles != 1:
            return
        screen.listeners.remove(listen)
        began = time.perf_counter()
        for _ in range(cycles):
            screen.acquire()
        screen_rate = cycles / (time.perf_counter() - began)
        began = time.perf_counter()
        for _ in range(cycles):
            screen.acquire_frame()
        driver_rate = cycles / (time.perf_counter() - began)
        import json
        with open(path, "w") as f:
            json.dump({"cycles": cycles, "screen_fps": screen_rate, "driver_fps": driver_rate,
                       "ratio": screen_rate / driver_rate}, f)
        os.kill(os.getpid(), signal.SIGTERM)
    return listen


def StartUp():
    global screen
    began = time.time()
    screen = Screen()
    screen.build()
    built = time.time()
    if os.environ.get("TAVIK_FIRST_SCREEN_PROBE"):
        import probe
        probe.attach(screen)
    if os.environ.get("TAVIK_FIRST_SCREEN_BENCH"):
        screen.listeners.append(benchmark_and_close(os.environ["TAVIK_FIRST_SCREEN_BENCH"]))
    if os.environ.get("TAVIK_FIRST_SCREEN_IMAGE"):
        screen.listeners.append(save_image_and_close(os.environ["TAVIK_FIRST_SCREEN_IMAGE"]))
    if os.environ.get("TAVIK_FIRST_SCREEN_TIMES"):
        screen.listeners.append(record_startup_times(os.environ["TAVIK_FIRST_SCREEN_TIMES"], began, built))
    if os.environ.get("TAVIK_FIRST_SCREEN_STARTUP"):
        screen.listeners.append(close_after_first_cycle)


def InitStartUp():
    if screen is not None:
        screen.start_timer()
