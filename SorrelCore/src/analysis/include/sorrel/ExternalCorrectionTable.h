#pragma once

#include "sorrel/AnalysisApi.h"
#include "sorrel/CubicHermiteInterpolation.h"
#include "sorrel/SorrelErrorCode.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

// Up to three user correction tables (frequency in MHz against dB), summed
// and interpolated (PCHIP). A stored table is padded with the points -1 and
// 100000 that repeat its edge values, so the correction holds those values
// outside the given range.
class ANALYSIS_API ExternalCorrectionTable {
 public:
  // Stores the flags, then each table whose flag is set; tables whose flag
  // is clear keep what they held. A table in use that is empty or has fewer
  // or more values than frequencies gives SORREL_INVALID_INPUT_PARAMETER and
  // changes nothing; else SORREL_NO_ERROR.
  SorrelErrorCodeTag Set(const VecReal64& freq1, const VecReal64& value1, bool use1, const VecReal64& freq2,
                         const VecReal64& value2, bool use2, const VecReal64& freq3, const VecReal64& value3,
                         bool use3);
  // The padding alone: freq and value with the two edge points added (a
  // table as above, else SORREL_INVALID_INPUT_PARAMETER is thrown).
  void Set(VecReal64& freqOut, VecReal64& valueOut, const VecReal64& freq, const VecReal64& value);
  // out = the summed correction of the tables in use at freq; atCentre its
  // middle value; flatness its peak-to-peak range over the points of freq
  // inside [low, high] (0 when none is). Always SORREL_NO_ERROR.
  SorrelErrorCodeTag Get(VecReal64& out, double& atCentre, double& flatness, const VecReal64& freq, double low,
                         double high);

 private:
  VecReal64 m_freq1, m_value1;
  VecReal64 m_freq2, m_value2;
  VecReal64 m_freq3, m_value3;
  bool m_use1 = false, m_use2 = false, m_use3 = false;
  VecReal64 m_interp1, m_interp2, m_interp3;
  VecReal64 m_window;
  CubicHermiteInterpolation m_interp;
};

}  // namespace Sorrel
