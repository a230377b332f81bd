#pragma once

#include "sorrel/VecInt16.h"

namespace Sorrel {

// One band of the stitched measurement's frequency range (Hz from the
// carrier): a channel with its guard, or a gap between channels (type 2).
struct BandInfoTag {
  float lo;
  float hi;
  float guardLo;
  float guardHi;
  int type;
};

// One tuning of the stitched measurement: where it is tuned, which bands it
// covers and which stretch of the stitched trace it supplies.
struct TuningInfoTag {
  float frequency = 0;
  VecInt16 bandIndexes;  // positions in the band list, ascending
  VecInt16 bandTypes;    // their types, same order
  int nofChannels = 0;   // entries of bandTypes below 2
  float coverLo = 0;
  float coverHi = 0;
  int firstIndex = 0;
  int lastIndex = 0;
};

}  // namespace Sorrel
