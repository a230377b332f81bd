// PulseTrain: the self tests on the reference record
// "..\..\src\analysis\pulse\testdata\pulse4-16-20ms.iqt" (written by
// testdata/gen/make_pulse_record.py, which also works out the expected
// values) and the two diagnostic runs on vector files.

#include "sorrel/IQTReader.h"
#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Sorrel {

namespace {

constexpr int kFrames = 10;
constexpr int kFirstBlock = 2048;

// The second pulse of the first block.
constexpr float kRiseTime = 4.68481277e-06f;
constexpr float kPPPhase = 0.0f;
constexpr float kOnAmplitude = 0.99942672f;
constexpr float kDroop = 0.0f;

// The settings of the reference analysis.
void SetUpReference(PulseTrain& t, VecReal32 const& flatnessDb, VecReal32 const& flatnessDeg) {
  t.SetSamplingInterval(7.8125e-8);
  t.SetTopDrawMode(PULSE_TOP_DRAW_LEAST_SQUARES, 0.5f);
  t.SetCarrierType(PULSE_CARRIER_CW);
  VecReal32 magnitude(flatnessDb), phase(flatnessDeg);  // the table converts the phases in place
  t.SetCorrectionTable(magnitude, phase);
  t.SetMeasurementFilter(PULSE_FILTER_GAUSSIAN, 1e6f);
  t.SetMaxReferenceMode(PULSE_REFERENCE_ON_AMPLITUDE);
  t.Set50percentUnit(PULSE_INTENSITY_MODE_HALF);
  t.SetIntensityUnit(PULSE_INTENSITY_MAGNITUDE);
  t.SetHighLevelRatio(0.8f);
  t.SetLowLevelRatio(0.2f);
  t.SetPPPTimeOffset(9.645e-7f);
}

void ReadReference(VecCplx32& samples, VecReal32& flatnessDb, VecReal32& flatnessDeg) {
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath("..\\..\\src\\analysis\\pulse\\testdata\\pulse4-16-20ms.iqt"));
  IQTReader reader(path.get());
  FrameHeader headers[kFrames];
  if (!reader.GetFlatness(flatnessDb, flatnessDeg) || !reader.GetIQData(0, kFrames, headers, samples))
    SORREL_THROW(SORREL_FILE_READ_ERROR);
}

bool SecondPulseMatches(const PulseTrain& t) {
  const PulseRecord* r = t.m_nofPulses >= 2 ? t.m_records[1] : nullptr;
  const bool pass = r != nullptr && std::fabs(r->m_riseTime - kRiseTime) <= 1e-8f &&
                    std::fabs(r->m_ppPhase - kPPPhase) <= 0.1f &&
                    std::fabs(r->m_onAmplitude - kOnAmplitude) <= 0.0001f &&
                    std::fabs(r->m_droop - kDroop) <= 0.0001f;
  if (!pass) {
    const PulseRecordFields none{};
    const PulseRecordFields& a = r != nullptr ? *r : none;
    std::printf("=======Pulse FAILUURE=========");
    std::printf("\n m_riseTime    expected=%.8f\tactual=%.8f", kRiseTime, a.m_riseTime);
    std::printf("\n PPPhase       expected=%.8f\tactual=%.8f", kPPPhase, a.m_ppPhase);
    std::printf("\n m_onAmplitude expected=%.8f\tactual=%.8f", kOnAmplitude, a.m_onAmplitude);
    std::printf("\n m_droop       expected=%.8f  actual=%.8f", kDroop, a.m_droop);
    std::printf("\n========================");
    std::fflush(stdout);
  }
  return pass;
}

// The whole record in fragments of at most kFirstBlock samples; each
// fragment's window must start between the rise and the next rise of the
// previous fragment's last pulse.
bool FragmentsContinue(PulseTrain& t, VecCplx32 const& all) {
  const int precharge = t.EstimateFilterPrecharge();
  int start = 0, length = kFirstBlock, windowStart = precharge, windowLength = kFirstBlock - 2 * precharge;
  bool pass = true;
  int fragments = 0;
  do {
    if (length > kFirstBlock) {
      length = kFirstBlock;
      windowLength = (1024 - precharge) * 2;
    }
    if (t.m_fragmentCount > 0) {
      const PulseFragmentRecord& last = t.m_fragments[t.m_fragmentCount - 1];
      const int factor = last.interpolationFactor > 0 ? last.interpolationFactor : 1;
      const int at = start + windowStart;
      pass = pass && at > last.streamOffset + last.lastRise / factor && at < last.streamOffset + last.lastNextRise / factor;
    }
    VecCplx32 block(length);
    for (int i = 0; i < length; ++i) block[i] = all[start + i];
    t.SetAnalysisWindow(windowStart, windowLength);
    t.SetFirstPulseNumber(t.m_cumuNofPulses);
    pass = pass && t.AnalyzeIQData(block, start) == SORREL_NO_ERROR;
    ++fragments;
  } while (pass && t.GetNextParameters(start, length, windowStart, windowLength, all.GetSize()));
  return pass && fragments > 1;
}

// Analysis of a stored vector with the diagnostic settings; prints the
// pulses found.
void AnalyseVectorFile(const char* name, int quarters, bool filter, bool status) {
  std::string path(name);  // in the working folder, with the host's separators
  std::replace(path.begin(), path.end(), '\\', '/');
  VecCplx32 samples;
  samples.Load(path.c_str());
  if (quarters < 4) samples.Resize(samples.GetSize() / 4);
  PulseTrain t;
  t.SetDetectionThresholdIndBc(-6);
  t.SetCarrierType(PULSE_CARRIER_CW);
  t.Set50percentUnit(PULSE_INTENSITY_MODE_HALF);
  t.SetHighLevelRatio(0.9f);
  t.SetLowLevelRatio(0.1f);
  t.SetPPPTimeOffset(0);
  t.SetTopDrawMode(PULSE_TOP_DRAW_LEAST_SQUARES_2, 0.5f);
  t.SetMaxReferenceMode(PULSE_REFERENCE_ON_AMPLITUDE);
  t.SetRippleMeasurePortion(0.5f);
  t.SetMaxNofPulses(1000);
  if (filter) {
    t.SetSamplingInterval(2e-8);
    t.SetMeasurementFilter(PULSE_FILTER_GAUSSIAN, 2e7f);
    t.SetAnalysisWindow(0, 1000000);
  } else {
    t.SetMeasurementFilter(PULSE_FILTER_NONE, 0);
    t.SetAnalysisWindow(0, 750);
  }
  const ReturnState rc = t.AnalyzeIQData(samples);
  if (status) std::printf("\n Status rc=%d", static_cast<int>(rc));
  std::printf("\nNofPulse     =%d", t.m_nofPulses);
  std::printf("\nCumuNofPulses=%d", t.m_cumuNofPulses);
  for (int i = 0; i < t.m_cumuNofPulses && i < PulseTrain::kMaxRecords; ++i)
    if (const PulseRecord* r = t.m_records[i])
      std::printf("\n%2d width=%g rise time=%g fall time=%g", i, r->m_width, r->m_riseTime, r->m_fallTime);
  std::fflush(stdout);
}

}  // namespace

bool PulseTrain::UnitTest(UnitTestRecorder& recorder) {
  UnitTest1(recorder);
  return true;
}

bool PulseTrain::UnitTest1(UnitTestRecorder& recorder) {
  VecCplx32 all;
  VecReal32 flatnessDb, flatnessDeg;
  ReadReference(all, flatnessDb, flatnessDeg);

  PulseTrain t;
  SetUpReference(t, flatnessDb, flatnessDeg);
  VecCplx32 block(kFirstBlock);
  for (int i = 0; i < kFirstBlock; ++i) block[i] = all[i];
  t.SetAnalysisWindow(256, kFirstBlock - 512);
  const bool analysed = t.AnalyzeIQData(block) == RETURN_STATE_FINISHED;
  bool pass = recorder.AddTestRecord("PulseTrain", "CW", analysed && SecondPulseMatches(t));

  PulseTrain fragments;
  SetUpReference(fragments, flatnessDb, flatnessDeg);
  pass &= recorder.AddTestRecord("PulseTrain", "Fragmented Analysis", FragmentsContinue(fragments, all));
  return pass;
}

bool PulseTrain::UnitTestWB(UnitTestRecorder&) {
  AnalyseVectorFile("pulseDetection\\iqData.vec", 4, false, true);
  return true;
}

bool PulseTrain::UnitTestNB(UnitTestRecorder&) {
  AnalyseVectorFile("save_good_results1\\pulseIQDump.vec", 1, true, false);
  return true;
}

}  // namespace Sorrel
