#pragma once

// The two radix-2 transforms a library carries with its own tables (the
// conventions of conditioning/radix2.h: forward scaled by 1/N, inverse unscaled;
// n < 0 selects the inverse of |n| points).
//
// Both have a size limit that is a build constant of the library that
// carries them (fsp_add_sized_ffts in cmake/FspCopies.cmake):
//   FSP_SLOT_FFT_LARGEST  the largest size of the multi-size transform
//                         (8192, 4096 or 32768);
//   FSP_SLOT_FFT_COUNT    its number of sizes, halving from the largest (8
//                         unless the carrier asks for more);
//   FSP_RADIX2_CAPACITY   the largest size of the single-size transform.

#include <cstdint>

// One size of the multi-size transform: its length, its bit-reverse table
// and its position (the length is the largest size / 2^shift).
struct FspFftSlot {
  int32_t size;
  const int32_t* bitReverse;
  int32_t shift;
};

namespace fsp {

// The slot of a size, or null when the size is not one of the slots'. The
// first call builds the shared sine table and every slot's bit-reverse
// table (once, also when several threads make the first call together).
const FspFftSlot* fspFftSlotFind(int32_t size);

// In-place transform through the slots: 0, or -1 when |n| has no slot (the
// arrays are then untouched). Safe from several threads at once.
int32_t fspFftSlotInPlace(int32_t n, double* re, double* im);

// The same out of place: the inputs are left unchanged. Outputs that are
// exactly the inputs transform in place; outputs that overlap the inputs
// otherwise are refused with -1 (arrays untouched).
int32_t fspFftSlotCopy(int32_t n, const double* reIn, const double* imIn, double* reOut, double* imOut);

// The slot transform in its two steps (fspUseTransformSteps): the inputs in
// bit-reversed order into outputs apart from them, and the transform of
// such an array in place. fspFftSlotOrderedInPlace(n, x) after
// fspFftSlotOrder(n, in, x) gives fspFftSlotCopy(n, in, x). 0, or -1 when
// |n| has no slot or (the order) the outputs overlap the inputs.
int32_t fspFftSlotOrder(int32_t n, const double* reIn, const double* imIn, double* reOut, double* imOut);
int32_t fspFftSlotOrderedInPlace(int32_t n, double* re, double* im);

// In-place transform with tables for one size at a time, rebuilt when the
// size changes. 0 after a forward and 1 after an inverse transform; -1 for a
// size that is not a power of two from 2 to FSP_RADIX2_CAPACITY (the arrays
// are then untouched). Calls are serialised by a lock of the library.
int32_t fspFftRadix2(int32_t n, double* re, double* im);

}  // namespace fsp
