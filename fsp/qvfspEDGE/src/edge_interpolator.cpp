// The FMM spline interpolator of the EDGE analysis over a unit grid.

#include "edge_interpolator.h"

#include "conditioning/cubic_spline.h"

namespace fsp::edge {

void SampleInterpolator::Build(const double* i, const double* q, int32_t length, double* sigmaI, double* sigmaQ,
                               double* work) {
  const FspUniformGrid grid;
  fspSplineSetUp(grid, i, length, sigmaI, work, FspSplineEnds::kFmm, FspSplineReduction::kRatio);
  fspSplineSetUp(grid, q, length, sigmaQ, work, FspSplineEnds::kFmm, FspSplineReduction::kRatio);
  i_ = i;
  q_ = q;
  sigmaI_ = sigmaI;
  sigmaQ_ = sigmaQ;
  length_ = length;
}

}  // namespace fsp::edge
