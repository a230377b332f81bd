#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/run_state.h"

namespace driver {

// The values of a setup record that turn raw samples into physical ones.
struct SampleScaling {
  double iqScale = 1;   // volts per count
  double iOffset = 0;   // counts
  double qOffset = 0;   // counts
  double gainOffset = 0;      // dB
  double referenceLevel = 0;  // dBm
  double levelOffset = 0;     // dB
};

// I in the high, Q in the low half of a sample word, both signed 16-bit.
inline int16_t SampleI(uint32_t word) { return static_cast<int16_t>(word >> 16); }
inline int16_t SampleQ(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

// The quantity letter of a format name: its fifth character in upper case,
// 0 when the name is four characters or shorter ("TimeAmpl" -> 'A').
char FormatLetter(std::string_view formatName);

// Whether the frame's attributes allow the letter's quantity: I and N need
// the I halves valid, Q and U the Q halves, A S R P both, C either; every
// other letter is never valid.
bool FormatValid(char letter, const FrameAttr& attr);

// The value given for a sample of a frame that has no data: for A the
// reference level and level offset less 200 dB, else 0.
double FormatFill(char letter, const SampleScaling& scaling);

// The letter's quantity of one sample. With the frame's validity failing,
// A and S give their 0.5-count floor and every other letter 0; an unknown
// letter always gives 0.
double SampleQuantity(char letter, uint32_t word, const FrameAttr& attr,
                      const SampleScaling& scaling);

// The axis header values of a letter: name is "yscale", "ystart", "yunit"
// or "ymiddleunit" (lower case), level the reference level plus the level
// offset (dBm). False for a letter without them.
bool FormatAxisValue(char letter, std::string_view name, double level, std::string& value);

// The first sample of smallest and the first of largest power I² + Q² (raw
// halves, no offsets) of a frame.
FrameMinMax ExtremesOf(std::span<const uint32_t> samples);

// The trigger position of a block (samples before the end of its
// BlockSize frames): FFT points × BlockSize when there is no trigger.
int32_t TriggerPosition(int32_t blockSize, int32_t distance, int32_t sample);

// The "C" quantity: a per-frame code from the trigger distance and the
// attribute word.
double FrameCode(const FrameAttr& attr);

// The power of a raw sample in dBm (offsets removed, |I'| and |Q'| both
// below one taken as 0.5 each); -200 when the logarithm faults.
double IqToPowerDb(int16_t i, int16_t q, const SampleScaling& scaling);

// atan2(y, x) in degrees, -180..180.
double PhaseDegrees(double y, double x);

// The time of a tick count relative to a reference tick count in seconds:
// never positive, the counter taken as wrapping once when ticks is later.
double TickDelta(uint32_t ticks, uint32_t refTicks, double period);

}  // namespace driver
