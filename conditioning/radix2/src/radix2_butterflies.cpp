/*
 * Gives the public radix-2 functions their bodies, mostly by forwarding to the reorder and pass
 * headers; data must be reordered before the butterflies run.
 */
#include "conditioning/radix2.h"
#include "radix2_passes.h"
#include "radix2_reorder.h"

#include <utility>

namespace fsp {

void fspBitReverseSwap(int32_t size, double* re, double* im, const int32_t* bitReverse) {
  fsp::radix2::BitReverseSwap(size, re, im, bitReverse);
}

void fspBitReverseCopy(int32_t size, const double* reIn, const double* imIn, double* reOut, double* imOut,
                       const int32_t* bitReverse) {
  // Bit reversal is a permutation, so each output is written once; for size 8, element 1 lands at
  // 4.
  for (int32_t i = 0; i < size; ++i) {
    reOut[bitReverse[i]] = reIn[i];
    imOut[bitReverse[i]] = imIn[i];
  }
}

void fspFftSlotButterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift) {
  fsp::radix2::Butterflies(size, re, im, inverse, sine, shift);
}

}  // namespace fsp
