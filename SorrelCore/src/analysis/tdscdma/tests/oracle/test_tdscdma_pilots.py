"""The pilots of the TD-SCDMA analysis beside generated subframes of known
truth: SYNC-DL frequency, phase and phase quadruple, SYNC-UL code and timing,
pilot constellations and the midamble rotation of the DwPTS phase reference."""

import numpy
import pytest

import tdscdma_pilot_calls as pilots
import tdscdma_subframe as ts

GET_DATA_SYNCDL = 39
NO_QUADRUPLE = 3


def generated(tables, **settings):
    sub = ts.Subframe(**settings)
    return sub, ts.matched(ts.at_384(sub, tables))


def sync_dl_start(subframe=0):
    return ts.SPC * (subframe * ts.SUBFRAME_CHIPS + ts.SYNC_DL_CHIP)


def angle_error(a, b):
    return abs((a - b + numpy.pi) % (2 * numpy.pi) - numpy.pi)


QUADRUPLES = [
    # imposed quadruples (first, second, position of subframe 0), the
    # expected result sequence and position
    (None, 0, -1000),
    (("S1", "S1", 0), 1, 1),
    (("S1", "S2", 2), 1, 3),
    (("S2", "S1", 1), 2, 2),
    (("S2", "S2", 0), 2, 1),
    (("S2", "S2", 3), 2, 4),
]


@pytest.mark.parametrize("quadruple, sequence, position", QUADRUPLES)
@pytest.mark.parametrize("freq, phase", [(0.0, 0.0), (300.0, 2.5), (-1234.0, -1.0), (5.0, 6.27)])
def test_sync_dl_frequency_phase_and_quadruple(tdscdma, quadruple, sequence, position, freq, phase):
    imposed = ts.quadruple_phases(*quadruple, 6) if quadruple else ()
    sub, x = generated(tdscdma, freq_hz=freq, phase=phase, sync_dl_code=13, sync_dl_phases_deg=imposed, snr_db=30,
                       subframes=6, seed=int(abs(freq)) + 3)
    status, est = pilots.estimate_sync_dl(tdscdma, x, sync_dl_start(), 13)
    assert status == 0
    assert est["freq"] == pytest.approx(freq, abs=2.0)
    assert angle_error(est["phase"], phase) < 0.05
    assert (est["sequence"], est["position"]) == (sequence, position)
    assert est["type"] == (sequence if quadruple else NO_QUADRUPLE)
    # The record is corrected: a later SYNC-DL lies at its imposed phase.
    start = sync_dl_start(3)
    chips = est["corrected"][start:start + 64 * ts.SPC:ts.SPC]
    residual = numpy.angle(numpy.sum(chips * numpy.conj(tdscdma.sync_dl(13))))
    assert angle_error(residual, numpy.radians(imposed[3] if imposed else 0.0)) < 0.05


def test_sync_ul_table_holds_the_generator_codes_and_no_other(tdscdma):
    for code in ts.SYNC_UL_WORDS:
        assert numpy.allclose(tdscdma.sync_ul(code), ts.sync_ul(code), rtol=0, atol=1e-12)
    with pytest.raises(ValueError):
        tdscdma.sync_ul(3)


def test_sync_dl_estimate_needs_five_whole_subframe_spans(tdscdma):
    _, x = generated(tdscdma, sync_dl_code=3, subframes=5)
    cut = sync_dl_start(4) + ts.SPC * 60  # subframe 4's span ends one sample later
    status, _ = pilots.estimate_sync_dl(tdscdma, x[:cut], sync_dl_start(), 3)
    assert status == GET_DATA_SYNCDL
    status, _ = pilots.estimate_sync_dl(tdscdma, x[:cut + 1], sync_dl_start(), 3)
    assert status == 0


@pytest.mark.parametrize("code, delta, auto_detect, group, setting", [
    (2, 0, False, -1000, 2),
    (255, -16, True, 32, 0),   # SYNC-DL code 31: the group of codes 248..255
    (0, 15, True, 1, 0),
    (1, 7, False, -1000, 1),
])
def test_sync_ul_code_and_timing_error(tdscdma, code, delta, auto_detect, group, setting):
    _, x = generated(tdscdma, sync_ul_code=code, sync_ul_delay_chips=delta, freq_hz=1500.0, phase=1.1, snr_db=20,
                     subframes=2)
    w = ts.SPC * ts.SUBFRAME_CHIPS
    got = pilots.decode_uppts(tdscdma, x, w, auto_detect, group, setting)
    assert got["detected"] and got["text"] == ""
    assert got["code"] == code
    assert got["position"] == w + ts.SPC * (ts.UPPTS_CHIP + delta)
    assert got["timing_error"] == delta


def test_sync_ul_of_another_code_is_not_decoded(tdscdma):
    _, x = generated(tdscdma, sync_ul_code=2, subframes=2)
    got = pilots.decode_uppts(tdscdma, x, 0, False, -1000, 1)
    assert not got["detected"]
    assert (got["code"], got["position"], got["timing_error"]) == (-1, -1, -1000)
    assert got["text"] == "Unable to decode Uplink pilot"


def test_sync_dl_and_sync_ul_searches_find_code_and_sample(tdscdma):
    _, x = generated(tdscdma, sync_dl_code=21, sync_ul_code=255, freq_hz=-800.0, phase=2.0, subframes=2,
                     delay_samples=1.0)
    # A delay of one sample at 3.84 MHz moves every chip to the next sample.
    start = sync_dl_start(1) + 1
    assert pilots.search(tdscdma, x, start - 48, start + 240, -1) == (start, 21)
    uppts = ts.SPC * (ts.SUBFRAME_CHIPS + ts.UPPTS_CHIP) + 1
    assert pilots.search(tdscdma, x, uppts - 48, uppts + 432, -32, uplink=True) == (uppts, 255)
    assert pilots.search(tdscdma, x, uppts - 48, uppts + 432, -31, uplink=True) == (-1, -1)


def quadrant_angles(chips, offset_deg):
    """Each chip's angle from the nearest of offset_deg + k 90 degrees."""
    a = numpy.degrees(numpy.angle(chips)) - offset_deg
    return numpy.abs((a + 45) % 90 - 45)


def test_pilot_constellations_by_qpsk_derotation(tdscdma):
    _, x = generated(tdscdma, sync_dl_code=7, sync_ul_code=1, freq_hz=700.0, phase=0.4, snr_db=30, subframes=2)
    status, chips = pilots.pilot_constellation(tdscdma, x, 7, True, sync_dl_position=sync_dl_start(1))
    assert status == 0
    # The SYNC-DL is turned onto the diagonals, the SYNC-UL onto the axes.
    assert numpy.max(quadrant_angles(chips[:64], 45)) < 8
    assert numpy.all(chips[64:] == 0)
    uppts = ts.SPC * (ts.SUBFRAME_CHIPS + ts.UPPTS_CHIP)
    status, chips = pilots.pilot_constellation(tdscdma, x, 9, True, uppts_position=uppts)
    assert status == 0
    assert numpy.max(quadrant_angles(chips[:128], 0)) < 8


def test_pilot_constellations_against_the_ideal_pilots(tdscdma):
    # The first subframe's SYNC-DL carries 135 degrees of S1.
    _, x = generated(tdscdma, sync_dl_code=7, sync_dl_phases_deg=(135,), sync_ul_code=255, snr_db=35, subframes=2)
    status, chips = pilots.pilot_constellation(tdscdma, x, 7, False, sync_dl_position=sync_dl_start(), sync_dl=7,
                                               quadruple_type=1)
    assert status == 0
    ideal = tdscdma.sync_dl(7) * numpy.exp(1j * numpy.radians(135))
    assert numpy.max(numpy.abs(chips[:64] - ideal)) < 0.15
    uppts = ts.SPC * ts.UPPTS_CHIP
    status, chips = pilots.pilot_constellation(tdscdma, x, 9, False, uppts_position=uppts, sync_ul=255)
    assert status == 0
    assert numpy.max(numpy.abs(chips[:128] - ts.sync_ul(255))) < 0.15


@pytest.mark.parametrize("phase, quadruple_type, rotation", [
    (0.0, NO_QUADRUPLE, 0.0),
    (numpy.pi / 4, NO_QUADRUPLE, 7 * numpy.pi / 4),
    (-3 * numpy.pi / 4, NO_QUADRUPLE, 3 * numpy.pi / 4),
    (numpy.pi / 4, 1, -1000.0),   # with a quadruple nothing is turned
])
def test_dwpts_reference_turns_a_diagonal_midamble_onto_its_quadrant(tdscdma, phase, quadruple_type, rotation):
    sub, x = generated(tdscdma, phase=phase, snr_db=30, subframes=2, active_slots=(0, 1, 2))
    status, got = pilots.pilot_slot(tdscdma, x, 0, 1, quadruple_type, sub.midamble_code, sub.k)
    assert status == 0
    assert got["code"] == sub.midamble_code
    assert got["timing_error"] == pytest.approx(0.0, abs=0.1)
    assert got["rotation"] == pytest.approx(rotation, abs=1e-5)
    if quadruple_type == NO_QUADRUPLE:
        # The three shifts share the midamble's unit power; the search's
        # correlations (about 0.5 here) also hold each other's sidelobes.
        assert got["gains"] == pytest.approx([1 / numpy.sqrt(3)] * 3, abs=0.005)


TRIGGER, DWPTS_REFERENCE, MIDAMBLE_PHASE = 4, 3, 1
UNKNOWN_UPLINK_CODE = 33
RUN_RATE = 6.4e6


def pilot_record(tdscdma, chip_snr_db=30.0, **settings):
    """Six subframes at 3.84 MHz with a SYNC-DL of code 0, carrying the
    phase quadruples S1 S2 from position 1, SYNC-UL code 1 six chips late,
    two channels per slot, 300 Hz and 1.1 rad off; the chips have the given
    signal-to-noise ratio after the matched filter."""
    values = dict(subframes=6, freq_hz=300.0, phase=1.1, midamble_code=2, sync_dl_code=0,
                  sync_dl_phases_deg=ts.quadruple_phases("S1", "S2", 1, 6), sync_ul_code=1, sync_ul_delay_chips=6,
                  channels=((8, 1, 0.0), (16, 9, -3.0)), seed=12, snr_db=chip_snr_db - 10 * numpy.log10(ts.SPC))
    values.update(settings)
    sub = ts.Subframe(**values)
    return sub, ts.at_rate(ts.at_384(sub, tdscdma), RUN_RATE)


# Seed 11 puts data chips under timeslot 2 that make the row one shift width
# late hold the single strongest shift peak of the trigger's search window.
@pytest.mark.parametrize("seed", [12, 11])
@pytest.mark.parametrize("time_reference", [TRIGGER, DWPTS_REFERENCE])
@pytest.mark.parametrize("auto_detect", [0, 1])
def test_dwpts_phase_reference_runs_from_the_record_to_the_results(tdscdma, time_reference, auto_detect, seed):
    sub, x = pilot_record(tdscdma, seed=seed)
    r = tdscdma.run(RUN_RATE, x, sub.midamble_code, time_reference=time_reference, phase_reference=DWPTS_REFERENCE,
                    auto_detect=auto_detect, sync_dl=0, sync_ul=1)
    assert r.status == 0
    texts = r.texts()
    evm = 100 / numpy.sqrt(10 ** (30.0 / 10))
    for slot in sub.active_slots:
        assert texts[slot] == ""
        assert r.evm_rms[slot] == pytest.approx(evm, rel=0.1)
        assert r.freq_error_hz[slot] == pytest.approx(300.0, abs=2.0)
    # The subframe from sample 0 starts too early to be analysed: the run
    # takes the next one, at position 2 of its S1 quadruple.
    assert (r.phase_quadruple_sequence, r.phase_quadruple_position) == (1, 3)
    assert texts[7] == texts[9] == ""
    assert (r.subframe_summary[1], r.subframe_summary[2]) == (0, 1)
    # Both pilots' timing errors are counted from the subframe the time
    # reference placed: the DwPTS puts the SYNC-DL on its nominal chip, the
    # trigger leaves it off by the resampler's delay.
    if time_reference == DWPTS_REFERENCE:
        assert r.timing_error_chips[7] == 0
    assert r.timing_error_chips[9] - r.timing_error_chips[7] == pytest.approx(sub.sync_ul_delay_chips, abs=1e-4)


@pytest.mark.parametrize("seed", [12, 11])
def test_trigger_referenced_midamble_search_locks_on_the_midamble_of_every_slot(tdscdma, seed):
    sub, x = pilot_record(tdscdma, seed=seed)
    r = tdscdma.run(RUN_RATE, x, sub.midamble_code, time_reference=TRIGGER, phase_reference=MIDAMBLE_PHASE,
                    sync_dl=0, sync_ul=1)
    assert r.status == 0
    evm = 100 / numpy.sqrt(10 ** (30.0 / 10))
    # Every slot's midamble lies where the trigger placed the subframe,
    # off by the resampler's delay only; a row one shift width (8 chips)
    # early or late would move one slot's timing error by 8 chips.
    delay = r.timing_error_chips[sub.active_slots[0]]
    assert abs(delay) < 3
    for slot in sub.active_slots:
        assert r.texts()[slot] == ""
        assert r.timing_error_chips[slot] == pytest.approx(delay, abs=1 / 3)
        assert r.evm_rms[slot] == pytest.approx(evm, rel=0.1)


@pytest.mark.parametrize("sync_ul", [3, 254, 256, -40])
def test_a_sync_ul_setting_the_table_lacks_finds_nothing(tdscdma, sync_ul):
    sub, x = pilot_record(tdscdma, subframes=3)
    r = tdscdma.run(RUN_RATE, x, sub.midamble_code, phase_reference=MIDAMBLE_PHASE, sync_ul=sync_ul, auto_detect=0)
    assert r.status == 0
    texts = r.texts()
    assert texts[9] == tdscdma.status_text(UNKNOWN_UPLINK_CODE)
    assert r.subframe_summary[2] == -1000
    assert all(texts[slot] == "" for slot in sub.active_slots)
