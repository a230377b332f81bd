#pragma once

// Reading the files of the normalization test-data folder in the IF
// normalizations' self tests.

#include "TestDataPath.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// Values or words, one a line (an index before each when indexed).
template <typename Vec>
Vec ReadNormalizationTestData(const char* name, bool indexed = false) {
  Vec v;
  v.Import(NormalizationTestDataPath(name).get(), indexed);
  return v;
}

// A two-point table axis or its values.
inline VecReal64 TwoPoints(double a, double b) {
  VecReal64 v(2);
  v[0] = a;
  v[1] = b;
  return v;
}

}  // namespace Sorrel
