#include "sorrel/PulseShapingFilters.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/WaveformGenerator.h"

#include <cmath>

namespace Sorrel {

namespace {

// odd(trunc(quotient)): the lowest bit set. The quotient is formed in double
// precision from the float settings, so one that falls just below a whole
// number is truncated to the number below.
int OddTruncated(double quotient) { return static_cast<int>(quotient) | 1; }

// The sample times (k - (n - 1) / 2) / fs of an n-tap design.
void SampleTimes(VecReal32& t, float samplingFrequency, int n) {
  const float ts = 1.0f / samplingFrequency;
  DSPUtils::Ramp(t, n, -static_cast<float>(n - 1) * ts / 2.0f, ts);
}

// Taps of the pulse sampled at the n sample times of fs, times scale.
template <typename Pulse>
void SampledPulse(VecReal32& taps, float samplingFrequency, int n, float scale, Pulse pulse) {
  VecReal32 t;
  SampleTimes(t, samplingFrequency, n);
  pulse(taps, t);
  taps.Mul(scale);
}

// Compares a design with expected taps within tolerance; records the result.
bool Check(UnitTestRecorder& recorder, const char* className, FIRBaseFilter& filter, const float* want, int n) {
  VecReal32 taps;
  filter.GetTaps(taps);
  bool ok = taps.GetSize() == n;
  for (int i = 0; ok && i < n; ++i) ok = std::fabs(taps[i] - want[i]) < 1e-6f;
  return recorder.AddTestRecord(className, "Taps", ok);
}

}  // namespace

int RootRaisedCosineFilter::GetRecommendedTapSize(float fs, float rs, float rollOff) {
  return OddTruncated(8.75 * fs / (static_cast<double>(rs) * rollOff));
}

void RootRaisedCosineFilter::SetParameters(float fs, float rs, float rollOff, int n) {
  VecReal32 taps;
  const float period = 1.0f / rs;
  SampledPulse(taps, fs, n, (1.0f / fs) / std::sqrt(period), [&](VecReal32& out, const VecReal32& t) {
    WaveformGenerator::RootRaisedCosinePulse(out, rollOff, period, t);
  });
  m_samplingFrequency = fs;
  m_symbolRate = rs;
  m_rollOff = rollOff;
  SetTaps(taps);
}

bool RootRaisedCosineFilter::UnitTest(UnitTestRecorder& recorder) {
  RootRaisedCosineFilter f;
  f.SetParameters(20, 5, 0.5f, 7);
  const float want[] = {0.0392107f, 0.1446581f, 0.2436238f, 0.2841549f, 0.2436238f, 0.1446581f, 0.0392107f};
  bool ok = Check(recorder, "RootRaisedCosineFilter", f, want, 7);
  return recorder.AddTestRecord("RootRaisedCosineFilter", "RecommendedTapSize",
                                f.GetRecommendedTapSize(20, 5, 0.5f) == 71) && ok;
}

int RaisedCosineFilter::GetRecommendedTapSize(float fs, float rs, float rollOff) {
  return OddTruncated(4.375 * fs / (static_cast<double>(rs) * rollOff));
}

void RaisedCosineFilter::SetParameters(float fs, float rs, float rollOff, int n) {
  VecReal32 taps;
  const float period = 1.0f / rs;
  SampledPulse(taps, fs, n, (1.0f / fs) / period, [&](VecReal32& out, const VecReal32& t) {
    WaveformGenerator::RaisedCosinePulse(out, rollOff, period, t);
  });
  m_samplingFrequency = fs;
  m_symbolRate = rs;
  m_rollOff = rollOff;
  SetTaps(taps);
}

bool RaisedCosineFilter::UnitTest(UnitTestRecorder& recorder) {
  RaisedCosineFilter f;
  f.SetParameters(10, 5, 0.5f, 7);
  const float want[] = {-0.0600211f, 0, 0.3001054f, 0.5f, 0.3001054f, 0, -0.0600211f};
  bool ok = Check(recorder, "RaisedCosineFilter", f, want, 7);
  return recorder.AddTestRecord("RaisedCosineFilter", "RecommendedTapSize",
                                f.GetRecommendedTapSize(8, 2, 0.25f) == 71) && ok;
}

int GaussianFilter::GetRecommendedTapSize(float fs, float rs, float bt) {
  return OddTruncated(10.0 * fs / (static_cast<double>(rs) * bt));
}

void GaussianFilter::SetParameters(float fs, float rs, float bt, int n) {
  VecReal32 taps;
  SampledPulse(taps, fs, n, 1.0f / fs,
               [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::GaussianPulse(out, bt * rs, t); });
  m_samplingFrequency = fs;
  m_symbolRate = rs;
  m_bt = bt;
  SetTaps(taps);
}

bool GaussianFilter::UnitTest(UnitTestRecorder& recorder) {
  GaussianFilter f;
  f.SetParameters(5, 1.6666666f, 0.3f, 7);
  const float want[] = {0.0232052f, 0.0963762f, 0.2264646f, 0.3010767f, 0.2264646f, 0.0963762f, 0.0232052f};
  bool ok = Check(recorder, "GaussianFilter", f, want, 7);
  return recorder.AddTestRecord("GaussianFilter", "RecommendedTapSize",
                                f.GetRecommendedTapSize(8, 2, 0.5f) == 81 &&
                                    f.GetRecommendedTapSize(5, 1.6666666f, 0.3f) == 99) && ok;
}

int RectangularFilter::GetRecommendedTapSize(float fs, float bandwidth, float) {
  return OddTruncated(10.0 * fs / bandwidth);
}

void RectangularFilter::SetParameters(float fs, float bandwidth, float, int n) { SetParameters(fs, bandwidth, n); }

void RectangularFilter::SetParameters(float fs, float bandwidth, int n) {
  VecReal32 taps;
  SampledPulse(taps, fs, n, 1.0f / fs,
               [&](VecReal32& out, const VecReal32& t) { WaveformGenerator::SincPulse(out, bandwidth / 2, t); });
  m_samplingFrequency = fs;
  m_bandwidth = bandwidth;
  SetTaps(taps);
}

bool RectangularFilter::UnitTest(UnitTestRecorder& recorder) {
  RectangularFilter f;
  f.SetParameters(10, 4, 7);
  const float want[] = {-0.0623659f, 0.0935489f, 0.3027307f, 0.4f, 0.3027307f, 0.0935489f, -0.0623659f};
  return Check(recorder, "RectangularFilter", f, want, 7);
}

}  // namespace Sorrel
