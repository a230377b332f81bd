#pragma once

// Test access to the tuning plan of ACLR and the computations of ACLRBase.

#include "sorrel/ACLR.h"

namespace Sorrel {

struct ACLRPlanAccess {
  static void Plan(std::list<TuningInfoTag>& tunings, std::list<BandInfoTag>& bands, const VecReal32& centers,
                   const VecReal32& bandwidths, const VecReal32& rbws, const VecInt16& types, float maxBandwidth,
                   float start, float stop, int points) {
    ACLR::TunigAlgorithm(tunings, bands, centers, bandwidths, rbws, rbws, types, maxBandwidth, start, stop, points);
  }
  static int CreateBandInfo(std::list<BandInfoTag>& bands, float start, float stop, const VecReal32& centers,
                            const VecReal32& bandwidths, const VecReal32& rbws, const VecInt16& types) {
    return ACLR::CreateBandInfo(bands, start, stop, centers, bandwidths, rbws, types, 0);
  }
  static int Round(float value, const VecReal64& grid, const char* mode) {
    return ACLR::roundToVector(value, grid, mode);
  }
};

// The protected computations of the base, opened for tests.
class ACLRBaseProbe : public ACLRBase {
 public:
  using ACLRBase::ComputeBandLimitedPower;
  using ACLRBase::GenWindow;
};

}  // namespace Sorrel
