// The EDGE library's settings and results, their load values, and the
// identification of training sequences.

#include "edge_state.h"

#include <cstring>

#include "conditioning/family_a.h"
#include "fsp/shared/gsm_training.h"

namespace fsp::edge {

namespace {

Settings settings;
Results results;

constexpr int32_t kTrainingLength = kGsmTrainingLength;

// 8PSK Gray mapping: a 3-bit value with the symbol's first bit as its lowest
// bit -> constellation index.
constexpr int32_t kIndexOfValue[8] = {3, 6, 2, 7, 4, 5, 1, 0};

// Loads the settings a fresh library starts with.
struct LoadValues {
  LoadValues() { LoadSetUp(); }
} loadValues;

}  // namespace

Settings& EdgeSettings() { return settings; }
Results& EdgeResults() { return results; }

int32_t TrainingSymbol(int32_t tsc, int32_t l) {
  // A training bit 0 is sent as the point with index 0, a bit 1 as index 4.
  return GsmTrainingBit(tsc, l) != 0 ? 4 : 0;
}

int32_t IdentifyTrainingSequence(const unsigned char* values) {
  if (values == nullptr || values[0] > 7) return -1;
  for (int32_t tsc = 0; tsc < 8; ++tsc) {
    int32_t l = 0;
    while (l < kTrainingLength && kIndexOfValue[values[l] & 7] == TrainingSymbol(tsc, l)) ++l;
    if (l == kTrainingLength) return tsc;
  }
  return 8;
}

void LoadSetUp() {
  settings = Settings{};
  std::memset(&results, 0, sizeof results);  // far too large for a temporary on the stack
  settings.modulation = "8PSK";
  settings.samplingInterval = 6.25e-07;
  settings.symbolPeriod = 1.0 / 270833.3333333333;
  settings.frequencyError = 0.0;
  settings.maximumFrequencyError = 800000.0;
  fspResetFamilyA();
  fspBuildCorrectionTable(nullptr, nullptr, kFspAGridLarge);
  fspDisableFilter();
  settings.measurementFilter = false;
  settings.referenceFilter.clear();
  settings.referenceFilterParameter = 0.0;
  settings.analyzeLength = 0;
  settings.windowStart = 0;
  settings.windowLength = 0;
  settings.targetTsc = -1;
  results.symbolAmplitude = 1.0;
}

}  // namespace fsp::edge
