#pragma once

// The state of one copy of the CDMA conditioning layer (inside the layer
// only; the testing readers see it too).

#include <cstdint>

#include "fsp/shared/cdma/conditioning.h"

namespace fsp::cdma {

// Measurement-filter names are read up to this many characters.
inline constexpr int32_t kMaxNameLength = 255;

// One filter slot: the row and settings its response was built from.
struct FilterSlot {
  const ShapeRow* row;  // null: no shape
  double parameter;
  double symbolPeriod;
  double samplingInterval;
  double re[kMaxGrid];
  double im[kMaxGrid];
  bool enabled;
};

struct ConditioningState {
  double samplingInterval;  // dt, seconds; 0 until set
  double symbolPeriod;      // T, seconds; 0 until set
  int32_t grid;             // N: 0 until set, then 256 or 1024
  bool slotsCleared;        // the first slot build after load clears both
  FilterSlot slots[2];
  double delayCorrectionNs;
  // The caller's measurement filter, when the library keeps it.
  bool filterKept;
  char keptName[kMaxNameLength + 1];
  double keptParameter;
  int64_t responseFills;  // responses built since load (for tests)
  // The product of the enabled slots installed as family A's filter table.
  double productRe[kMaxGrid];
  double productIm[kMaxGrid];
};

// The copy's state, zero at load.
ConditioningState& State();

}  // namespace fsp::cdma
