"""Legacy (802.11a/g) packets through qvfsps11n. Their long training,
SIGNAL and data symbols are read on the 20 MHz sub-grid of the 40 MHz
working record (every second sample, 64-point FFT), where a 20 MHz packet is
exactly periodic per symbol whether it was built at 20 MHz and interpolated
to 40 MHz, given at 20 MHz, or built on the 40 MHz grid
(testdata/gen/wlan_ofdm.py legacy_record): clean packets read
exactly, BPSK to 64QAM at several carrier offsets, in EVM and in the
frequency error of every symbol; with noise the EVM is what the noise
implies."""

import ctypes
import os
import sys

import numpy as np
import pytest

from qvfsps11n_testkit import load, run_analysis, take_message, use_drives

sys.path.insert(0, os.path.join(os.environ["TAVIK_TESTDATA_DIR"], "gen"))
import wlan_ofdm as w  # noqa: E402

FS = 40e6
LEAD = 3000
# Rate (Mbit/s): data signal type (6, 9, 12, 18, 24, 36, 48, 54 Mbit/s are
# the types 16 .. 23).
RATES = {6: 16, 12: 18, 24: 20, 54: 23}
N_SYMBOLS = 10
# How a packet reaches the library (sampling rate, model of legacy_record):
# built on the 40 MHz grid; built at 20 MHz and interpolated to 40 MHz by a
# half-band filter; built at 20 MHz and given at 20 MHz.
MODELS = {"grid40": (FS, "grid"), "grid20_at_40": (FS, "half-band"), "grid20_at_20": (FS / 2, "band")}


@pytest.fixture
def lib(tmp_path, monkeypatch):
    use_drives(tmp_path, monkeypatch)
    return load(tmp_path)


def packet(rate, offset_hz, seed, model):
    """A clean packet of the model between 1500 20 MHz periods of silence,
    turned by the offset; the record and its sampling rate."""
    fs, kind = MODELS[model]
    x, _ = w.legacy_record(rate, N_SYMBOLS, offset_hz, fs, 0.0, np.random.default_rng(seed), model=kind)
    return x, fs


def data_values(lib, getter, data_type):
    """Per data segment the getter's value, and the statistics' average."""
    mask = np.zeros(27, np.int32)
    mask[data_type] = 1
    assert lib.s11SetMeasurementSignalType(mask.ctypes.data) == 1
    t, v, m = np.zeros(4096), np.zeros(4096), np.zeros(4096, np.int32)
    n = getattr(lib, getter)(t.ctypes.data, v.ctypes.data, m.ctypes.data, 32)
    assert n > 0, take_message(lib)
    average = ctypes.c_double()
    assert lib.s11GetAverage(ctypes.byref(average)) == 0
    return v[:n], average.value


@pytest.mark.parametrize("rate", list(RATES))
@pytest.mark.parametrize("offset_hz", [0.0, 60e3, -130e3])
@pytest.mark.parametrize("model", list(MODELS))
def test_clean_packet_reads_exactly(lib, rate, offset_hz, model):
    assert_reads_exactly(lib, rate, offset_hz, model)


@pytest.mark.parametrize("position", [0, 5, 16])
@pytest.mark.parametrize("sync", [0, 1])
@pytest.mark.parametrize("model", ["grid40", "grid20_at_40"])
def test_clean_packet_reads_exactly_at_every_fft_position(lib, position, sync, model):
    """The window may start anywhere from the end of the guard (position 0)
    to half way into it (16); an odd position is read one working sample
    further into the guard, on the sub-grid. With the LTS sync setting every
    symbol is read at the packet's timing and frequency instead of its own."""
    assert lib.s11SetOFDMFFTPosition(position) == 0
    assert lib.s11SetOFDMLTSSync(sync) == 0
    assert_reads_exactly(lib, 54, 60e3, model)


def assert_reads_exactly(lib, rate, offset_hz, model):
    """Every data symbol of a clean packet reads EVM below 0.01 % and the
    carrier offset within 1 Hz."""
    x, fs = packet(rate, offset_hz, rate, model)
    run_analysis(lib, x, fs)
    data_type = RATES[rate]
    evm, _ = data_values(lib, "s11GetEVM", data_type)
    assert len(evm) == N_SYMBOLS
    assert np.all(evm < 0.01)  # percent
    frequency, _ = data_values(lib, "s11GetFrequencyError", data_type)
    np.testing.assert_allclose(frequency, offset_hz, atol=1.0)


def noisy_record(rate, noise, seed):
    """A packet at 45 kHz offset with noise of 0.2 % per tone (far below any
    wrong decision, far above the reading of a clean packet), given at 40 MHz,
    and the noise's error power e^2 per unit tone.

    "wideband": the packet built on the 40 MHz grid (unit tones at 1/128 of
    the 1/N-scaled transform), then noise of sigma per 40 MHz sample, white
    over the 40 MHz band. The every-second samples of the 20 MHz sub-grid
    keep all of it: sigma^2 / 64 in every bin of the 64-point transform,
    e^2 = 256 sigma^2 (twice what a 128-point transform of the same record
    holds: the noise outside the channel folds onto the tones).

    "channel": the packet built at 20 MHz (unit tones at 1/64) with noise of
    sigma per 20 MHz sample, white over the 20 MHz channel, then interpolated
    to 40 MHz by the generator's half-band filter, which keeps the 20 MHz
    samples: e^2 = 64 sigma^2."""
    rng = np.random.default_rng(seed)
    if noise == "wideband":
        sigma = 0.002 / 16
        x, _ = w.legacy_record(rate, N_SYMBOLS, 45e3, FS, sigma, rng, model="grid", wideband=True)
        return x, 256 * sigma ** 2
    sigma = 0.002 / 8
    x, _ = w.legacy_record(rate, N_SYMBOLS, 45e3, FS, sigma, rng, model="half-band")
    return x, 64 * sigma ** 2


@pytest.mark.parametrize("rate", list(RATES))
@pytest.mark.parametrize("noise", ["wideband", "channel"])
def test_evm_at_a_known_noise_level(lib, rate, noise):
    """The EVM is what the noise implies: e^2 per tone (noisy_record), plus
    e^2 / 8 from the symbol's phase, taken from its 4 pilots, and from its
    reference amplitude e^2 / 8 when that comes from the 4 pilots (16QAM,
    64QAM) or e^2 / 104 when from all 52 tones. With the LTS sync setting
    every symbol keeps the packet's frequency and timing."""
    x, e2 = noisy_record(rate, noise, 100 + rate)
    assert lib.s11SetOFDMLTSSync(1) == 0
    run_analysis(lib, x)
    data_type = RATES[rate]
    evm, rms = data_values(lib, "s11GetEVM", data_type)
    assert len(evm) == N_SYMBOLS
    amplitude = 1 / 8 if data_type >= 20 else 1 / 104
    expected = 100 * np.sqrt(e2 * (1 + 1 / 8 + amplitude))
    # 10 symbols of 48 data tones: the RMS of 480 complex errors stays
    # within 10 % of its expectation far beyond 3 standard deviations.
    assert rms == pytest.approx(expected, rel=0.1)
    frequency, _ = data_values(lib, "s11GetFrequencyError", data_type)
    # The long training's estimate: the phase step between its two 3.2 us
    # periods, each phase from 52 tones (variance e^2 / 104 each), so a
    # standard deviation of sqrt(e^2 / 52) / (2 pi 3.2 us); 5 of them.
    spread = np.sqrt(e2 / 52) / (2 * np.pi * 3.2e-6)
    np.testing.assert_allclose(frequency, 45e3, atol=5 * spread)


@pytest.mark.parametrize("offset_hz", [0.0, 60e3, -130e3])
def test_points_of_a_packet_built_at_20_mhz_are_the_sent_tones(lib, offset_hz):
    """A noiseless 16QAM packet built at 20 MHz and interpolated to 40 MHz:
    the measured points of every data symbol are its sent tones, turned and
    scaled by one common factor (the pilots' phase and amplitude)."""
    rng = np.random.default_rng(9)
    tones, _ = w.legacy_data_symbols(6, 4, rng)
    x = np.concatenate([np.zeros(LEAD), w.to_40mhz(w.legacy_frame20(24, 100, tones)), np.zeros(LEAD)])
    run_analysis(lib, x * np.exp(2j * np.pi * offset_hz / FS * np.arange(len(x))))
    count = lib.s11GetMeasurementSegmentCount()
    first = [lib.s11GetSignalType(k) for k in range(count)].index(20)
    carriers = [k for k in range(-26, 27) if abs(k) >= 2]  # the selected carriers
    for n in range(6):
        assert lib.s11SetMeasurementSegmentNumber(first + n) == 0
        t, i, q = np.zeros(256), np.zeros(256), np.zeros(256)
        m = lib.s11GetConstellation(t.ctypes.data, i.ctypes.data, q.ctypes.data, 64)
        assert m == len(carriers)
        sent = np.array([tones[n].get(k, 0) for k in carriers])
        points = i[:m] + 1j * q[:m]
        gain = np.vdot(sent, points) / np.vdot(sent, sent)
        np.testing.assert_allclose(points, gain * sent, atol=1e-6 * abs(gain))
