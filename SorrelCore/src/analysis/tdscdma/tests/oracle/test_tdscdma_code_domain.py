"""Spreading-factor detection and code-domain power of the TD-SCDMA analysis
beside a NumPy despreading of the same data chips."""

import numpy
import pytest

from tdscdma_subframe import ovsf, spread_channels


def numpy_code_power(data, sf, code):
    """16/sf times the mean power of the symbols despread with code."""
    symbols = data.reshape(-1, sf) @ (ovsf(sf, code) / numpy.sqrt(sf))
    return 16 / sf * numpy.mean(numpy.abs(symbols) ** 2)


CASES = [
    # (channels as (sf, code, power dB), expected channel table)
    ([(4, 1, 0.0), (8, 5, -6.0), (16, 0, -10.0)],
     [(16, 0), (16, 1), (16, 2), (16, 3), (4, 1), (16, 8), (16, 9), (8, 5), (16, 12), (16, 13), (16, 14), (16, 15)]),
    ([(2, 0, 0.0), (4, 3, -3.0), (16, 8, -12.0), (16, 9, -9.0)],
     [(2, 0), (16, 8), (16, 9), (16, 10), (16, 11), (4, 3)]),
    ([(1, 0, 0.0)], [(1, 0)]),
    ([(16, k, -3.0 * (k % 3)) for k in range(16)], [(16, k) for k in range(16)]),
]


@pytest.mark.parametrize("channels, expected", CASES)
def test_channel_table_and_powers_match_numpy(tdscdma, channels, expected):
    rng = numpy.random.default_rng(4)
    data, _ = spread_channels(channels, tdscdma, rng)
    noise = 10 ** (-35 / 20) / numpy.sqrt(2)
    data = data + noise * (rng.standard_normal(704) + 1j * rng.standard_normal(704))
    status, table = tdscdma.channel_table(data)
    assert status == 0
    assert table["channels"] == expected
    total = sum(numpy_code_power(data, 16, k) for k in range(16))
    for c, (sf, code) in enumerate(expected):
        want = numpy_code_power(data, sf, code) / total
        assert 10 * numpy.log10(table["rel"][c]) == pytest.approx(10 * numpy.log10(want), abs=0.01)
    # Each generated channel is active at its chosen level within 0.1 dB.
    levels = {(sf, code): p for sf, code, p in channels}
    reference = 10 * numpy.log10(sum(10 ** (p / 10) for p in levels.values()))
    active = [expected[c] for c in table["active"]]
    assert sorted(active) == sorted(levels)
    for c in table["active"]:
        got = 10 * numpy.log10(table["rel"][c])
        assert got == pytest.approx(levels[expected[c]] - reference, abs=0.1)


def test_inactive_timeslot_gives_sixteen_sf16_channels(tdscdma):
    rng = numpy.random.default_rng(9)
    data, _ = spread_channels([(4, 2, 0.0)], tdscdma, rng)
    status, table = tdscdma.channel_table(data, threshold_db=1.0)
    assert status == 0
    assert table["channels"] == [(16, k) for k in range(16)]
    assert table["active"] == []
