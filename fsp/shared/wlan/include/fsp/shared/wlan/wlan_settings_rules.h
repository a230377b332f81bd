#pragma once

// Rules both WLAN library builds apply to their settings and rate
// quantities.

#include <cmath>
#include <cstdint>
#include <limits>

namespace fsp::wlan {

// The integer part of a value, saturated to the int32 range (0 for NaN).
inline int32_t SaturatedIntegerPart(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// The rate ratio of a symbol rate in Hz: rate / 11 MHz.
inline double RateRatioOfSymbolRate(double rate) { return rate * 9.090909090909091e-8; }

// The refusal of a sampling rate the receivers cannot work with.
inline constexpr const char* kSamplingRateTooLow = "Sampling rate is too low";

// Whether the sampling rate carries the receivers of a standard type, given
// the samples per 11 MHz chip and per 20 MHz OFDM sample: the DSSS/CCK/PBCC
// receiver needs at least one sample per chip, and every type but 'b' (which
// has no OFDM packets) the OFDM receiver at least one sample per 20 MHz
// period. False for not-a-number quantities.
inline bool SamplingRateSuffices(double samplesPerChip, double samplesPer20MHz, int32_t standardType) {
  if (!(samplesPerChip >= 1.0)) return false;
  return standardType == 'b' || samplesPer20MHz >= 1.0;
}

// A default modulation type is 0 (none) or a payload type 8 .. 23.
inline bool DefaultModulationTypeAccepted(int32_t type) { return type == 0 || (type >= 8 && type <= 23); }

}  // namespace fsp::wlan
