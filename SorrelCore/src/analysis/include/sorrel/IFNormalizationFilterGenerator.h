#pragma once

#include "sorrel/IFNormalization.h"

namespace Sorrel {

// Designs the IF equalising filter from a response the caller measured
// (frequency on the IF axis in MHz, relative magnitude in dB, phase
// deviation in degrees) and returns the hardware's four-block coefficient
// words. The inverse filter is designed 2 % wider than the span on a
// 256-point grid over twice the sample rate, with the IF on the quarter-rate
// bin, then turned into complex baseband taps at the sample rate.
class ANALYSIS_API IFNormalizationFilterGenerator : public IFNormalization {
 public:
  IFNormalizationFilterGenerator(double span, double sampRate, double ifFreq);
  ~IFNormalizationFilterGenerator() override;

  // words receives 4 * nTaps words; returns 0, or SORREL_INVERSE_FILTER_
  // SPREAD_LIMIT when an enabled external correction was left out.
  SorrelErrorCodeTag Apply(VecUInt32& words, int bits, int nTaps, const VecReal64& freq, const VecReal64& mag,
                           const VecReal64& phase, bool order);

  // "NormIFFreq.txt", "NormIFPha.txt", "NormIFMag.txt", then the chosen taps
  // "NormIFCoef.txt" and the words "NormIFCoefFPGA.txt"; loading reads the
  // first three back.
  void SaveResults() override;
  void LoadResults() override;

  // Designs the filter for the response in the test-data folder
  // ("NormChanFreq.txt", "NormChanMag.txt", "NormChanPha.txt") with span 110,
  // rate 150 and IF 225 (18 bits, 80 taps) and compares the words with
  // "WBIF_HGold.txt".
  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  VecCplx64 m_coefOut;
};

}  // namespace Sorrel
