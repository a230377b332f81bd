#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/FilterBandData.h"
#include "sorrel/FreqBandNo.h"
#include "sorrel/Spline.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// The magnitude tables of the four high bands, each row normalised to its
// middle IF column, and their reduction to the IF response at one RF
// frequency (natural cubic splines over RF, then over IF). Set accepts the
// bands 0 to 4 (0 shares the first entry with band 1), Get the bands 1 to 4;
// any other band changes nothing and leaves the output untouched.
class ANALYSIS_API HighBandCalData {
 public:
  int GetIdx(FreqBandNo band);  // 1 .. 4 -> 0 .. 3; anything else unchanged
  // values holds rows x cols magnitudes, one RF row after another (any other
  // count throws SORREL_INVALID_INPUT_PARAMETER).
  void Set(FreqBandNo band, const VecReal64& rfFreq, const VecReal64& ifFreq, const VecReal64& values);
  // The band's response at rfFreq, interpolated at the IF frequencies freq.
  void Get(VecReal64& out, const VecReal64& freq, FreqBandNo band, double rfFreq);

 private:
  FilterBandData m_band[4];
  int m_rows[4] = {0, 0, 0, 0};
  int m_cols[4] = {0, 0, 0, 0};
  Spline m_interp;
  VecReal64 m_column;
  VecReal64 m_ifResp;
};

}  // namespace Sorrel
