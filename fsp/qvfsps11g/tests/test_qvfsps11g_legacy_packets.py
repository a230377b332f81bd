"""Legacy (802.11a/g) packets from the standard's definition
(testdata/gen/wlan_ofdm.py legacy_record) through the 20 MHz OFDM receiver
of qvfsps11g: built at 20 MHz and given at 20 MHz, or given at 40 MHz as an
ideal converter reconstructs them or as the generator's half-band filter
interpolates them, or built on the 40 MHz grid. Clean packets read exactly,
BPSK to 64QAM at several carrier offsets, in EVM and in the frequency error
of every data symbol, with the long-training sync off and on; an offset of
the receive path is removed; with noise the EVM is what the noise implies,
the noise of a 40 MHz record folding whole onto the 20 MHz grid as that of
its channel does."""

import ctypes

import numpy as np
import pytest

import qvfsps11g_testkit as kit
import wlan_ofdm as w

# Rate (Mbit/s): its data signal type (6, 9, 12, 18, 24, 36, 48, 54 Mbit/s
# are the types 16 .. 23).
RATES = {6: 16, 12: 18, 24: 20, 54: 23}
N_SYMBOLS = 10
OFFSETS = [0.0, 60e3, -130e3]
# (sampling rate, model of legacy_record)
INPUTS = [(20e6, "band"), (40e6, "band"), (40e6, "half-band"), (40e6, "grid")]


@pytest.fixture
def lib(tmp_path, monkeypatch):
    kit.use_drives(tmp_path, monkeypatch)
    return kit.load(tmp_path)


def run(lib, x, fs, sync):
    assert lib.s11SetOFDMLTSSync(sync) == 0
    assert kit.analyze(lib, x, fs) == 1, kit.take_message(lib)


def data_values(lib, getter, data_type):
    """Per data segment of the type the getter's value, and the statistics'
    average."""
    mask = np.zeros(27, np.int32)
    mask[data_type] = 1
    assert lib.s11SetMeasurementSignalType(mask.ctypes.data) == 1
    t, v, m = np.zeros(4096), np.zeros(4096), np.zeros(4096, np.int32)
    n = getattr(lib, getter)(t.ctypes.data, v.ctypes.data, m.ctypes.data, 32)
    assert n > 0, kit.take_message(lib)
    average = ctypes.c_double()
    assert lib.s11GetAverage(ctypes.byref(average)) == 0
    return v[:n], average.value


def assert_exact(lib, rate, offset_hz):
    evm, _ = data_values(lib, "s11GetEVM", RATES[rate])
    assert len(evm) == N_SYMBOLS
    assert np.all(evm < 0.01)  # percent
    frequency, _ = data_values(lib, "s11GetFrequencyError", RATES[rate])
    np.testing.assert_allclose(frequency, offset_hz, atol=1.0)


@pytest.mark.parametrize("sync", [0, 1])
@pytest.mark.parametrize("fs,model", INPUTS)
@pytest.mark.parametrize("offset_hz", OFFSETS)
@pytest.mark.parametrize("rate", list(RATES))
def test_clean_packet_reads_exactly(lib, rate, offset_hz, fs, model, sync):
    x, _ = w.legacy_record(rate, N_SYMBOLS, offset_hz, fs, 0.0, np.random.default_rng(rate), model=model)
    run(lib, x, fs, sync)
    assert_exact(lib, rate, offset_hz)


@pytest.mark.parametrize("fs", [20e6, 40e6])
def test_offset_of_the_receive_path_is_removed(lib, fs):
    """A constant added to the whole record (an offset of the receive path)
    is what the record holds outside the packet; removed, the packet reads
    exactly also where the carrier offset turns that constant into a tone
    between the subcarriers."""
    x, _ = w.legacy_record(24, N_SYMBOLS, -130e3, fs, 0.0, np.random.default_rng(3))
    run(lib, x + (0.02 - 0.01j), fs, 0)
    assert_exact(lib, 24, -130e3)


@pytest.mark.parametrize("fs,wideband", [(20e6, False), (40e6, False), (40e6, True)])
@pytest.mark.parametrize("rate", list(RATES))
def test_evm_at_a_known_noise_level(lib, rate, fs, wideband):
    """Noise of sigma per 20 MHz sample, white over the 20 MHz channel, puts
    sigma^2 / 64 into every bin of the 1/N-scaled 64-point FFT, whose unit
    tones come out at 1/64: an error of e^2 = 64 sigma^2 per tone
    (unit-power tones and pilots). Noise of sigma per 40 MHz sample, white
    over the whole 40 MHz record, leaves sigma per sample on the 20 MHz grid
    and so the same. The symbol's phase, taken from its 4 pilots, adds
    e^2 / 8; its reference amplitude adds e^2 / 8 when it comes from the 4
    pilots (16QAM, 64QAM) and e^2 / 104 when from all 52 tones. With the LTS
    sync setting every symbol keeps the packet's frequency and timing."""
    sigma = 0.01 / 8  # 1 % per tone, far from any wrong decision
    n = 40
    x, _ = w.legacy_record(rate, n, 45e3, fs, sigma, np.random.default_rng(100 + rate), wideband=wideband)
    run(lib, x, fs, 1)
    evm, rms = data_values(lib, "s11GetEVM", RATES[rate])
    assert len(evm) == n
    amplitude = 1 / 8 if RATES[rate] >= 20 else 1 / 104
    expected = 100 * 8 * sigma * np.sqrt(1 + 1 / 8 + amplitude)
    # 40 symbols of 48 data tones: the tones' part moves the RMS by about
    # 1 %, the symbols' phase and amplitude parts (one draw each per
    # symbol) by about 2 %: 10 % lies beyond 3 standard deviations.
    assert rms == pytest.approx(expected, rel=0.1)
