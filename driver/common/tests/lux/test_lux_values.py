"""The persistence engine's "LUX:" values against Python's own evaluation of
their conversions: the register words the engine holds after each write and
the texts read back, on a simulated card with a chosen waveform rate."""

import ctypes
import math
import os
from decimal import ROUND_HALF_UP, Decimal

import pytest

PROBE = ctypes.CDLL(os.path.join(os.environ["TAVIK_TEST_LIB_DIR"], "driver_lux_probe.so"))
PROBE.LuxProbeOpen.restype = ctypes.c_void_p
PROBE.LuxProbeOpen.argtypes = [ctypes.c_uint32]
PROBE.LuxProbeClose.argtypes = [ctypes.c_void_p]
PROBE.LuxProbeSet.restype = ctypes.c_int32
PROBE.LuxProbeSet.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
PROBE.LuxProbeGet.restype = ctypes.c_int32
PROBE.LuxProbeGet.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
PROBE.LuxProbeWrites.restype = ctypes.c_int32
PROBE.LuxProbeWrites.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint32),
                                 ctypes.c_int32]

K = (2**31 - 1) / 64
D6 = 20 * math.log10(2)
FADE = 7.62951094834821088e-6

FRAME_CONTROL = 0x404C
DECAY_FACTOR = 0x4068
VERTICAL_SCALE = 0x406C
VERTICAL_OFFSET = 0x4070
G1, G2 = 0x4040, 0x4044
GAIN_LOW, GAIN_HIGH = 0x40B0, 0x40B4


class Engine:
    def __init__(self, rate):
        self.handle = PROBE.LuxProbeOpen(rate)
        assert self.handle

    def close(self):
        PROBE.LuxProbeClose(self.handle)

    def set(self, name, value):
        return PROBE.LuxProbeSet(self.handle, name.encode(), str(value).encode())

    def get(self, name):
        buf = ctypes.create_string_buffer(256)
        assert PROBE.LuxProbeGet(self.handle, name.encode(), buf, 256) == 0, name
        return buf.value.decode("latin-1")

    def writes(self):
        offsets, values = (ctypes.c_uint32 * 64)(), (ctypes.c_uint32 * 64)()
        n = PROBE.LuxProbeWrites(self.handle, offsets, values, 64)
        return list(zip(offsets[:n], values[:n]))

    def written(self, offset):
        """The word last written to a register by the last set."""
        return [v for o, v in self.writes() if o == offset][-1]


@pytest.fixture(params=[10000, 12345])
def engine(request):
    e = Engine(request.param)
    e.rate = request.param
    yield e
    e.close()


def saturated(x):
    if math.isnan(x):
        return 0
    if x >= 2**31 - 1:
        return 2**31 - 1
    if x <= -(2**31):
        return -(2**31)
    return int(x)


def rounded(x):
    """The nearest integer (ties to even), saturated to 32 bits."""
    return saturated(x) if not math.isfinite(x) or abs(x) >= 2**31 else saturated(round(x))


def word(x):
    return x % 2**32


def signed(w):
    return w - 2**32 if w >= 2**31 else w


def picture(x, decimals):
    """A "0.##..." picture: the value at 17 significant digits, rounded half
    away from zero to the decimals, trailing zeros and point dropped."""
    d = Decimal(f"{x:.17g}").quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    text = f"{d:f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "-" + text if x < 0 and not text.startswith("-") else text


def real(text):
    try:
        return float(text)
    except ValueError:
        return 0.0


@pytest.mark.parametrize("value", ["200", "1", "37.5", "5", "100", "abc", "-3", "12.25", "99.99"])
def test_frame_rate_programs_the_waveforms_per_frame(engine, value):
    assert engine.set("LUX:FramesPerSecond", value) == 0
    rate = min(max(real(value), 5.0), 100.0)
    n = round(engine.rate / rate)
    assert engine.written(FRAME_CONTROL) == word(n * 65536 - 2**31)
    assert engine.get("LUX:WaveformsPerFrame") == str(n)
    assert engine.get("LUX:FramesPerSecond") == picture(engine.rate / n, 1)


def test_frame_rate_edges(engine):
    engine.set("LUX:FramesPerSecond", "200")
    assert engine.written(FRAME_CONTROL) == word(round(engine.rate / 100) * 65536 - 2**31)
    engine.set("LUX:FramesPerSecond", "1")
    assert engine.written(FRAME_CONTROL) == word(round(engine.rate / 5) * 65536 - 2**31)


def decay_factor(t, p):
    if not t >= p:
        return 0.0
    if t >= p * 2**32:
        return 1.0
    n = math.trunc(t / p + 0.5)
    return min(10 ** (math.log10(FADE) / n), 1.0)


def decay_time(w, p):
    factor = min(w, 2**30) / 2**30
    if factor >= 1:
        return p * 2**32
    if factor == 0:
        return 0.0
    n = max(0, math.trunc(math.log10(FADE) / math.log10(factor) + 0.5))
    return p * n


@pytest.mark.parametrize("fps", ["100", "37"])
@pytest.mark.parametrize("seconds", [0, 0.001, 0.0099, 0.01, 0.0271, 0.5, 1.2345, 10, 99.9, 1e7, 1e12])
def test_decay_time_is_the_fading_factor_per_frame(engine, fps, seconds):
    engine.set("LUX:FramesPerSecond", fps)
    n = round(engine.rate / float(fps))
    p = 1 / (engine.rate / n)
    assert engine.set("LUX:DecayTime", repr(seconds)) == 0
    w = math.trunc(decay_factor(seconds, p) * 2**30 + 0.5)
    assert engine.written(DECAY_FACTOR) == w
    assert engine.get("LUX:DecayTime") == "%.15g" % decay_time(w, p)


@pytest.mark.parametrize("value", ["-100", "0", "12.5", "100", "204.8", "-3.75", "1e6", "-1e6", "10m"])
def test_vertical_offset(engine, value):
    v = real(value) if value != "10m" else 0.01
    engine.set("LUX:VerticalOffset", value)
    w = saturated(math.trunc((v / D6 - 34) * K))
    assert engine.written(VERTICAL_OFFSET) == word(w)
    assert engine.get("LUX:VerticalOffset") == picture((w / K + 34) * D6, 3)


@pytest.mark.parametrize("value", ["20", "55.5", "100", "0.001", "-20", "1e-9"])
def test_vertical_scale(engine, value):
    s = real(value)
    engine.set("LUX:VerticalScale", value)
    w = rounded(100 / s * 12.0412 * K)
    assert engine.written(VERTICAL_SCALE) == word(w)
    r = w / K
    assert engine.get("LUX:VerticalScale") == picture(100 / r * 12.0412 if r > 0 else 0.0, 3)


def test_vertical_scale_of_zero_saturates(engine):
    engine.set("LUX:VerticalScale", "0")
    assert engine.written(VERTICAL_SCALE) == 2**31 - 1


@pytest.mark.parametrize("name,offset", [("LUX:G1", G1), ("LUX:G2", G2)])
@pytest.mark.parametrize("value", ["1", "-1.5", "1.23456", "0.00003", "131071.99994", "200000", "-200000", "-0.7"])
def test_gains_in_units_of_two_to_the_minus_14(engine, name, offset, value):
    engine.set(name, value)
    w = rounded(float(value) * 16384)
    assert engine.written(offset) == word(w)
    assert engine.get(name) == picture(w / 16384, 5)


@pytest.mark.parametrize("value", ["1", "0.001", "1000000.123", "67108863.998", "-2", "1e12", "3.3", "0.0009765625",
                                   "0.0029296875", "-0.0029296875"])
def test_digital_gain_low_word_then_high_word(engine, value):
    engine.set("LUX:DigitalGain", value)
    v = round(float(value) * 512)
    assert engine.writes() == [(GAIN_LOW, v % 2**32), (GAIN_HIGH, (v >> 32) % 2**32)]
    assert engine.get("LUX:DigitalGain") == picture(v / 512, 3)
