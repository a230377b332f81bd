#include "library_transform.h"

#include <algorithm>
#include <cstdlib>

#include "conditioning/conditioning.h"
#include "conditioning/fft_radix2.h"

namespace fsp::ifcorr {

int32_t radix2InPlace(int32_t n, double* re, double* im) { return fspFftRadix2(n, re, im) < 0 ? -1 : 0; }

int32_t radix2Copy(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  if (n == INT32_MIN || inRe == nullptr || inIm == nullptr || outRe == nullptr || outIm == nullptr) return -1;
  const int32_t size = std::abs(n);
  if (size < 2 || (size & (size - 1)) != 0) return -1;
  std::copy_n(inRe, size, outRe);
  std::copy_n(inIm, size, outIm);
  return radix2InPlace(n, outRe, outIm);
}

void useLibraryTransform() { fspUseTransform(radix2InPlace, radix2Copy); }

}  // namespace fsp::ifcorr
