"""Whole TD-SCDMA runs over generated subframes with chosen channels,
impairments and pilots: the channel tables, EVM, frequency error and I/Q
gain imbalance against the generator's truth, and the statuses of slots
that cannot be measured."""

import numpy
import pytest

import tdscdma_subframe as ts

DWPTS_NOT_FOUND, AUTODETECTION_REQUIRES_DWPTS, SLOT_NOT_ACTIVE, DWPTS_REQUIRED = 5, 27, 30, 41
TRIGGER, DWPTS_REFERENCE, MIDAMBLE_PHASE = 4, 3, 1


def record(chip_snr_db=30.0, **kwargs):
    """A subframe record at 3.84 MHz whose chips (after the matched filter)
    have the given signal-to-noise ratio: the generator's ratio is per
    sample of the three a chip."""
    kwargs.setdefault("subframes", 3)
    return ts.Subframe(snr_db=chip_snr_db - 10 * numpy.log10(ts.SPC), **kwargs)


RATE = 6.4e6  # an input rate the analysis resamples from


def run(tdscdma, sub, x=None, **kwargs):
    """The analysis of the subframe record (or of x, the record at 3.84 MHz
    changed by the test) at RATE."""
    x = ts.at_384(sub, tdscdma) if x is None else x
    return tdscdma.run(RATE, ts.at_rate(x, RATE), sub.midamble_code, **kwargs)


def relative_db(channels):
    total = 10 * numpy.log10(sum(10 ** (p / 10) for _, _, p in channels))
    return {(sf, code): p - total for sf, code, p in channels}


MIXES = [
    ((4, 1, 0.0), (8, 5, -6.0), (16, 0, -10.0)),
    ((2, 0, 0.0), (16, 9, -9.0)),
    ((16, 3, -3.0), (16, 7, 0.0), (16, 12, -6.0), (16, 14, -1.0)),
]


@pytest.mark.parametrize("channels", MIXES)
@pytest.mark.parametrize("chip_snr_db", [25.0, 32.0])
def test_channels_powers_and_evm_of_every_active_slot(tdscdma, channels, chip_snr_db):
    sub = record(chip_snr_db, channels=channels, freq_hz=150.0, phase=0.4, delay_samples=0.7, seed=3)
    r = run(tdscdma, sub)
    assert r.status == 0
    expected = relative_db(channels)
    evm = 100 / numpy.sqrt(10 ** (chip_snr_db / 10))
    for slot in sub.active_slots:
        assert r.texts()[slot] == ""
        active = {(sf, code * sf // 16): p for sf, code, on, p in r.channels(slot) if on}
        assert active.keys() == expected.keys()
        for key, level in expected.items():
            assert active[key] == pytest.approx(level, abs=0.1)
        assert r.active_channel_count[slot] == len(channels)
        assert r.evm_rms[slot] == pytest.approx(evm, rel=0.1)


@pytest.mark.parametrize("freq_hz", [300.0, -300.0])
def test_frequency_offset_measured_within_2_hz(tdscdma, freq_hz):
    sub = record(30.0, freq_hz=freq_hz, phase=1.1, seed=5)
    r = run(tdscdma, sub)
    assert r.status == 0
    for slot in sub.active_slots:
        assert r.freq_error_hz[slot] == pytest.approx(freq_hz, abs=2.0)


@pytest.mark.parametrize("imbalance_db", [0.5, -0.5])
def test_iq_gain_imbalance_measured_within_0_1_db(tdscdma, imbalance_db):
    sub = record(35.0, seed=6)
    x = ts.at_384(sub, tdscdma)
    g = 10 ** (imbalance_db / 40)  # the Q gain over the I gain: half up, half down
    r = run(tdscdma, sub, x.real / g + 1j * x.imag * g)
    assert r.status == 0
    for slot in sub.active_slots:
        assert r.iq_gain_imbalance_db[slot] == pytest.approx(imbalance_db, abs=0.1)


def test_clean_generated_slot_equals_its_reference(tdscdma):
    channels = ((4, 2, 0.0), (8, 1, -3.0), (16, 13, -6.0))
    rng = numpy.random.default_rng(8)
    data, symbols = ts.spread_channels(channels, tdscdma, rng)
    code = 37
    sub = ts.Subframe(midamble_code=code)
    periodic = tdscdma.periodic_midamble(code)
    midamble = sum(periodic[sub.shift_offset(i):sub.shift_offset(i) + 144] for i in sub.shifts)
    slot = numpy.concatenate([data[:352], midamble, data[352:]])
    slot[:352] *= numpy.tile(tdscdma.scrambling(code), 22)
    slot[496:] *= numpy.tile(tdscdma.scrambling(code), 22)
    status, ref = tdscdma.reference([(sf, k) for sf, k, _ in channels], symbols, midamble, code)
    assert status == 0
    assert numpy.max(numpy.abs(ref - slot)) < 1e-5 * numpy.max(numpy.abs(slot))


def test_inactive_slot_gives_30(tdscdma):
    sub = record(30.0, active_slots=(0, 1, 2, 4))
    # Noise peaks of the empty slots stay more than 15 dB under the bursts.
    r = run(tdscdma, sub, active_threshold_db=-15.0)
    assert r.status == 0
    texts = r.texts()
    for slot in (3, 5, 6):
        assert texts[slot] == tdscdma.status_text(SLOT_NOT_ACTIVE)
    assert texts[2] == ""


def test_auto_detection_without_a_sync_dl_gives_27(tdscdma):
    sub = record(30.0, sync_dl_code=None)
    r = run(tdscdma, sub, auto_detect=1)
    assert r.status == 0
    texts = r.texts()
    assert texts[7] == tdscdma.status_text(DWPTS_NOT_FOUND)
    for slot in sub.active_slots:
        assert texts[slot] == tdscdma.status_text(AUTODETECTION_REQUIRES_DWPTS)


def test_dwpts_time_reference_without_the_sync_dl_code_gives_5(tdscdma):
    sub = record(30.0, sync_dl_code=5)
    r = run(tdscdma, sub, time_reference=DWPTS_REFERENCE,
                    sync_dl=6)
    assert r.status == DWPTS_NOT_FOUND
    assert r.texts()[0] == tdscdma.status_text(DWPTS_NOT_FOUND)


def test_pilot_phase_reference_after_a_trigger_without_the_sync_dl_gives_41(tdscdma):
    sub = record(30.0, sync_dl_code=5, subframes=6)
    r = run(tdscdma, sub, phase_reference=DWPTS_REFERENCE,
                    sync_dl=6)
    assert r.status == DWPTS_REQUIRED
    assert r.texts()[3] == tdscdma.status_text(DWPTS_REQUIRED)


# The UpPTS search and SYNC-UL decoding are not built yet: these runs show
# what the flow must report once they are (an unexpected pass fails).
UPLINK_PILOT_PENDING = pytest.mark.xfail(strict=True, reason="the SYNC-UL search is not built yet")
SYNC_UL_NOT_FOUND = 33
UPPTS = 9


@UPLINK_PILOT_PENDING
@pytest.mark.parametrize("delay_chips", [-12, 0, 7])
def test_sync_ul_timing_error_is_its_delay(tdscdma, delay_chips):
    sub = record(30.0, sync_ul_code=1, sync_ul_delay_chips=delay_chips)
    r = run(tdscdma, sub, sync_ul=1)
    assert r.status == 0
    assert r.texts()[UPPTS] == ""
    assert r.subframe_summary[2] == 1
    assert r.timing_error_chips[UPPTS] == pytest.approx(delay_chips, abs=1 / 3)


@UPLINK_PILOT_PENDING
def test_uppts_without_the_sync_ul_code_gives_33(tdscdma):
    sub = record(30.0, upptS_active=True)
    r = run(tdscdma, sub, sync_ul=1)
    assert r.status == 0
    assert r.texts()[UPPTS] == tdscdma.status_text(SYNC_UL_NOT_FOUND)
    assert r.subframe_summary[2] == -1000
