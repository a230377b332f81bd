#pragma once

// The radix-2 complex FFT on separate real and imaginary arrays of doubles,
// in pieces: its two tables, the bit-reverse reordering and the butterfly
// passes. Every radix-2 transform of the system is built from these (the
// multi-size and the single-size transforms of conditioning/fft_radix2.h, and the
// math library's fft), so they share one set of conventions:
//   forward  X[k] = (1/N) sum x[m] e^(-j 2 pi k m / N)   (scaled by 1/N)
//   inverse  x[m] =       sum X[k] e^(+j 2 pi k m / N)   (not scaled)
// None of these functions keeps state; they only read the tables given.

#include <cstdint>

namespace fsp {

// table[k] = sin(2 pi k / N) for k = 0 .. N + N/4 - 1 (so table[N/4 + k] is
// the cosine), built by a trigonometric recurrence over the first octant.
// N is a multiple of 8, or 1, 2 or 4.
void fspMakeSinTable(int32_t N, double* table);

// table[i] = i with its log2(N) bits reversed, for N a power of two.
void fspMakeBitRevTable(int32_t N, int32_t* table);

// In-place reordering: swaps elements i and bitReverse[i] when i < bitReverse[i].
void fspBitReverseSwap(int32_t size, double* re, double* im, const int32_t* bitReverse);

// Out-of-place reordering: reOut[bitReverse[i]] = reIn[i] (and the same for
// the imaginary parts). The inputs are read only; they must not overlap the outputs.
void fspBitReverseCopy(int32_t size, const double* reIn, const double* imIn, double* reOut, double* imOut,
                       const int32_t* bitReverse);

// The butterfly passes (decimation in time) over data already in bit-reversed
// order, then the forward scaling by 1/size. `sine` is a table of
// fspMakeSinTable for the size size * 2^shift; it is read with a stride of
// 2^shift, so one table of the largest size serves every smaller one.
void fspFftSlotButterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift);

}  // namespace fsp

// The twiddles the butterfly passes of one size read, copied out of the sine
// table once instead of on every transform (for a size transformed many
// times). They point into the table, which must outlive them.
struct FspButterflyTwiddles;

namespace fsp {

// The twiddles of fspFftSlotButterflies(size, ..., sine, shift): null for a
// size that is not a power of two of at least 2, a null table, a shift
// outside 0..30 or no memory.
FspButterflyTwiddles* fspMakeButterflyTwiddles(int32_t size, const double* sine, int32_t shift);
void fspFreeButterflyTwiddles(FspButterflyTwiddles* twiddles);
// fspFftSlotButterflies on the size, table and shift the twiddles were made
// for: the same results, without the copy.
void fspFftSlotButterfliesWith(const FspButterflyTwiddles& twiddles, double* re, double* im, bool inverse);

}  // namespace fsp
