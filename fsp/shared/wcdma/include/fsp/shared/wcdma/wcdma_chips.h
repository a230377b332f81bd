#pragma once

// Chips and scrambling-code chips as the W-CDMA libraries (downlink and
// uplink) hold them: a code chip is a pair of bits (I bit, Q bit), bit 1
// standing for -1, so that its value is c = (1 - 2 cI) + j (1 - 2 cQ).
// Descrambling multiplies a chip by conj(c) (1 + j) / 2, a quarter-turn (1,
// j, -j or -1) that keeps its power; rescrambling is the inverse.

#include <complex>
#include <cstdint>

namespace fsp::wcdma {

// One chip descrambled by its code bits: multiplied by 1, j, -j, -1 for
// (cI, cQ) = (0,0), (0,1), (1,0), (1,1).
inline std::complex<double> descrambleChip(double i, double q, uint8_t cI, uint8_t cQ) {
  switch ((cI << 1) | cQ) {
    case 0: return {i, q};
    case 1: return {-q, i};
    case 2: return {q, -i};
    default: return {-i, -q};
  }
}

// The inverse of descrambleChip: the value multiplied by 1, -j, j, -1 for
// (cI, cQ) = (0,0), (0,1), (1,0), (1,1), into *i and *q.
inline void rescrambleChip(std::complex<double> value, uint8_t cI, uint8_t cQ, double* i, double* q) {
  switch ((cI << 1) | cQ) {
    case 0: *i = value.real(); *q = value.imag(); break;
    case 1: *i = value.imag(); *q = -value.real(); break;
    case 2: *i = -value.imag(); *q = value.real(); break;
    default: *i = -value.real(); *q = -value.imag(); break;
  }
}

// The error chips (measured - reference) of n chips descrambled with the
// code chips, into errorI and errorQ: the form in which the error splits
// into channelisation codes for a code-domain error. The outputs may not
// overlap the inputs.
void descrambledErrorChips(const double* measuredI, const double* measuredQ, const double* referenceI,
                           const double* referenceQ, const uint8_t* codeI, const uint8_t* codeQ, int32_t n,
                           double* errorI, double* errorQ);

}  // namespace fsp::wcdma
