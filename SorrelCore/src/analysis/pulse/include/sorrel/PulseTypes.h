#pragma once

#include "sorrel/AnalysisApi.h"

#include <atomic>
#include <bit>

namespace Sorrel {

// Carrier measurement of a pulse train.
enum PulseCarrierTypeTag : int {
  PULSE_CARRIER_CW = 0,             // one carrier frequency fitted over all pulses
  PULSE_CARRIER_CW_PER_PULSE = 1,   // CW with a frequency per pulse
  PULSE_CARRIER_NONE = 2,           // no carrier measurement
  PULSE_CARRIER_LINEAR_FM = 3,      // linear FM (chirp)
};

// Reference of the frequency/phase estimation window.
enum PulseTimeReferenceModeTag : int {
  PULSE_TIME_REFERENCE_MIDDLE_HALF = 0,  // the middle half of each pulse
  PULSE_TIME_REFERENCE_RISE = 1,         // from the rising 50 % point
  PULSE_TIME_REFERENCE_FALL = 2,         // from the falling 50 % point
  PULSE_TIME_REFERENCE_CENTRE = 3,       // from the mean of both 50 % points
};

// Reference levels: 0 from the edge model, any other value the on amplitude.
enum PulseReferenceModeTag : int {
  PULSE_REFERENCE_EDGE_MODEL = 0,
  PULSE_REFERENCE_ON_AMPLITUDE = 1,
};

// Intensity unit: |x|, |x| / 1.4142135 or |x|^2 / 100.
enum PulseIntensityUnitTag : int {
  PULSE_INTENSITY_MAGNITUDE = 0,
  PULSE_INTENSITY_RMS_MAGNITUDE = 1,
  PULSE_INTENSITY_POWER = 2,
};

// 50 % points at 0.5 of the reference (0) or at 0.7071 (any other value).
enum PulseIntensityModeTag : int {
  PULSE_INTENSITY_MODE_HALF = 0,
  PULSE_INTENSITY_MODE_ROOT_HALF = 1,
};

// Edge-line model: 1 lines through the threshold crossings, 2 and 3
// least-squares lines; every other value makes the analysis fail.
enum PulseTopDrawModeTag : int {
  PULSE_TOP_DRAW_CROSSING_LINES = 1,
  PULSE_TOP_DRAW_LEAST_SQUARES = 2,
  PULSE_TOP_DRAW_LEAST_SQUARES_2 = 3,
};

// Measurement filter: 0 none, 1 Gaussian; another non-zero value switches
// the filter on without a table of its own.
enum PulseFilterTypeTag : int {
  PULSE_FILTER_NONE = 0,
  PULSE_FILTER_GAUSSIAN = 1,
};

// One pulse of the search: first sample above the detection level, first
// following sample below the lower level, first sample above the detection
// level after a long enough dip.
struct PulseIndeciesTag {
  int rise;
  int fall;
  int nextRise;
};

// The line model of one pulse. Positions are samples from the record's
// m_riseIndex, levels in the intensity unit.
struct PulseEdgeModel {
  float riseSlope, riseValue;  // riseValue: the rise line at position 0
  float fallSlope, fallIntercept;
  float nextRiseSlope, nextRiseIntercept;
  float topSlope, topIntercept;
  float baseSlope, baseLevel;  // baseSlope is always 0
  float riseStart, riseStartLevel;  // rise line meets the base level
  float riseEnd, riseEndLevel;      // rise line meets the top line
  float fallStart, fallStartLevel;  // top line meets the fall line
  float fallEnd, fallEndLevel;      // fall line meets the base level
  float nextRiseStart, nextRiseStartLevel;  // base level meets the next rise line
};

// One analysed fragment of a long record. frequency and phase are floats
// kept in int words (radians per sample, radians); indices are at the
// analysis rate of the fragment.
struct PulseFragmentRecord {
  int sampleCount;
  int streamOffset;
  int windowStart;
  int windowLength;
  int pulseCount;
  int frequency;
  int phase;
  int firstRise;
  int lastRise;
  int lastNextRise;
  int overlap;
  int lastGapMiddle;
  int interpolationFactor;
};

// The float kept in an int word of a fragment record, and back.
inline void PutFloatWord(int& word, float value) { word = std::bit_cast<int>(value); }
inline float FloatWord(int word) { return std::bit_cast<float>(word); }

static_assert(sizeof(PulseEdgeModel) == 20 * sizeof(float));
static_assert(sizeof(PulseFragmentRecord) == 13 * sizeof(int));

// The text an interrupted pulse analysis throws; its entry points catch it.
struct PulseInterrupt {
  const char* text = "Interrupt";
};

// The run flag of a pulse analysis: set by the analysing thread, cleared by
// an abort from another thread. Copies take the value.
class PulseRunFlag {
 public:
  PulseRunFlag(bool value = false) : m_value(value) {}  // NOLINT: reads as a bool field
  PulseRunFlag(const PulseRunFlag& other) : m_value(other.m_value.load()) {}
  PulseRunFlag& operator=(const PulseRunFlag& other) {
    m_value.store(other.m_value.load());
    return *this;
  }
  PulseRunFlag& operator=(bool value) {
    m_value.store(value);
    return *this;
  }
  operator bool() const { return m_value.load(); }  // NOLINT
  // Clears the flag; true when it was set.
  bool Clear() { return m_value.exchange(false); }

 private:
  std::atomic<bool> m_value;
};

// A record's view of the train's run flag; copies do not watch the flag of
// the train they were copied from.
struct PulseRunFlagLink {
  const PulseRunFlag* flag = nullptr;
  PulseRunFlagLink() = default;
  explicit PulseRunFlagLink(const PulseRunFlag* f) : flag(f) {}
  PulseRunFlagLink(const PulseRunFlagLink&) {}
  PulseRunFlagLink& operator=(const PulseRunFlagLink&) { return *this; }
};

}  // namespace Sorrel
