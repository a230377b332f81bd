// PulseTrain: the self tests on the reference record
// "..\..\src\analysis\pulse\testdata\pulse4-16-20ms.iqt" (written by
// testdata/gen/make_pulse_record.py) and the two diagnostic runs on vector
// files. The values the second pulse must show follow from the record's
// definition (below), not from a run of this analysis.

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

// The record: trapezoid pulses on a carrier at the centre frequency, ramps
// of 100 samples and a flat top of 100 samples at amplitude 1, sampled every
// 78.125 ns; the analysis filters them with the 1 MHz Gaussian measurement
// filter, whose impulse response is a Gaussian of standard deviation
// sqrt(ln 2) / (pi B) seconds.
constexpr double kRampSamples = 100;
constexpr double kTopSamples = 100;
constexpr double kTopAmplitude = 1.0;
constexpr double kSamplingInterval = 7.8125e-8;
constexpr double kFilterBandwidth = 1e6;

// How far the filtered top lies below its level at distance d (samples)
// inside a corner where a ramp of slope s meets it: s E[(u - d)+] with u
// Gaussian of deviation sigma, that is s (sigma phi(d / sigma) - d Q(d / sigma)).
double CornerDeficit(double d, double sigma, double slope) {
  const double z = d / sigma;
  const double density = std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI);
  const double upperTail = 0.5 * std::erfc(z / std::sqrt(2.0));
  return slope * (sigma * density - d * upperTail);
}

// The on amplitude: the rms of the filtered top between its two corners
// (Simpson's rule over 1000 intervals).
double TrueOnAmplitude() {
  const double sigma = std::sqrt(std::log(2.0)) / (M_PI * kFilterBandwidth) / kSamplingInterval;
  const double slope = kTopAmplitude / kRampSamples;
  const auto square = [&](double t) {
    const double m = kTopAmplitude - CornerDeficit(t, sigma, slope) - CornerDeficit(kTopSamples - t, sigma, slope);
    return m * m;
  };
  constexpr int kIntervals = 1000;
  const double h = kTopSamples / kIntervals;
  double sum = square(0) + square(kTopSamples);
  for (int i = 1; i < kIntervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * square(i * h);
  return std::sqrt(sum * h / 3 / kTopSamples);
}

// What the second pulse of the first block must show: its on amplitude;
// its 20 % to 80 % rise time on the ramp, whose middle the filter leaves
// straight, with the on amplitude as reference; no droop (a flat top) and
// no pulse-to-pulse phase (no carrier offset).
struct SecondPulse {
  float onAmplitude, riseTime, droop, ppPhase;
};

SecondPulse ExpectedSecondPulse() {
  const double on = TrueOnAmplitude();
  const double riseSamples = (0.8 - 0.2) * on * kRampSamples / kTopAmplitude;
  return {static_cast<float>(on), static_cast<float>(riseSamples * kSamplingInterval), 0.0f, 0.0f};
}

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
  const SecondPulse e = ExpectedSecondPulse();
  const PulseRecord* r = t.m_nofPulses >= 2 ? t.m_records[1] : nullptr;
  const bool pass = r != nullptr && std::fabs(r->m_riseTime - e.riseTime) <= 1e-8f &&
                    std::fabs(r->m_ppPhase - e.ppPhase) <= 0.1f &&
                    std::fabs(r->m_onAmplitude - e.onAmplitude) <= 0.0001f &&
                    std::fabs(r->m_droop - e.droop) <= 0.0001f;
  if (!pass) {
    const PulseRecordFields none{};
    const PulseRecordFields& a = r != nullptr ? *r : none;
    std::printf("=======Pulse FAILUURE=========");
    std::printf("\n m_riseTime    expected=%.8f\tactual=%.8f", e.riseTime, a.m_riseTime);
    std::printf("\n PPPhase       expected=%.8f\tactual=%.8f", e.ppPhase, a.m_ppPhase);
    std::printf("\n m_onAmplitude expected=%.8f\tactual=%.8f", e.onAmplitude, a.m_onAmplitude);
    std::printf("\n m_droop       expected=%.8f  actual=%.8f", e.droop, a.m_droop);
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
