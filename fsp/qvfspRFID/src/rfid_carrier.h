#pragma once

// Carrier frequency correction of a burst in two stages: a coarse stage on
// the strongest spectral component of a tapered block, and a fine stage
// that, on one complex sample per symbol, searches the frequency that makes
// the phase track flattest. Each stage turns the burst in place and adds its
// correction (radians per sample) to the burst's frequency error.

#include <cstdint>

#include "rfid_results.h"
#include "rfid_settings.h"

namespace fsp::rfid {

// Index of the largest |X|^2 of N bins (first on ties).
int32_t rfidStrongestBin(int32_t n, const double* re, const double* im);
// Index of the circular window of 2w + 2 bins with the largest power.
int32_t rfidStrongestBand(int32_t n, int32_t w, const double* re, const double* im);
// The coarse correction in radians per sample from N samples (N a power of
// two, at least 4), the work arrays taking the tapered block and its FFT:
// 0, or -1 when the FFT refuses the size.
int32_t rfidEstimateCoarseFrequency(const RfidSettings& s, const double* i, const double* q, double* workI,
                                    double* workQ, int32_t n, double samplesPerSymbol, double* frequency);
// Coarse stage over n burst samples (nothing when the maximum frequency
// error setting is 0): 0, or -1 when the estimate fails.
int32_t rfidCorrectCoarseFrequency(const RfidSettings& s, int32_t n, double* i, double* q, RfidBurstResult& burst);

// Phase steps between successive samples whose magnitude exceeds the level,
// each per symbol (divided by the symbols it spans, so a step across left-out
// samples weighs like the others): the count of steps written.
int32_t rfidPhaseStepsAboveLevel(int32_t m, const double* magnitude, double level, const double* i, const double* q,
                                 double* steps);
// Removes jumps of whole multiples of pi from a phase track in place.
void rfidFoldPhaseByPi(int32_t m, double* phase);
// The fine correction in radians per symbol from m symbol samples (the
// turned symbols and the phase track are m-sample work arrays).
double rfidSearchFineFrequency(const RfidSettings& s, int32_t m, double depth, const double* symbolI,
                               const double* symbolQ, double* turnedI, double* turnedQ, double* track);
// Fine stage: turns the n burst samples by the search result divided by
// the burst's samples per symbol and adds that to its frequency error.
void rfidCorrectFineFrequency(const RfidSettings& s, int32_t n, double* i, double* q, int32_t m,
                              const double* symbolI, const double* symbolQ, double* turnedI, double* turnedQ,
                              double* track, RfidBurstResult& burst);

}  // namespace fsp::rfid
