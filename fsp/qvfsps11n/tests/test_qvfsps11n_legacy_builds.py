"""The same legacy (802.11a/g) packets through both builds: qvfsps11n reads
a 20 MHz packet's symbols on the 20 MHz grid, as qvfsps11g does, so a clean
packet reads exactly in both, with the same EVM and frequency error, and
with noise both read the EVM the noise implies and the carrier offset
within the spread of the long training's estimate. The packets come from
testdata/gen/wlan_ofdm.py legacy_record: built at 20 MHz and given at
20 MHz, or at 40 MHz as an ideal converter reconstructs them or as the
generator's half-band filter interpolates them, or built on the 40 MHz
grid; their noise white over the 20 MHz channel or over the whole 40 MHz
record."""

import ctypes
import os
import sys

import numpy as np
import pytest

import qvfsps11g_signatures
import qvfsps11n_signatures
from tavik_testlib import load_fresh_copy, staged_library_path

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
import wlan_ofdm as w  # noqa: E402

# Rate (Mbit/s): data signal type.
RATES = {6: 16, 12: 18, 24: 20, 54: 23}
OFFSETS = [0.0, 60e3, -130e3]
N_SYMBOLS = 8
# (sampling rate, model of legacy_record)
INPUTS = [(20e6, "band"), (40e6, "band"), (40e6, "half-band"), (40e6, "grid")]
SIGNATURES = {"qvfsps11g": qvfsps11g_signatures, "qvfsps11n": qvfsps11n_signatures}


@pytest.fixture
def libs(tmp_path, monkeypatch):
    drives = tmp_path / "drives"
    (drives / "C" / "temp").mkdir(parents=True)
    monkeypatch.setenv("TAVIK_DRIVES", str(drives))
    loaded = {}
    for name, signatures in SIGNATURES.items():
        (tmp_path / name).mkdir()
        loaded[name] = load_fresh_copy(staged_library_path(name + ".so"), tmp_path / name, signatures.SIGNATURES)
    return loaded


def analyse(lib, x, fs, data_type, sync=1, symbols=N_SYMBOLS):
    """Per data symbol the EVM (percent) and the frequency error (Hz), the
    EVM statistics' average."""
    i, q = np.ascontiguousarray(x.real).copy(), np.ascontiguousarray(x.imag).copy()
    assert lib.fspSetSamplingInterval(1 / fs) == 0
    assert lib.s11SetOFDMLTSSync(sync) == 0
    assert lib.s11Analyze(i.ctypes.data, q.ctypes.data, len(x), 0) == 1
    mask = np.zeros(27, np.int32)
    mask[data_type] = 1
    assert lib.s11SetMeasurementSignalType(mask.ctypes.data) == 1
    out = {}
    for getter in ("s11GetFrequencyError", "s11GetEVM"):
        t, v, m = np.zeros(4096), np.zeros(4096), np.zeros(4096, np.int32)
        n = getattr(lib, getter)(t.ctypes.data, v.ctypes.data, m.ctypes.data, 32)
        assert n == symbols
        out[getter] = v[:n]
    # The statistics of the last getter's values.
    average = ctypes.c_double()
    assert lib.s11GetAverage(ctypes.byref(average)) == 0
    return out["s11GetEVM"], out["s11GetFrequencyError"], average.value


@pytest.mark.parametrize("sync", [0, 1])
@pytest.mark.parametrize("fs,model", INPUTS)
@pytest.mark.parametrize("offset_hz", OFFSETS)
@pytest.mark.parametrize("rate", list(RATES))
def test_both_builds_read_a_clean_packet_alike(libs, rate, offset_hz, fs, model, sync):
    """Every data symbol reads EVM below 0.01 % and the carrier offset within
    1 Hz in both builds, with the long-training sync off (each symbol's own
    estimates) and on (the packet's)."""
    x, _ = w.legacy_record(rate, N_SYMBOLS, offset_hz, fs, 0.0, np.random.default_rng(rate), model=model)
    read = {name: analyse(lib, x, fs, RATES[rate], sync) for name, lib in libs.items()}
    for name, (evm, frequency, _) in read.items():
        assert np.all(evm < 0.01), name  # percent
        np.testing.assert_allclose(frequency, offset_hz, atol=1.0, err_msg=name)
    np.testing.assert_allclose(read["qvfsps11n"][0], read["qvfsps11g"][0], atol=0.005)
    np.testing.assert_allclose(read["qvfsps11n"][1], read["qvfsps11g"][1], atol=1.0)


@pytest.mark.parametrize("wideband", [False, True])
@pytest.mark.parametrize("offset_hz", OFFSETS)
@pytest.mark.parametrize("rate", list(RATES))
def test_both_builds_read_the_noise(libs, rate, offset_hz, wideband):
    """Noise of sigma per 20 MHz sample, white over the 20 MHz channel, puts
    sigma^2 / 64 into every bin of the 1/N-scaled 64-point FFT, whose unit
    tones come out at 1/64: an error of e^2 = 64 sigma^2 per tone; noise of
    sigma per 40 MHz sample, white over the 40 MHz record, leaves sigma per
    sample on the 20 MHz grid, and the same. The symbol's phase from its 4
    pilots adds e^2 / 8, its reference amplitude e^2 / 104 from all 52 tones
    (BPSK, QPSK) or e^2 / 8 from the 4 pilots (16QAM, 64QAM). With the LTS sync
    setting the frequency error of every symbol is the long training's
    estimate: the phase step between its two 3.2 us periods from 52 tones
    each."""
    sigma = 0.03 / 8  # 3 % per tone
    n = 30
    x, _ = w.legacy_record(rate, n, offset_hz, 40e6, sigma, np.random.default_rng(rate), wideband=wideband)
    data_type = RATES[rate]
    amplitude = 1 / 8 if data_type >= 20 else 1 / 104
    expected = 100 * 8 * sigma * np.sqrt(1 + 1 / 8 + amplitude)
    e2 = 64 * sigma ** 2
    spread = np.sqrt(e2 / 52) / (2 * np.pi * 3.2e-6)
    read = {name: analyse(lib, x, 40e6, data_type, symbols=n) for name, lib in libs.items()}
    for name, (evm, frequency, rms) in read.items():
        # 30 symbols of 48 data tones: the tones' part moves the RMS by about
        # 1.5 %, the symbols' phase and amplitude parts (one draw each per
        # symbol) by about 2.5 %: 12 % lies beyond 3 standard deviations.
        assert rms == pytest.approx(expected, rel=0.12), name
        np.testing.assert_allclose(frequency, offset_hz, atol=5 * spread, err_msg=name)
    # The same noise realisation read by both: their RMS EVMs agree far
    # closer than either to its expectation.
    assert read["qvfsps11n"][2] == pytest.approx(read["qvfsps11g"][2], rel=0.06)
