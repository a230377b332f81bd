#pragma once

#include "sorrel/DSPUtils.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// out = y less its least-squares straight line over the index 0, 1, 2, ...
// (index: scratch for the index values). out may be y.
inline void RemoveLine(VecReal64& out, const VecReal64& y, VecReal64& index) {
  index.Resize(y.GetSize());
  for (int i = 0; i < y.GetSize(); ++i) index[i] = i;
  double slope = 0.0, intercept = 0.0;
  DSPUtils::LinearLeastSquareFit(slope, intercept, out, index, y);
}

}  // namespace Sorrel
