#pragma once

// The fast Walsh-Hadamard transform the CDMA libraries despread their
// code channels with. (The short PN is fsp/shared/cdma/short_pn.h.)

#include <cstdint>

namespace fsp::cdma {

// In place over count blocks of 2^stages values each (re and im): the
// first `stages` butterfly stages (spans 1, 2, 4, ...) of the Walsh-Hadamard
// transform of blocks of blockLength values. With stages = log2(blockLength)
// block b's output k is the sum over j of x[j] times Walsh code k, chip j
// (-1 when the number of set bits of k AND j is odd); with fewer stages each
// block holds the full transforms of its sub-blocks of 2^stages values one
// after the other. 0, or -1 (nothing changed) when blockLength is not a
// power of two, count < 0 or 2^stages exceeds blockLength.
int32_t WalshTransform(double* re, double* im, int32_t blockLength, int32_t count, int32_t stages);

}  // namespace fsp::cdma
