#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/FreqBandNo.h"
#include "sorrel/MatReal64.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// The RF path response of each frequency band: per band a 3 x n matrix of
// ascending frequencies (MHz), magnitudes (dB) and phases (degrees). A band
// outside 0 to 4 changes nothing and leaves every output untouched.
struct ANALYSIS_API RFCalData {
  MatReal64 table[5];

  // The three rows must have one length (else SORREL_INVALID_INPUT_PARAMETER).
  void Set(FreqBandNo band, const VecReal64& freq, const VecReal64& mag, const VecReal64& phase);
  // The calibration points of [centre - span / 2, centre + span / 2] with
  // three more on each side where the row has them; empty outputs when the
  // band holds no points.
  void Get(VecReal64& freq, VecReal64& mag, VecReal64& phase, FreqBandNo band, double centre, double span);
  // The indices of that window on row 0 of m (first > last when it is empty).
  void GetFreqIdx(int& first, int& last, double centre, double span, MatReal64& m);
  // out = m[row][first .. last]; empty when first > last.
  void CopyData(VecReal64& out, int row, int first, int last, MatReal64& m);
};

}  // namespace Sorrel
