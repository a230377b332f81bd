#pragma once

#include "sorrel/VecReal64.h"

#include <cmath>

namespace Sorrel {

// out[i] = 10^(db[i] / 20).
inline void DbToLinear(VecReal64& out, const VecReal64& db) {
  out.Resize(db.GetSize());
  for (int i = 0; i < db.GetSize(); ++i) out[i] = std::pow(10.0, db[i] / 20.0);
}

// out[i] = 20 log10(lin[i]).
inline void LinearToDb(VecReal64& out, const VecReal64& lin) {
  out.Resize(lin.GetSize());
  for (int i = 0; i < lin.GetSize(); ++i) out[i] = 20.0 * std::log10(lin[i]);
}

}  // namespace Sorrel
