#pragma once

// The walk over the 16 SF16 positions that turns the spreading factor
// decided at each position into channels of the code tree.

#include "sorrel/TDSCDMA_Frame.h"

namespace Sorrel::tds {

struct ChannelWalk {
  int count = 0;
  int spreadingFactor[kCodes] = {};
  int codeNumber[kCodes] = {};
  int forcedSF16[kCodes] = {};  // the position when forced to SF 16, else 0
  bool tooLarge = false;    // a factor reached past position 15
  bool ambiguous = false;   // positions of one code disagreed
};

// positionSF[p] is 1, 2, 4, 8 or 16 for each of the 16 positions.
ChannelWalk WalkSpreadingFactors(const int positionSF[kCodes]);

}  // namespace Sorrel::tds
