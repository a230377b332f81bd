#pragma once

// What the two spectrum-based detectors share: the power-of-two block they
// use from a record, and the spectrum object they keep between calls.

#include "sorrel/MathUtils.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/Spectrum.h"

namespace Sorrel {

// n when n is a power of two, else the largest power of two below n.
inline int PowerOfTwoBlock(int n) { return MathUtils::PowOf2(n) >= 0 ? n : MathUtils::NextPowOf2(n) / 2; }

// The kept spectrum of size d and the window type, made anew when the size
// changes.
inline Spectrum& KeepSpectrum(OwnedCopy<Spectrum>& kept, int d, WindowType type) {
  if (!kept || kept->GetSize() != d) kept.reset(new Spectrum(d, type, 0.0f));
  return *kept;
}

}  // namespace Sorrel
