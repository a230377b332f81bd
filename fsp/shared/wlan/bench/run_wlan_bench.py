#!/usr/bin/python3
"""Runs the WLAN Google Benchmark and the SciPy script on the same samples
and prints the times and the ratios (also the OFDM preamble search per
packet beside the FFTW3 floor of its transforms): the conditioning of 1 ms of a
4-channel 40 MHz record beside oaconvolve + resample_poly, the burst search
of the same record beside NumPy, and ConvDecoder
per SIGNAL field beside IT++'s decode_tail; the analysis of one packet
(250 data symbols on two receive antennas) in 1 ms of record beside the
FFTW3 floor of its transforms; the 802.11b receiver over 1 ms of an 11
Mbit/s CCK record at 44 MHz beside NumPy's Barker and CCK code-word
correlations of the same samples (the record written here by the generator
of testdata/gen/wlan_dsss.py).

Usage: fsp/shared/wlan/bench/run_wlan_bench.py <build folder>"""

import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")



def cck_record(path):
    """1 ms at 44 MHz: one 11 Mbit/s CCK packet (long preamble) after 256
    guard samples, a little noise; the payload start and its symbols."""
    sys.path.insert(0, os.path.join(here, "..", "..", "..", "testdata", "gen"))
    import numpy as np
    import wlan_dsss
    rng = np.random.default_rng(1)
    octets, spc, delay = 1070, 4, 300.0
    p = wlan_dsss.packet(11, list(rng.integers(0, 2, 8 * octets)))
    n = 44000 + 2 * 256
    x = wlan_dsss.channel(wlan_dsss.shape(p["chips"], spc, delay, n), spc, 5e3, 0.4, 0.02, rng)
    np.concatenate([x.real, x.imag]).tofile(path)
    return int(delay + p["payload"] * spc), octets


record_file = tempfile.NamedTemporaryFile(suffix=".f64", delete=False).name
cck_start, cck_symbols = cck_record(record_file)
record = os.path.join(tempfile.mkdtemp(), "ofdm_packet.bin")
subprocess.run(["/usr/bin/python3", os.path.join(here, "make_ofdm_packet_record.py"), record], check=True)
bench = subprocess.run(
    [os.path.join(build, "fsp", "shared", "wlan", "bench", "fsp_wlan_bench"), "--benchmark_format=json",
     "--benchmark_min_time=2"],
    check=True, capture_output=True, text=True,
    env=dict(os.environ, TAVIK_WLAN_CCK_RECORD=record_file, WLAN_BENCH_PACKET_RECORD=record))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
times = {run["name"]: run["real_time"] * scale[run["time_unit"]] for run in json.loads(bench.stdout)["benchmarks"]}
ours = times["BM_WlanConditioning"]
decoder = times["BM_ConvDecoderSignalField"]
itpp = times["BM_ItppDecodeTailSignalField"]

def script_time(name, *args):
    """The best time of one pass that a Python script beside this one prints."""
    run = subprocess.run(["/usr/bin/python3", os.path.join(here, name), *map(str, args)], check=True,
                         capture_output=True, text=True)
    return float(run.stdout.strip())


theirs = script_time("wlan_scipy.py")
print(f"WLAN conditioning, 4 x 40000 samples + 4 x 16-fold of 16384: {ours * 1e3:.2f} ms")
print(f"scipy oaconvolve + resample_poly, same samples:               {theirs * 1e3:.2f} ms")
print(f"ratio (ours / SciPy): {ours / theirs:.2f}")
burst = times["BM_WlanBurstSearch"]
numpy_burst = script_time("wlan_burst_numpy.py")
print(f"burst masks, block finder and alignment, 4 x 40000 samples: {burst * 1e3:.2f} ms")
print(f"numpy envelope, threshold runs and correlate, same samples:  {numpy_burst * 1e3:.2f} ms")
print(f"ratio (ours / NumPy): {burst / numpy_burst:.2f}")
print(f"ConvDecoder per SIGNAL field: {decoder * 1e6:.2f} us")
print(f"IT++ decode_tail per field:   {itpp * 1e6:.2f} us")
print(f"ratio (ours / IT++): {decoder / itpp:.2f}")
ofdm = times["BM_OfdmPreambleSearchPacket"]
floor = times["BM_FftwFloorPacket"]
print(f"OFDM preamble search and synchronisation per packet: {ofdm * 1e6:.1f} us")
print(f"FFTW3 floor, the same 191 x 128 + 20 x 32 transforms: {floor * 1e6:.1f} us")
print(f"ratio (ours / FFTW floor): {ofdm / floor:.2f}")
packet = times["BM_OfdmPacketAnalysis"]
packet_floor = times["BM_FftwFloorOfdmPacket"]
print(f"OFDM packet in 1 ms of a 2-antenna record (250 data symbols): {packet * 1e3:.1f} ms")
print(f"FFTW3 floor, the same number of 128/256-point transforms:      {packet_floor * 1e3:.1f} ms")
print(f"ratio (ours / FFTW floor): {packet / packet_floor:.2f}")
cck = times["BM_DsssCckAnalysis"]
numpy_cck = script_time("wlan_cck_numpy.py", record_file, cck_start, cck_symbols)
os.unlink(record_file)
print(f"802.11b receiver, 1 ms of 11 Mbit/s CCK at 44 MHz: {cck * 1e3:.2f} ms")
print(f"numpy Barker correlate + 64 code words per symbol:  {numpy_cck * 1e3:.2f} ms")
print(f"ratio (ours / NumPy): {cck / numpy_cck:.2f}")
