#pragma once

// The walk over the 16 SF16 positions that turns the spreading factor
// decided at each position into channels of the code tree.

namespace Sorrel::tds {

struct ChannelWalk {
  int count = 0;
  int spreadingFactor[16] = {};
  int codeNumber[16] = {};
  int forcedSF16[16] = {};  // the position when forced to SF 16, else 0
  bool tooLarge = false;    // a factor reached past position 15
  bool ambiguous = false;   // positions of one code disagreed
};

// positionSF[p] is 1, 2, 4, 8 or 16 for each of the 16 positions.
ChannelWalk WalkSpreadingFactors(const int positionSF[16]);

}  // namespace Sorrel::tds
