#pragma once

// The butterfly passes of the radix-2 FFT (decimation in time, data in
// bit-reversed order), then the forward scaling by 1/size: the work of
// fspFftSlotButterflies, with the same results butterfly for butterfly.
// Each butterfly is computed as the passes define it, with the twiddles of
// the sine table; only the order in which the butterflies run differs: the
// first passes run block by block (a block stays in the cache through all
// of them), two passes at a time go through the data once (the first four
// at once, the first two of them on quartets transposed in registers), and
// the scaling rides on the last sweep. Each sweep reads its twiddles one after the other: those of
// the largest span straight from the sine table, the others copied out of
// it once per transform. Real and imaginary parts a multiple of 4 KiB apart
// and larger than one block go through one working buffer: the first sweep
// reads them and the last writes them back. Processors without AVX2 sweep
// in pairs of doubles. Overlapping real and imaginary parts keep the
// defining order.

#include <cstdint>

struct FspButterflyTwiddles;

namespace fsp::radix2 {

void Butterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift);
// The same with the twiddles made beforehand for this size, table and shift
// (null: copied out of the table for this transform).
void Butterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift,
                 const FspButterflyTwiddles* prepared);

}  // namespace fsp::radix2
