#!/usr/bin/python3
"""Runs every side-by-side benchmark of the tree beside its anchor and prints
one table of ratios (ours / anchor, below 1 is faster than the anchor).

Each round runs every pair once, ours and the anchor interleaved, each in a
process of its own (FFTW keeps its planner state per process); a ratio is the
median of our times over the median of the anchor's times across the rounds.
The machine may be shared: read ratios, not absolute times.

Usage: tools/perf_ratios.py [--rounds N] [--only WORD] [build folder]
(after a full build; the Fourier layer's wisdom goes to a fresh temporary
folder, kept across the rounds of one run, like a user's cache folder)."""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def bench_rows(binary, pattern, env=None):
    """{benchmark name: its row of Google Benchmark's JSON report} of one run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([binary, "--benchmark_filter=" + pattern, "--benchmark_out=" + report.name,
                        "--benchmark_out_format=json"], check=True, capture_output=True, text=True, env=env)
        with open(report.name) as f:
            return {row["name"]: row for row in json.load(f)["benchmarks"]}


def seconds_of(row, field="real_time"):
    return row[field] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]


def bench_times(binary, pattern, env=None, field="real_time"):
    """{benchmark name: seconds per iteration} of one run."""
    return {name: seconds_of(row, field) for name, row in bench_rows(binary, pattern, env).items()}


class Table:
    """Times per row, ours and anchor, over the rounds."""

    def __init__(self):
        self.rows = {}  # label -> {"ours": [...], "anchor": [...], "target": str, "note": [...]}

    def add(self, label, ours, anchor, target, note=None, unit=None, note_format="%.0f redraws/s"):
        """note: a number or a tuple of numbers, printed by note_format (medians over the rounds)."""
        row = self.rows.setdefault(label, {"ours": [], "anchor": [], "target": target, "note": [],
                                           "unit": unit or seconds, "note_format": note_format})
        row["ours"].append(ours)
        row["anchor"].append(anchor)
        if note is not None:
            row["note"].append(note if isinstance(note, tuple) else (note,))

    def print(self):
        print("%-44s %12s %12s %8s  %-8s %s" % ("case", "ours", "anchor", "ratio", "target", "note"))
        for label, row in self.rows.items():
            ours = statistics.median(row["ours"])
            anchor = statistics.median(row["anchor"])
            note = ""
            if row["note"]:
                note = row["note_format"] % tuple(statistics.median(values) for values in zip(*row["note"]))
            unit = row["unit"]
            print("%-44s %12s %12s %8.2f  %-8s %s" % (label, unit(ours), unit(anchor), ours / anchor,
                                                      row["target"], note))


def seconds(s):
    if s >= 1:
        return "%.2f s" % s
    if s >= 1e-3:
        return "%.2f ms" % (s * 1e3)
    return "%.1f us" % (s * 1e6)


def fourier(build, table, wisdom):
    binary = os.path.join(build, "platform", "ipp", "bench", "ipp_fourier_bench")
    layer = bench_times(binary, "^layer/", env=dict(os.environ, TAVIK_FFTW_WISDOM_DIR=wisdom))
    anchor = bench_times(binary, "^fftw/",
                         env=dict(os.environ, TAVIK_BENCH_FFTW_WISDOM=os.path.join(wisdom, "anchor-")))
    for name, t in layer.items():
        _, precision, n = name.split("/")
        table.add("Fourier layer %s %s / FFTW measured" % (precision, n), t, anchor["fftw/%s/%s" % (precision, n)],
                  "<= 1.05")


def radix2(build, table, wisdom):
    binary = os.path.join(build, "conditioning", "radix2", "bench", "radix2_bench")
    ours = bench_times(binary, "^radix2")
    anchor = bench_times(binary, "^fftw/",
                         env=dict(os.environ, TAVIK_BENCH_FFTW_WISDOM=os.path.join(wisdom, "radix2-")))
    for name, t in ours.items():
        kind, n = name.split("/")
        target = "<= 2" if int(n) <= 4096 else "<= 4"
        table.add("%s %s / FFTW measured" % (kind, n), t, anchor["fftw/" + n], target)


def welch_seconds():
    import numpy
    import scipy.signal
    i = numpy.arange(4096 * 256)
    x = (numpy.sin(0.003 * i) + 1j * numpy.cos(0.0003 * (i + 3))).astype(numpy.complex64)
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        scipy.signal.welch(x, window="blackmanharris", nperseg=4096, noverlap=0, return_onesided=False)
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def wlan_packet_record():
    """1 ms at 20 MHz holding one 54 Mbit/s packet of LENGTH 4095 (152 data
    symbols) from 400 samples on, with a little noise (the record of
    fsp/qvfsps11g/bench): (record, packet start, data tones per symbol)."""
    import numpy
    sys.path.insert(0, os.path.join(ROOT, "testdata", "gen"))
    import wlan_ofdm
    x, tones = wlan_ofdm.legacy_record20(54, 4095, numpy.random.default_rng(3), at=400)
    return x, 400, tones


def numpy_wlan_receiver(x, start, n_data):
    """A plain 802.11a receiver of a packet whose start is known: frequency
    and channel from the long training, one FFT per symbol, the pilots'
    common phase removed, 64QAM decisions; the EVM (percent) of the data
    symbols over their 52 tones."""
    import numpy
    import wlan_ofdm
    tones = numpy.array([k for k in range(-26, 27) if k != 0]) % 64
    ltf = numpy.zeros(64)
    ltf[tones] = [v for k, v in zip(range(-26, 27), wlan_ofdm.L_LTF) if k != 0]
    pilots = numpy.array(sorted(wlan_ofdm.LEGACY_PILOTS)) % 64
    pilot_values = numpy.array([wlan_ofdm.LEGACY_PILOTS[k] for k in sorted(wlan_ofdm.LEGACY_PILOTS)], float)
    polarity = numpy.array(wlan_ofdm.polarity(), float)
    data = numpy.setdiff1d(tones, pilots)
    first, second = x[start + 192:start + 256], x[start + 256:start + 320]
    f = numpy.angle(numpy.vdot(first, second)) / 64
    y = x[start:start + 400 + 80 * n_data] * numpy.exp(-1j * f * numpy.arange(400 + 80 * n_data))
    h = numpy.ones(64, complex)
    h[tones] = (numpy.fft.fft(y[192:256]) + numpy.fft.fft(y[256:320]))[tones] / (2 * ltf[tones])
    symbols = y[400:].reshape(n_data, 80)[:, 16:]
    Y = numpy.fft.fft(symbols, axis=1) / h
    ideal_pilots = pilot_values * polarity[(numpy.arange(n_data) + 1) % 127][:, None]
    common = numpy.sum(Y[:, pilots] * ideal_pilots, axis=1)
    Y *= numpy.exp(-1j * numpy.angle(common))[:, None]
    ideal = numpy.zeros_like(Y)
    ideal[:, pilots] = ideal_pilots
    unit = 1 / numpy.sqrt(42)  # the nearest of the levels -7 .. 7 (odd) x unit on either axis
    nearest = lambda v: numpy.clip(2 * numpy.floor(v / (2 * unit)) + 1, -7, 7) * unit
    ideal[:, data] = nearest(Y[:, data].real) + 1j * nearest(Y[:, data].imag)
    error = Y[:, tones] - ideal[:, tones]
    return 100 * numpy.sqrt(numpy.mean(numpy.abs(error) ** 2) / numpy.mean(numpy.abs(ideal[:, tones]) ** 2))


def wlan_packet_seconds(library):
    """s11Analyze of the staged qvfsps11g on the packet record, called as a
    user calls the export, beside the NumPy receiver of the same packet,
    interleaved in this process: medians of three runs each and both EVMs
    (percent; the library's is the RMS over its 54 Mbit/s segments)."""
    import ctypes
    import numpy
    x, start, tones = wlan_packet_record()
    n_data = len(tones)
    # Blocks freed at the top of the heap stay with the process, for both
    # sides alike: else glibc hands the NumPy receiver's arrays back to the
    # system after every call once the library's buffers sit below them,
    # and the anchor's time becomes one of page faults.
    libc = ctypes.CDLL("libc.so.6")
    m_trim_threshold, m_mmap_threshold = -1, -3
    libc.mallopt(m_trim_threshold, 1 << 30)
    libc.mallopt(m_mmap_threshold, 1 << 25)
    lib = ctypes.CDLL(library)
    lib.fspSetSamplingInterval.argtypes = [ctypes.c_double]
    lib.s11Analyze.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32]
    lib.s11GetEVM.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32]
    lib.s11GetSignalType.argtypes = [ctypes.c_int32]
    if lib.fspSetSamplingInterval(1 / 20e6) != 0:
        raise RuntimeError("qvfsps11g refused the sampling interval")

    def ours():
        i, q = numpy.ascontiguousarray(x.real), numpy.ascontiguousarray(x.imag)  # conditioned in place: copies
        t0 = time.perf_counter()
        if lib.s11Analyze(i.ctypes.data, q.ctypes.data, len(x), 0) != 1:
            raise RuntimeError("s11Analyze failed")
        return time.perf_counter() - t0

    def anchor():
        t0 = time.perf_counter()
        evm = numpy_wlan_receiver(x, start, n_data)
        return time.perf_counter() - t0, evm

    ours()
    _, anchor_evm = anchor()
    times = {"ours": [], "anchor": []}
    for _ in range(3):
        times["ours"].append(ours())
        times["anchor"].append(anchor()[0])
    count = lib.s11GetMeasurementSegmentCount()
    t, v, m = numpy.zeros(count), numpy.zeros(count), numpy.zeros(count, numpy.int32)
    n = lib.s11GetEVM(t.ctypes.data, v.ctypes.data, m.ctypes.data, 32)  # one value per segment
    types = numpy.array([lib.s11GetSignalType(k) for k in range(n)])
    evm = v[:n][types == 23]
    if len(evm) != n_data:
        raise RuntimeError("qvfsps11g found %d of the %d data symbols" % (len(evm), n_data))
    return {"ours": statistics.median(times["ours"]), "anchor": statistics.median(times["anchor"]),
            "ours_evm": float(numpy.sqrt(numpy.mean(evm ** 2))), "anchor_evm": float(anchor_evm)}


def wlan_fftw_floor(build):
    """Seconds that FFTW3 alone takes for the transforms s11Analyze makes on the packet record: the OFDM
    receiver's and the conditioning's (input filter, 16-fold interpolation), from the qvfsps11g benchmark."""
    import numpy
    x, _, tones = wlan_packet_record()
    with tempfile.NamedTemporaryFile(suffix=".f64") as record:
        numpy.concatenate([x.real, x.imag]).tofile(record.name)
        env = dict(os.environ, QVFSPS11G_BENCH_RECORD20=record.name, QVFSPS11G_BENCH_SYMBOLS=str(len(tones)))
        times = bench_times(os.path.join(build, "fsp", "qvfsps11g", "bench", "qvfsps11g_bench"), "Fftw", env)
    return times["BM_FftwFloor"] + times["BM_FftwConditioningFloor"]


def wlan_packet(build, table, wisdom):
    library = os.path.join(build, "stage", "python", "mzr400a", "measdll", "qvfsps11g.so")
    r = json.loads(subprocess.run(["/usr/bin/python3", __file__, "--wlan-packet", library], check=True,
                                  capture_output=True, text=True).stdout)
    floor = wlan_fftw_floor(build)
    # Both receivers must do the same job: their EVMs (noise at about
    # 58 dB SNR) agree within a tenth.
    if abs(r["ours_evm"] - r["anchor_evm"]) > 0.1 * r["anchor_evm"]:
        raise RuntimeError("EVM of qvfsps11g %.4f %% against %.4f %% of the NumPy receiver"
                           % (r["ours_evm"], r["anchor_evm"]))
    # The note: FFTW3's time for the same transforms, over the anchor's.
    table.add("802.11g 54 Mbit/s packet, 152 symbols / NumPy", r["ours"], r["anchor"], "<= 5", floor / r["anchor"],
              note_format="FFTW3 alone on its transforms: %.2f× the anchor")


FIR_TAPS = 101
FIR_SAMPLES = 1 << 20


def oaconvolve_seconds():
    """{"real": s, "complex": s}: scipy.signal.oaconvolve of the records of
    SorrelCore's fir_bench.cpp (1M samples, 101 taps), median of 5 calls in
    processor time (this thread's: SciPy filters on one thread)."""
    import numpy
    import scipy.signal
    k = numpy.arange(FIR_TAPS, dtype=numpy.float32)
    h = (numpy.float32(0.01) * numpy.cos(numpy.float32(0.05) * (k - FIR_TAPS // 2))).astype(numpy.float32)
    x = numpy.sin(numpy.float32(0.001) * numpy.arange(FIR_SAMPLES, dtype=numpy.float32)).astype(numpy.float32)
    z = (x + 0.5j * x).astype(numpy.complex64)
    result = {}
    for name, data in (("real", x), ("complex", z)):
        times = []
        for _ in range(5):
            t0 = time.thread_time()
            scipy.signal.oaconvolve(data, h)
            times.append(time.thread_time() - t0)
        result[name] = statistics.median(times)
    return result


def fir(build, table, wisdom):
    """Processor time on both sides: on a shared machine, wall times taken
    moments apart differ by more than the ratio itself."""
    binary = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_fir_bench")
    ours = bench_times(binary, "FIRFilter", field="cpu_time")
    anchor = json.loads(subprocess.run(["/usr/bin/python3", __file__, "--oaconvolve"], check=True,
                                       capture_output=True, text=True).stdout)
    for kind in ("complex", "real"):
        name = kind.capitalize()
        table.add("FIR 1M %s 101 taps / scipy oaconvolve" % kind, ours["FIRFilter" + name], anchor[kind], "<= 1.0")
        table.add("  streaming (SFIRFilter) %s / oaconvolve" % kind, ours["SFIRFilter" + name], anchor[kind], "-")


def spectra(build, table, wisdom):
    binary = os.path.join(build, "SorrelCore", "src", "dsp", "bench", "sorrel_spectrum_bench")
    ours = bench_times(binary, "SpectrumOfRecord")["BM_SpectrumOfRecord"]
    anchor = float(subprocess.run(["/usr/bin/python3", __file__, "--welch"], check=True, capture_output=True,
                                  text=True).stdout)
    table.add("256 x 4096 spectra in dB / scipy welch", ours, anchor, "<= 0.5")


def spectrogram(build, table, wisdom):
    binary = os.path.join(build, "app", "graphs", "bench", "graph_draw_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    rows = bench_rows(binary, "spectrogram redraw", env=env)
    ours, plain = rows["spectrogram redraw 2048x512/ours"], rows["spectrogram redraw 2048x512/plain"]
    table.add("spectrogram redraw 2048x512 / plain pass", seconds_of(ours), seconds_of(plain), "<= 1.2",
              ours["redraws/s"])


def demodulation(build, table, wisdom):
    """The engine's Analyze and qvfsp's fspAnalyzeIQData on 4096 QPSK symbols (root-raised-cosine 0.35, 4 samples a
    symbol, a carrier offset and phase of each record's own, a fresh analysis set-up each time), clean and at 30 dB,
    against liquid-dsp's full receiver of the same records; the note gives the mean EVM of both sides. And qvfsp's
    worst case (81920 samples at 1 sample a symbol, interpolated 16 times) against its 2 s bound."""
    engine = bench_rows(os.path.join(build, "SorrelCore", "src", "analysis", "demod_engine", "bench", "demod_bench"),
                        "Qpsk4096(At30dB)?$")
    qvfsp_bench = os.path.join(build, "fsp", "qvfsp", "bench", "qvfsp_analysis_bench")
    qvfsp = bench_rows(qvfsp_bench, "Qpsk4096")
    for noise, label in (("", "clean"), ("At30dB", "30 dB")):
        liquid = engine["BM_LiquidReceiverQpsk4096" + noise]
        for name, row in (("engine", engine["BM_AnalyzeQpsk4096" + noise]),
                          ("qvfsp", qvfsp["BM_QvfspAnalyzeQpsk4096" + noise])):
            table.add("demod %s 4096 QPSK %s / liquid-dsp (CPU)" % (name, label), seconds_of(row, "cpu_time"),
                      seconds_of(liquid, "cpu_time"), "<= 20", (row["evm_pct"], liquid["evm_pct"]),
                      note_format="EVM %.3f %% / %.2f %%")
    worst = next(iter(bench_rows(qvfsp_bench, "WorstCase").values()))
    table.add("demod qvfsp 81920 samples, P = 16 / 2 s (CPU)", seconds_of(worst, "cpu_time"), 2.0, "< 1",
              worst["evm_pct"], note_format="EVM %.3f %%")


SCPI_STATUS_MESSAGE = "*ESE 32;*ESE?;:STAT:QUES:ENAB 5;:SYST:ERR?"


def scpi_parser_anchor(build):
    """A function of a message name giving scpi-parser's seconds per command of
    that message, or None without the library. TAVIK_SCPI_PARSER_DIR names a
    folder with its headers (include/scpi/...) and static library
    (lib/libscpi.a); the driver, remote/commands/bench/scpi_parser_anchor.c,
    is built against it beside the build at the project's optimisation."""
    folder = os.environ.get("TAVIK_SCPI_PARSER_DIR")
    if not folder:
        return None
    binary = os.path.join(build, "scpi_parser_anchor")
    source = os.path.join(ROOT, "remote", "commands", "bench", "scpi_parser_anchor.c")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", "-DNDEBUG", "-I", os.path.join(folder, "include"), source,
                        os.path.join(folder, "lib", "libscpi.a"), "-o", binary], check=True)

    def seconds_per_command(name):
        result = subprocess.run([binary, name], check=True, capture_output=True, text=True)
        return json.loads(result.stdout)[name] * 1e-9
    return seconds_per_command


def scpi(build, table, wisdom):
    """Commands through the command processor in memory (processor time per
    command): forwarded ones beside the 1 microsecond that 1 M commands/s
    allow, and locally answered ones with the whole command table beside
    scpi-parser answering the same message right after (TAVIK_SCPI_PARSER_DIR;
    without it "anchor not available" and beside the processor with only the
    local commands registered)."""
    binary = os.path.join(build, "remote", "commands", "bench", "commandtable_bench")
    anchor = scpi_parser_anchor(build)

    def per_command(rows, name):
        return 1.0 / rows["SimpleCommands/" + name]["items_per_second"]

    def rate(s):
        return "%.2f M/s" % (1e-6 / s)

    rows = bench_rows(binary, "^SimpleCommands/WholeTable_forwarded_")
    for kind in ("setting", "query"):
        table.add("SCPI forwarded %s / 1 M commands/s" % kind, per_command(rows, "WholeTable_forwarded_" + kind),
                  1e-6, "<= 1.0", unit=rate)
    if anchor is None:
        print("scpi: anchor not available (set TAVIK_SCPI_PARSER_DIR to a built scpi-parser)",
              file=sys.stderr, flush=True)
        rows = bench_rows(binary, "^SimpleCommands/(WholeTable_ESE|LocalOnly_ESE|WholeTable_status)")
        for kind, name in (("*ESE 1", "set"), ("*ESE?", "query")):
            table.add("SCPI %s whole table / local commands only" % kind,
                      per_command(rows, "WholeTable_ESE_" + name), per_command(rows, "LocalOnly_ESE_" + name), "-",
                      unit=rate)
        table.add("SCPI status message, 4 commands / 1 M/s", per_command(rows, "WholeTable_status_message"), 1e-6,
                  "-", unit=rate)
        return
    # Each message through both right after each other: the load of a shared
    # machine drifts less between the two.
    for label, ours, theirs in (("*ESE 1", "WholeTable_ESE_set", "ESE_set"),
                                ("*ESE?", "WholeTable_ESE_query", "ESE_query"),
                                ("status message", "WholeTable_status_message", "status_message")):
        rows = bench_rows(binary, "^SimpleCommands/%s$" % ours)
        table.add("SCPI %s whole table / scpi-parser" % label, per_command(rows, ours), anchor(theirs), "<= 1.2",
                  unit=rate)


def timed_run(argv, env):
    """Wall time and peak resident memory (KiB) of one program run."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return time.perf_counter() - t0, usage.ru_maxrss, proc.returncode


def startup(build, table, wisdom):
    program = os.path.join(build, "stage", "bin", "mzr400adbg")
    anchor = os.path.join(build, "app", "shell", "program", "bench", "first_paint_anchor")
    with tempfile.TemporaryDirectory() as work:
        drives = os.path.join(work, "drives")
        subprocess.run([os.path.join(ROOT, "tools", "seed-drives.sh"), drives], check=True,
                       stdout=subprocess.DEVNULL)
        times_file = os.path.join(work, "times.json")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVIK_PCI_BACKEND="simulated", TAVIK_DRIVES=drives,
                   TAVIK_COM_PORTS="", TAVIK_OBJECT_PREFIX="perf_ratios_%d_" % os.getpid(),
                   TAVIK_FIRST_SCREEN_STARTUP="1", TAVIK_FIRST_SCREEN_TIMES=times_file,
                   TAVIK_FFTW_WISDOM_DIR=wisdom)
        launched = time.time()
        ours, ours_rss, code = timed_run([program], env)
        if code not in (0, -signal.SIGTERM, 128 + signal.SIGTERM):
            raise RuntimeError("mzr400adbg ended with %d" % code)
        with open(times_file) as f:
            times = json.load(f)
        base, base_rss, code = timed_run([anchor], dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if code != 0:
            raise RuntimeError("first_paint_anchor ended with %d" % code)
    table.add("start-up to first screen / bare first paint", ours, base, "<= 2")
    # Its parts: the program's own start (libraries, Qt, interpreter and
    # NumPy, windows, modules) to the scripts' StartUp(); StartUp() (the
    # driver's load, the views built); the first cycle (a run, its frame
    # drawn), each beside the whole bare first paint.
    table.add("  to StartUp(): shell, Python, forms / bare", times["startup"] - launched, base, "-")
    table.add("  StartUp(): driver load, views / bare", times["built"] - times["startup"], base, "-")
    table.add("  to first cycle: run, draw / bare", times["first_cycle"] - times["built"], base, "-")
    table.add("start-up peak memory / bare first paint", ours_rss, base_rss, "-",
              unit=lambda kib: "%.0f MiB" % (kib / 1024))


CASES = [fourier, radix2, fir, spectra, spectrogram, demodulation, wlan_packet, scpi, startup]


def main():
    if "--welch" in sys.argv:
        print(welch_seconds())
        return 0
    if "--wlan-packet" in sys.argv:
        print(json.dumps(wlan_packet_seconds(sys.argv[-1])))
        return 0
    if "--oaconvolve" in sys.argv:
        print(json.dumps(oaconvolve_seconds()))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="", help="run only the cases whose name contains this")
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    table = Table()
    with tempfile.TemporaryDirectory() as wisdom:
        for r in range(args.rounds):
            for case in CASES:
                if args.only in case.__name__:
                    began = time.perf_counter()
                    case(args.build, table, wisdom)
                    print("round %d %-14s %.1f s" % (r + 1, case.__name__, time.perf_counter() - began),
                          file=sys.stderr, flush=True)
    table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
