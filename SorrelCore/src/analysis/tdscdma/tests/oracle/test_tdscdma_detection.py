"""RF burst detection, spectral-line timing and the midamble search beside
generated subframes with known timing, code, shifts, frequency and phase."""

import numpy
import pytest

import tdscdma_subframe as ts

DWPTS_FOUND, CONSTANT_ENVELOPE, TOO_FEW_RUNS, PATTERN_NOT_MATCHED = 0, 34, 35, 38
BAD_SLOT_STATUS = {"insufficient": 1, "not_found": 18, "too_short": 19, "no_crossing": 20, "bad_k": 40}
MEASURED = 0


@pytest.fixture(scope="module")
def record(tdscdma):
    sub = ts.Subframe(delay_samples=1.2, freq_hz=2000.0, phase=0.7, midamble_code=4 * 5 + 2, sync_dl_code=5,
                      snr_db=30, subframes=3)
    return sub, ts.at_384(sub, tdscdma)


@pytest.mark.parametrize("rate", ts.RATES)
def test_dwpts_found_within_a_chip_at_every_rate(tdscdma, record, rate):
    sub, x = record
    y = ts.at_rate(x, rate)
    status, starts, lengths, sync = tdscdma.rf_detect(rate, y, mode=3, threshold_db=-10)
    assert status == DWPTS_FOUND and sync
    samples_per_chip = rate / ts.CHIP_RATE
    found_chip = starts[7] / samples_per_chip
    # The same DwPTS in whichever subframe first holds a whole TS0.
    offset = (found_chip - ts.DWPTS_CHIP + ts.SUBFRAME_CHIPS / 2) % ts.SUBFRAME_CHIPS - ts.SUBFRAME_CHIPS / 2
    assert abs(offset) <= 1.0
    assert lengths[7] == round(75e-6 * rate)
    assert starts[1] == starts[9] + round(125e-6 * rate)


def test_constant_envelope_gives_34(tdscdma):
    x = numpy.exp(2j * numpy.pi * 0.01 * numpy.arange(20000))
    status, starts, _, sync = tdscdma.rf_detect(3.84e6, x)
    assert status == CONSTANT_ENVELOPE and not sync and starts == [0] * 10


def uplink_record(tdscdma, slots):
    sub = ts.Subframe(active_slots=slots, upptS_active=True, subframes=2, snr_db=40)
    chips = ts.make_chips(sub, tdscdma)
    chips[ts.SYNC_DL_CHIP:ts.SYNC_DL_CHIP + 64] = 0  # the uplink record holds no DwPTS
    chips[ts.SUBFRAME_CHIPS + ts.SYNC_DL_CHIP:ts.SUBFRAME_CHIPS + ts.SYNC_DL_CHIP + 64] = 0
    return numpy.repeat(chips, 3) + 1e-4


@pytest.mark.parametrize("slots,pattern,expected", [
    ((1, 2, 3), 123, DWPTS_FOUND),
    ((1, 2), 123, PATTERN_NOT_MATCHED),
    ((1, 2, 3, 4), 123, PATTERN_NOT_MATCHED),
    ((1, 2, 3, 4), 1234, DWPTS_FOUND),
])
def test_uplink_pattern_accepted_only_when_the_slots_agree(tdscdma, slots, pattern, expected):
    x = uplink_record(tdscdma, slots)
    status, starts, _, sync = tdscdma.rf_detect(3.84e6, x, mode=5, threshold_db=-20, pattern=pattern)
    assert status == expected
    assert sync == (expected == DWPTS_FOUND)
    if expected == DWPTS_FOUND:
        assert abs((starts[7] / 3 - ts.DWPTS_CHIP) % ts.SUBFRAME_CHIPS) <= 1 or \
            abs((starts[7] / 3 - ts.DWPTS_CHIP) % ts.SUBFRAME_CHIPS - ts.SUBFRAME_CHIPS) <= 1


def test_single_run_gives_35(tdscdma):
    x = numpy.concatenate([numpy.full(30000, 1.0 + 0j), numpy.full(3000, 1e-4 + 0j)])
    status, _, _, sync = tdscdma.rf_detect(3.84e6, x, mode=5, threshold_db=-20)
    assert status == TOO_FEW_RUNS and not sync


@pytest.mark.parametrize("delay", [0.0, 0.3, 0.9, 1.4])
def test_timing_delay_recovers_a_fractional_delay(tdscdma, delay):
    sub = ts.Subframe(delay_samples=delay, subframes=2, snr_db=40)
    x = ts.at_384(sub, tdscdma)
    status, estimate = tdscdma.timing(x, 3 * ts.SLOT_CHIPS[1], 3 * 800)
    assert status == 0
    assert abs(estimate - delay) < 0.03


def test_timing_span_of_61_samples_gives_19_and_keeps_the_delay(tdscdma, record):
    _, x = record
    status, estimate = tdscdma.timing(x, 3000, 61, initial=0.25)
    assert status == BAD_SLOT_STATUS["too_short"] and estimate == pytest.approx(0.25)


def test_silent_span_gives_20_and_keeps_the_delay(tdscdma):
    status, estimate = tdscdma.timing(numpy.zeros(3000, complex), 0, 2000, initial=0.25)
    assert status == BAD_SLOT_STATUS["no_crossing"] and estimate == pytest.approx(0.25)


@pytest.mark.parametrize("slot", [0, 2, 4])
def test_midamble_search_finds_code_shifts_timing_frequency_and_phase(tdscdma, record, slot):
    sub, x = record
    status, r = tdscdma.midamble_slot(x, 3 * ts.SUBFRAME_CHIPS, slot, time_reference=4, auto_detect=1,
                                      sync_dl=5, k=16)
    # The code-domain and EVM stages after the midamble phase reference ran.
    assert status == MEASURED
    assert r["code"] == 4 * 5 + 2
    assert r["shifts"] == [sub.shift_offset(i) for i in sub.shifts]
    assert abs(r["timing_error"] - sub.delay_samples / 3) <= 1 / 3
    assert r["freq"] == pytest.approx(sub.freq_hz, abs=40)
    t = (3 * ts.SUBFRAME_CHIPS / 3 + ts.SLOT_CHIPS[slot]) / ts.CHIP_RATE
    truth = 2 * numpy.pi * sub.freq_hz * t + sub.phase
    assert abs(numpy.angle(numpy.exp(1j * (r["phase"] - truth)))) < 0.1


def test_auto_detection_tries_the_group_in_order(tdscdma, record):
    _, x = record
    # Group 5 holds codes 20..23; the signal uses 22, so 20 and 21 fail first.
    status, r = tdscdma.midamble_slot(x, 3 * ts.SUBFRAME_CHIPS, 1, auto_detect=1, sync_dl=5)
    assert status == MEASURED and r["code"] == 22
    for wrong in (20, 21):
        status, r = tdscdma.midamble_slot(x, 3 * ts.SUBFRAME_CHIPS, 1, scrambling_code=wrong)
        assert status == BAD_SLOT_STATUS["not_found"] and r["code"] == -1000


@pytest.mark.parametrize("kwargs,expected", [
    ({"scrambling_code": 128}, 18),
    ({"scrambling_code": -1}, 18),
    ({"scrambling_code": 22, "k": 0}, 40),
    ({"scrambling_code": 22, "k": 17}, 40),
    ({"auto_detect": 1, "sync_dl": -1000}, 27),
])
def test_settings_that_index_tables_are_checked(tdscdma, record, kwargs, expected):
    _, x = record
    status, _ = tdscdma.midamble_slot(x, 3 * ts.SUBFRAME_CHIPS, 1, **kwargs)
    assert status == expected


# Search window before the record, after it, and a search window inside
# with the timeslot window starting before the record.
@pytest.mark.parametrize("slot,subframe_start,code", [(0, -3 * 400, -1000), (1, 3 * 20000, -1000), (0, 0, 22)])
def test_windows_outside_the_record_read_nothing(tdscdma, record, slot, subframe_start, code):
    _, x = record
    status, r = tdscdma.midamble_slot(x, subframe_start, slot, scrambling_code=22)
    assert status == BAD_SLOT_STATUS["insufficient"] and r["code"] == code


# The record starts at the trigger, so every rate's conditioned record must
# show the slot at the generator's delay (1.2 samples at 3.84 MHz: 0.4 chip).
@pytest.mark.parametrize("rate", [r for r in ts.RATES if r != 3.84e6])
def test_trigger_and_midamble_run_measures_the_slot_at_its_true_timing(tdscdma, record, rate):
    sub, x = record
    r = tdscdma.run(rate, ts.at_rate(x, rate), sub.midamble_code, slot=2)
    assert r.status == 0
    assert r.texts()[2] == ""
    assert r.timing_error_chips[2] == pytest.approx(sub.delay_samples / ts.SPC, abs=0.25)
    assert 0 < r.evm_rms[2] < 5
