// The self test of the TD-SCDMA analysis: whole runs over generated subframe
// records against the rms EVM each timeslot must show, and the RF detection
// of a downlink and an uplink record.

#include "TDSCDMA_SelfTestCases.h"
#include "sorrel/IQTReader.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Sorrel {

namespace tds {

// Records of 4 subframes (2 for the RF detection) whose chips carry
// additive white noise at a stated chip signal-to-noise ratio (27 to 33 dB).
// Noise of power N on chips of power S gives an rms EVM of 100 sqrt(N / S)
// percent: that is each slot's expected value (2.24 to 4.47 %).
const SelfTestCase kSelfTest[kSelfTestCases] = {
    {"TS0..TS4, three SF16 channels, 6.4 MHz", "TdsSelfTest1.iqt", 6.4e6f, -30, -27, TDS_REF_MIDAMBLE,
     TDS_REF_TRIGGER, 16, 16, 0, -1, 10, 0, 123, false, {3.1623f, 3.1623f, 3.1623f, 3.1623f, 3.1623f, -1, -1}},
    {"Spreading factors 4, 8 and 16, K = 8, 12.8 MHz", "TdsSelfTest2.iqt", 12.8e6f, -30, -27, TDS_REF_MIDAMBLE,
     TDS_REF_TRIGGER, 8, 8, 0, -1, 45, 0, 123, false, {4.4668f, 4.4668f, 4.4668f, 4.4668f, 4.4668f, -1, -1}},
    {"TS2 alone, 6.4 MHz", "TdsSelfTest3.iqt", 6.4e6f, -30, -27, TDS_REF_MIDAMBLE, TDS_REF_TRIGGER, 16, 16, 0, 2,
     77, 0, 123, false, {-1, -1, 2.2387f, -1, -1, -1, -1}},
    {"300 Hz, a quarter-chip delay, K = 4, 25.6 MHz", "TdsSelfTest4.iqt", 25.6e6f, -30, -27, TDS_REF_MIDAMBLE,
     TDS_REF_TRIGGER, 4, 4, 0, -1, 3, 0, 123, false, {3.9811f, 3.9811f, 3.9811f, 3.9811f, 3.9811f, -1, -1}},
    {"TS0..TS2, 2.56 MHz", "TdsSelfTest5.iqt", 2.56e6f, -15, -27, TDS_REF_MIDAMBLE, TDS_REF_TRIGGER, 16, 16, 0, -1,
     101, 0, 123, false, {3.1623f, 3.1623f, 3.1623f, -1, -1, -1, -1}},
    {"One SF1 channel, K = 2, 3.2 MHz", "TdsSelfTest6.iqt", 3.2e6f, -30, -27, TDS_REF_MIDAMBLE, TDS_REF_TRIGGER, 2,
     2, 0, -1, 64, 0, 123, false, {2.8184f, 2.8184f, 2.8184f, 2.8184f, 2.8184f, -1, -1}},
    {"All seven timeslots, 51.2 MHz", "TdsSelfTest7.iqt", 51.2e6f, -30, -27, TDS_REF_MIDAMBLE, TDS_REF_TRIGGER, 16,
     16, 0, -1, 127, 0, 123, false, {3.5481f, 3.5481f, 3.5481f, 3.5481f, 3.5481f, 3.5481f, 3.5481f}},
    {"RF detection of the DwPTS, 6.4 MHz", "TdsSelfTest8.iqt", 6.4e6f, -10, -27, TDS_REF_MIDAMBLE, TDS_REF_DWPTS, 16,
     16, 0, -1, 0, 0, 123, true, {-1, -1, -1, -1, -1, -1, -1}},
    {"RF detection of uplink pattern 123, 3.84 MHz", "TdsSelfTest9.iqt", 3.84e6f, -20, -27, TDS_REF_MIDAMBLE,
     TDS_REF_UPLINK_PATTERN, 16, 16, 0, -1, 0, 0, 123, true, {-1, -1, -1, -1, -1, -1, -1}},
};

void ApplySettings(TDSCDMA_Analysis& analysis, const SelfTestCase& c) {
  analysis.SetSamplingRate(c.samplingRate);
  analysis.SetActiveTimeslotThreshold(c.activeThresholdDb);
  analysis.SetAnalysisThreshold(c.analysisThresholdDb);
  analysis.SetPhaseReference(c.phaseReference);
  analysis.SetTimeReference(c.timeReference);
  analysis.setK_TS_0(c.kTs0);
  analysis.setK_TS_1to6(c.kTs1to6);
  analysis.SetDebug(c.debugFlags);
  analysis.SetFlagAnalyzeAllTimeslots(c.slot < 0);
  analysis.SetAnalysisTimeslot(c.slot);
  analysis.SetFlagAutoDetect(0);
  analysis.SetScramblingCode(c.scramblingCode);
  analysis.setTriggerPos(c.triggerPos);
}

}  // namespace tds

namespace {

constexpr const char* kTestData = "..\\..\\src\\analysis\\tdscdma\\testdata\\";
constexpr double kSubframeSeconds = 0.005;

// A slot's EVM is the rms of its burst's 848 chips' errors. With complex Gaussian
// noise the mean square over n chips has a relative standard deviation of
// 1 / sqrt(n), its root half that: 1.7 % of the EVM. Five of those bound a
// measured EVM around its expected value.
const float kEvmRelativeTolerance = 5.0f / (2.0f * std::sqrt(static_cast<float>(tds::kBurstChips)));

// The first count samples of the case's record, in whole frames; false (with
// the message) when the record holds fewer.
bool ReadSamples(const tds::SelfTestCase& c, long count, VecCplx32& samples) {
  const std::string relative = std::string(kTestData) + c.file;
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(relative.c_str()));
  IQTReader reader(path.get());
  const int frames = static_cast<int>((count + IQTReader::kFrameWords - 1) / IQTReader::kFrameWords);
  if (reader.GetNofValidFrames() < frames) {
    std::printf("Not enough samples (%d) in input data (%s)\n", reader.GetNofValidFrames() * IQTReader::kFrameWords,
                c.file);
    return false;
  }
  std::unique_ptr<FrameHeader[]> headers(new FrameHeader[frames]);
  return reader.GetIQData(0, frames, headers.get(), samples);
}

bool RunRfDetectionCase(const tds::SelfTestCase& c) {
  const long subframe = static_cast<long>(c.samplingRate * kSubframeSeconds) + 1;
  VecCplx32 samples;
  if (!ReadSamples(c, static_cast<long>(subframe * 1.1428572), samples)) return false;
  TDSCDMA_Analysis analysis;
  analysis.SetSourceIQData(samples, 0);
  analysis.SetSamplingRate(c.samplingRate);
  analysis.SetTimeReference(c.timeReference);
  if (c.timeReference == TDS_REF_UPLINK_PATTERN) analysis.SetUplinkTimeslotPattern(c.uplinkPattern);
  analysis.SetActiveTimeslotThreshold(c.activeThresholdDb);
  return analysis.DoRFDetection() == TDS_OK;
}

bool RunEvmCase(int number, const tds::SelfTestCase& c) {
  const long subframe = static_cast<long>(c.samplingRate * kSubframeSeconds) + 1;
  VecCplx32 samples;
  if (!ReadSamples(c, subframe * (c.phaseReference == TDS_REF_DWPTS ? 7 : 3), samples)) return false;
  TDSCDMA_Analysis analysis;
  tds::ApplySettings(analysis, c);
  analysis.SetSourceIQData(samples, 0);
  bool pass = analysis.DoAnalysis() == TDS_OK;
  const TDSCDMA_Results& r = *analysis.GetResults();
  for (int slot = 0; slot < 7; ++slot) {
    const float expected = c.expectedEvm[slot] < 0 ? -1000.0f : c.expectedEvm[slot];
    const float tolerance = expected < 0 ? 0.01f : kEvmRelativeTolerance * expected;
    if (std::fabs(r.evmRms[slot] - expected) <= tolerance) continue;
    std::printf("Case %d: %s (%s)\n", number, c.caption, c.file);
    std::printf("Mismatch in unit test EVM, TS: %d, expected: %1.2f%% computed: %1.2f%%\n", slot, expected,
                r.evmRms[slot]);
    pass = false;
  }
  return pass;
}

}  // namespace

bool TDSCDMA_Analysis::UnitTest(UnitTestRecorder& recorder, bool complete) {
  bool pass = true;
  const int cases = complete ? tds::kSelfTestCases : 1;
  for (int k = 0; k < cases; ++k) {
    const tds::SelfTestCase& c = tds::kSelfTest[k];
    if (!(c.rfDetection ? RunRfDetectionCase(c) : RunEvmCase(k + 1, c))) pass = false;
  }
  const std::string name = std::string("TDSCDMA_Analysis") + (complete ? "(complete version)" : "(short version)");
  recorder.AddTestRecord(name.c_str(), "UnitTest", pass);
  return pass;
}

}  // namespace Sorrel
