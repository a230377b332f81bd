#pragma once

// The bit-reverse reordering of the radix-2 FFT in place: the work of
// fspBitReverseSwap, with the same result. A table that is the bit reversal
// of its size (checked first, in one pass over it) lets the reordering go
// by tiles, one array after the other: tiles of 4 x 4 points trade places
// with their mirror tiles through a transposition in registers, so every
// cache line is read and written once and the real and imaginary parts
// never wait on each other. Any other table gets its swaps one by one.

#include <cstdint>

namespace fsp::radix2 {

void BitReverseSwap(int32_t size, double* re, double* im, const int32_t* bitReverse);

}  // namespace fsp::radix2
