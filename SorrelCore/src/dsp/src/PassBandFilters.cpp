#include "sorrel/PassBandFilters.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

// Applies a design with alignment to a unit impulse at the centre of an
// input of its own length: the output must give back the taps.
bool ImpulseGivesTaps(FIRBaseFilter& filter) {
  VecReal32 taps, in, out;
  filter.GetTaps(taps);
  const int n = taps.GetSize();
  in.Resize(n);
  in.SetZero();
  in[n / 2] = 1;
  filter.Apply(out, in, true);
  bool ok = n > 0 && out.GetSize() == n;
  for (int i = 0; ok && i < n; ++i) ok = std::fabs(out[i] - taps[i]) < 1e-6f;
  return ok;
}

// The window method needs 5 taps and edges inside (0, fs / 2); anything
// else is refused before the filter changes, rather than designing nothing.
void CheckDesign(float fs, int n, float edge) {
  if (n < 5 || !(edge > 0) || !(static_cast<double>(edge) < fs / 2.0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace

void LowPassFilter::SetParameters(float fs, float cutoff, float, int n) { SetParameters(fs, cutoff, n); }

void LowPassFilter::SetParameters(float fs, float cutoff, int n) {
  CheckDesign(fs, n, cutoff);
  VecReal32 taps;
  DSPUtils::LowPass(taps, static_cast<double>(cutoff) / fs, n);
  m_samplingFrequency = fs;
  m_cutoffFrequency = cutoff;
  SetTaps(taps);
}

bool LowPassFilter::UnitTest(UnitTestRecorder& recorder) {
  LowPassFilter f;
  f.SetParameters(2.5e6f, 45000.0f, 768);
  return recorder.AddTestRecord("LowPassFilter", "ImpulseGivesTaps", ImpulseGivesTaps(f));
}

void HighPassFilter::SetParameters(float fs, float cutoff, float, int n) { SetParameters(fs, cutoff, n); }

void HighPassFilter::SetParameters(float fs, float cutoff, int n) {
  CheckDesign(fs, n, cutoff);
  VecReal32 taps;
  DSPUtils::HighPass(taps, static_cast<double>(cutoff) / fs, n);
  m_samplingFrequency = fs;
  m_cutoffFrequency = cutoff;
  SetTaps(taps);
}

bool HighPassFilter::UnitTest(UnitTestRecorder& recorder) {
  HighPassFilter f;
  f.SetParameters(48000.0f, 1000.0f, 101);
  return recorder.AddTestRecord("HighPassFilter", "ImpulseGivesTaps", ImpulseGivesTaps(f));
}

void BandPassFilter::SetParameters(float fs, float low, float high, int n) {
  CheckDesign(fs, n, low);
  CheckDesign(fs, n, high);
  if (!(low < high)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecReal32 taps;
  DSPUtils::BandPass(taps, static_cast<double>(low) / fs, static_cast<double>(high) / fs, n);
  m_samplingFrequency = fs;
  m_lowFrequency = low;
  m_highFrequency = high;
  SetTaps(taps);
}

bool BandPassFilter::UnitTest(UnitTestRecorder& recorder) {
  BandPassFilter f;
  f.SetParameters(195312.5f, 250.0f, 15000.0f, 1024);
  return recorder.AddTestRecord("BandPassFilter", "ImpulseGivesTaps", ImpulseGivesTaps(f));
}

}  // namespace Sorrel
