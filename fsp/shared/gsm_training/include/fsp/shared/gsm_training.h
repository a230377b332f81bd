#pragma once

// The eight GSM normal-burst training sequences (26 bits each), the table
// the GSM and EDGE analysis libraries share.

#include <cstdint>

namespace fsp {

constexpr int32_t kGsmTrainingSequenceCount = 8;
constexpr int32_t kGsmTrainingLength = 26;

// Sequence tsc (0..7) as 26 bits, the first bit the most significant.
extern const uint32_t kGsmTrainingSequences[kGsmTrainingSequenceCount];

// Bit l (0..25) of sequence tsc (0..7): 0 or 1.
inline int32_t GsmTrainingBit(int32_t tsc, int32_t l) {
  return int32_t((kGsmTrainingSequences[tsc] >> (kGsmTrainingLength - 1 - l)) & 1u);
}

}  // namespace fsp
