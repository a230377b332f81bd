"""TD-SCDMA (1.28 Mcps TDD) subframes for the reference tests, after
TS 25.221 and TS 25.223: TS0 and TS1..TS6 with two data fields of spread,
scrambled QPSK and a midamble of K shifts of the periodic basic midamble, a
DwPTS whose SYNC-DL starts at chip 896, an UpPTS (random chips, or a SYNC-UL
code at chip 1056 + a delay) when asked; root raised cosine (0.22) at
3.84 MHz, then delay, frequency, phase and noise, and
scipy.signal.resample_poly to the analyser's rate."""

from dataclasses import dataclass, field
from fractions import Fraction

import numpy
import scipy.signal

CHIP_RATE = 1.28e6
SPC = 3
SUBFRAME_CHIPS = 6400
SLOT_CHIPS = {0: 0, 1: 1216, 2: 2080, 3: 2944, 4: 3808, 5: 4672, 6: 5536}
DWPTS_CHIP, SYNC_DL_CHIP, UPPTS_CHIP = 864, 896, 1056
RATES = [2.56e6, 3.2e6, 3.84e6, 6.4e6, 12.8e6, 25.6e6, 51.2e6]


# SYNC-UL codes of the standard's table that the tests use (128 chips, four
# 32-bit words each, first chip in the most significant bit).
SYNC_UL_WORDS = {
    0: (0xC11C20F0, 0xD1807DB8, 0x859175B7, 0x98EC094A),
    1: (0x91278068, 0x081EC8E7, 0x4543DBC1, 0xC9AD4235),
    2: (0x38F5AEE2, 0xE513DB12, 0xA663BA04, 0x160103E5),
    255: (0xB1B950AC, 0x76A608AA, 0x32D04B03, 0xC7FF24D3),
}


def sync_ul(n):
    """The 128 complex chips of SYNC-UL code n: bit 1 gives +1, bit 0 gives
    -1, chip i is j^(i+1) times that value."""
    bits = [(word >> (31 - b)) & 1 for word in SYNC_UL_WORDS[n] for b in range(32)]
    return numpy.array([1j ** (i + 1) * (1 if bit else -1) for i, bit in enumerate(bits)])


def ovsf(sf, k):
    """Code k of spreading factor sf: children of c are (c, c), (c, -c)."""
    codes = [numpy.array([1.0])]
    while len(codes[0]) < sf:
        codes = [child for c in codes for child in (numpy.concatenate([c, c]), numpy.concatenate([c, -c]))]
    return codes[k]


def rrc(alpha, spc, span):
    t = (numpy.arange(-span * spc, span * spc + 1)) / spc
    h = numpy.zeros_like(t)
    for i, x in enumerate(t):
        if abs(x) < 1e-12:
            h[i] = 1 - alpha + 4 * alpha / numpy.pi
        elif abs(abs(4 * alpha * x) - 1) < 1e-12:
            h[i] = alpha / numpy.sqrt(2) * ((1 + 2 / numpy.pi) * numpy.sin(numpy.pi / (4 * alpha)) +
                                            (1 - 2 / numpy.pi) * numpy.cos(numpy.pi / (4 * alpha)))
        else:
            h[i] = (numpy.sin(numpy.pi * x * (1 - alpha)) + 4 * alpha * x * numpy.cos(numpy.pi * x * (1 + alpha))) / (
                numpy.pi * x * (1 - (4 * alpha * x) ** 2))
    return h / numpy.sqrt(numpy.sum(h ** 2))


@dataclass
class Subframe:
    midamble_code: int = 10          # also the scrambling code
    sync_dl_code: int = 2            # None: no SYNC-DL in the DwPTS
    k: int = 16
    shifts: tuple = (0, 3, 7)        # active midamble shifts (users), 0-based
    active_slots: tuple = (0, 1, 2, 3, 4)
    upptS_active: bool = False       # an UpPTS burst of random QPSK chips
    sync_ul_code: int = None         # a SYNC-UL code in the UpPTS instead
    sync_ul_delay_chips: int = 0     # its start after the nominal chip 1056
    delay_samples: float = 0.0       # at 3.84 MHz
    freq_hz: float = 0.0
    phase: float = 0.0
    snr_db: float = 40.0
    subframes: int = 3
    seed: int = 1
    codes: tuple = (0, 5, 9)         # SF16 channels, one per active shift
    # Channels of chosen spreading factors as (sf, code, power dB); when
    # given they replace the SF16 channels of `codes`.
    channels: tuple = ()
    chips: numpy.ndarray = field(default=None, repr=False)

    def shift_offset(self, i):
        return (128 // self.k) * (self.k - 1 - i)

    def slot_channels(self):
        """The channels of a traffic slot: `channels`, or the SF16 `codes`
        sharing the power of the midamble."""
        if self.channels:
            return self.channels
        share = -10 * numpy.log10(len(self.codes))
        return tuple((16, code, share) for code in self.codes)


def spread_channels(channels, tables, rng):
    """704 data chips of the channels (sf, code, power dB; the power is the
    channel's mean chip power): QPSK symbols on the axes times the code's
    multiplier, spread by the unit-energy code; returns the chips and each
    channel's symbols."""
    data = numpy.zeros(704, complex)
    symbols = []
    for sf, code, power_db in channels:
        s = numpy.array([1, 1j, -1, -1j])[rng.integers(0, 4, 704 // sf)] * numpy.sqrt(sf) * 10 ** (power_db / 20)
        data += numpy.kron(s * tables.multiplier(sf, code), ovsf(sf, code)) / numpy.sqrt(sf)
        symbols.append(s)
    return data, symbols


def slot_chips(sub, tables, rng):
    """864 chips of a traffic slot: data 352, midamble 144, data 352, guard."""
    periodic = tables.periodic_midamble(sub.midamble_code)
    scr = tables.scrambling(sub.midamble_code)
    data, _ = spread_channels(sub.slot_channels(), tables, rng)
    data = data * numpy.tile(scr, 44)
    midamble = sum(periodic[sub.shift_offset(i):sub.shift_offset(i) + 144] for i in sub.shifts)
    midamble = midamble / numpy.sqrt(len(sub.shifts))
    return numpy.concatenate([data[:352], midamble, data[352:], numpy.zeros(16)])


def make_chips(sub, tables):
    rng = numpy.random.default_rng(sub.seed)
    chips = numpy.zeros(SUBFRAME_CHIPS * sub.subframes, complex)
    for f in range(sub.subframes):
        base = f * SUBFRAME_CHIPS
        for slot in sub.active_slots:
            s = base + SLOT_CHIPS[slot]
            chips[s:s + 864] = slot_chips(sub, tables, rng)
        if sub.sync_dl_code is not None:
            chips[base + SYNC_DL_CHIP:base + SYNC_DL_CHIP + 64] = tables.sync_dl(sub.sync_dl_code)
        if sub.sync_ul_code is not None:
            start = base + UPPTS_CHIP + sub.sync_ul_delay_chips
            chips[start:start + 128] = sync_ul(sub.sync_ul_code)
        elif sub.upptS_active:
            up = (rng.choice([1, -1], 128) + 1j * rng.choice([1, -1], 128)) / numpy.sqrt(2)
            chips[base + UPPTS_CHIP:base + UPPTS_CHIP + 128] = up
    return chips


def at_384(sub, tables):
    """The subframes at 3.84 MHz: RRC pulses, a cyclic delay, tone, noise."""
    chips = make_chips(sub, tables)
    up = numpy.zeros(len(chips) * SPC, complex)
    up[::SPC] = chips
    h = rrc(0.22, SPC, 12)
    # Cyclic filtering keeps every subframe alike.
    x = numpy.fft.ifft(numpy.fft.fft(up) * numpy.fft.fft(h, len(up)) * numpy.exp(
        2j * numpy.pi * numpy.fft.fftfreq(len(up)) * (len(h) // 2)))
    f = numpy.fft.fftfreq(len(x))
    x = numpy.fft.ifft(numpy.fft.fft(x) * numpy.exp(-2j * numpy.pi * f * sub.delay_samples))
    t = numpy.arange(len(x)) / (SPC * CHIP_RATE)
    x = x * numpy.exp(1j * (2 * numpy.pi * sub.freq_hz * t + sub.phase))
    rng = numpy.random.default_rng(sub.seed + 1000)
    power = numpy.mean(numpy.abs(x[numpy.abs(x) > 0.05]) ** 2)
    sigma = numpy.sqrt(power / 10 ** (sub.snr_db / 10) / 2)
    return x + sigma * (rng.standard_normal(len(x)) + 1j * rng.standard_normal(len(x)))


def at_rate(x, rate):
    ratio = Fraction(int(rate), int(SPC * CHIP_RATE))
    if ratio == 1:
        return x
    return scipy.signal.resample_poly(x, ratio.numerator, ratio.denominator)
