#include "weighting_spline.h"

#include <cstdio>

#include "conditioning/cubic_spline.h"

namespace fsp::audio {

int32_t weightingTableSize(const WeightingPoint* table) {
  for (int32_t row = 0; row < kWeightingTableLimit; ++row) {
    if (table[row].frequency == -1.0 && table[row].gainDb == -1.0) return row;
  }
  std::fprintf(stderr, "GetTableSize: Table data format is wrong, or length exceeds %d\n", kWeightingTableLimit);
  return -1;
}

bool WeightingSpline::setUp(const WeightingPoint* table) {
  const int32_t n = weightingTableSize(table);
  if (n < 2) return false;
  for (int32_t k = 0; k < n; ++k) {
    frequency_[k] = table[k].frequency;
    gainDb_[k] = table[k].gainDb;
  }
  double diagonal[kWeightingRowsMax];
  fspSplineSetUp(FspGeneralGrid{frequency_}, gainDb_, n, sigma_, diagonal, FspSplineEnds::kNatural,
                 FspSplineReduction::kRatio);
  count_ = n;
  return true;
}

double WeightingSpline::gainDb(double frequency) const {
  if (count_ < 2) return 0.0;
  return fspSplineValue(frequency_, gainDb_, sigma_, count_, frequency);
}

}  // namespace fsp::audio
