#pragma once

// The cases of the TD-SCDMA analysis self test: generated subframe records
// (testdata/gen/make_tdscdma_selftest_records.py) with the settings that
// analyse them and the rms EVM each timeslot must show.

#include "sorrel/TDSCDMA_Parameters.h"

namespace Sorrel {
class TDSCDMA_Analysis;
}

namespace Sorrel::tds {

struct SelfTestCase {
  const char* caption;
  const char* file;  // below the test-data folder
  float samplingRate;
  float activeThresholdDb;
  float analysisThresholdDb;
  tds_RefType phaseReference;
  tds_RefType timeReference;
  int kTs0, kTs1to6;
  int debugFlags;
  int slot;  // -1: every timeslot
  int scramblingCode;
  int triggerPos;
  int uplinkPattern;
  bool rfDetection;        // the case runs DoRFDetection, not DoAnalysis
  float expectedEvm[7];    // TS0..TS6, percent; negative: not measured (-1000)
};

inline constexpr int kSelfTestCases = 9;
extern const SelfTestCase kSelfTest[kSelfTestCases];

// The case's settings on an analysis (sampling rate, thresholds,
// references, K values, debug flags, slot choice, scrambling code, trigger
// position; code auto-detection off).
void ApplySettings(TDSCDMA_Analysis& analysis, const SelfTestCase& c);

}  // namespace Sorrel::tds
