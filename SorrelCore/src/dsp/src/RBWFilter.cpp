#include "sorrel/RBWFilter.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

namespace {

constexpr int kWindowLength = 40;

// The decimation rule in the precision of its arguments.
template <typename T>
void DecimationFactor(long long& factor, T& decimatedRate, T fs, T rbw, T fullRate) {
  if (!(rbw > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const T g = static_cast<T>(0.05) * fs;
  long long d = 1;
  if (fs != fullRate) {
    while (g / static_cast<T>(d) > rbw) d *= 2;
  } else if (!(rbw > static_cast<T>(0.05) * fullRate)) {
    while (!(g / static_cast<T>(d) < rbw)) d *= 2;
  }
  factor = d;
  decimatedRate = fs / static_cast<T>(d);
}

}  // namespace

RBWFilter::RBWFilter(float bandwidth, float samplingFrequency)
    : m_bandwidth(bandwidth), m_samplingFrequency(samplingFrequency) {}

float RBWFilter::GetMaxRBW() const { return 0.4f * m_samplingFrequency; }

float RBWFilter::GetMaxRBW(float fs) const { return fs == m_samplingFrequency ? 0.4f * m_samplingFrequency : 0.1f * fs; }

double RBWFilter::GetMaxRBW(double fs, double fullRate) { return fs == fullRate ? 0.4 * fullRate : 0.1 * fs; }

double RBWFilter::GetMaxRBW(double fullRate) { return 0.4 * fullRate; }

void RBWFilter::GetDecimationFactor(long long& factor, float& decimatedRate, float fs, float rbw) const {
  DecimationFactor(factor, decimatedRate, fs, rbw, m_samplingFrequency);
}

void RBWFilter::GetDecimationFactor(long long& factor, double& decimatedRate, double fs, double rbw,
                                    double fullRate) {
  DecimationFactor(factor, decimatedRate, fs, rbw, fullRate);
}

void RBWFilter::GetDecimationFactor(long long& factor, double& decimatedRate, double fs, double rbw) {
  DecimationFactor(factor, decimatedRate, fs, rbw, fs);
}

float RBWFilter::GetKaiserPara(float e) { return e * (1352.612f * e + 2.193484f) - 1.058893f; }

float RBWFilter::GetGaussPara(float e) {
  const float b = e / 2;
  if (b <= 0.3f) return 75.6f * b;
  return b * (75.6f + 625.0f * (b - 0.3f) * (b - 0.3f) * (b - 0.3f));
}

void RBWFilter::Apply(VecReal32& taps, float fs, float rbw, int length) {
  if (length < kWindowLength) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const float e = rbw / (fs / 2);
  Window* window;
  if (fs != m_samplingFrequency || static_cast<double>(e) <= 0.2 - static_cast<double>(9e-6f)) {
    m_kaiser.SetParameters(kWindowLength, GetKaiserPara(e));
    window = &m_kaiser;
  } else {
    m_gauss.SetParameters(kWindowLength, GetGaussPara(e));
    window = &m_gauss;
  }
  window->GetCoefficients(m_windowTaps);
  taps.Resize(length);
  taps.SetZero();
  const int start = (length - kWindowLength) / 2;
  for (int i = 0; i < kWindowLength; ++i) taps[start + i] = m_windowTaps[i];
}

void RBWFilter::Apply(VecUInt32& coefficients, float fs, float rbw, int length, int bits) {
  if (bits < 2 || bits > 32) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  Apply(m_designTaps, fs, rbw, length);
  m_length = length;
  GetFPGAGain(m_scaledTaps, m_gain, m_designTaps);
  QuantCoef(coefficients, m_scaledTaps, bits);
}

void RBWFilter::GetProperties(float& gain, float& delay) const {
  gain = m_gain;
  delay = static_cast<float>(m_length - 1) / 2.0f;
}

void RBWFilter::GetDefaultProperties(float& gain, float& delay) {
  gain = 1.0f;
  delay = 0.0f;
}

void RBWFilter::GetDefaultCoef(VecReal32& taps, int length) {
  if (length < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  taps.Resize(length);
  taps.SetZero();
  taps[0] = 1.0f;
}

void RBWFilter::GetDefaultCoef(VecUInt32& coefficients, int length, int bits) {
  if (bits < 2 || bits > 32) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecReal32 taps;
  GetDefaultCoef(taps, length);
  QuantCoef(coefficients, taps, bits);
}

void RBWFilter::GetFPGAGain(VecReal32& scaled, float& gain, const VecReal32& taps) {
  DSPUtils::GetFPGAGain(scaled, gain, taps);
}

void RBWFilter::QuantCoef(VecUInt32& out, const VecReal32& taps, int bits) {
  const double full = std::ldexp(1.0, bits - 1) - 1.0;
  const std::int64_t modulus = std::int64_t{1} << bits;
  const int n = taps.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double x = taps[i];
    const double v = x * full;
    const auto q = static_cast<std::int64_t>(x > 0 ? v + 0.5 : v - 0.5);  // truncated toward zero
    out[i] = static_cast<unsigned int>(q >= 0 ? q : q + modulus);
  }
}

bool RBWFilter::UnitTest(UnitTestRecorder& recorder) {
  RBWFilter filter(40, 50);
  long long factor = 0;
  float rate = 0;
  filter.GetDecimationFactor(factor, rate, 25, 1);
  bool ok = factor == 2 && rate == 12.5f;
  filter.GetDecimationFactor(factor, rate, 50, 2.4f);
  ok = ok && factor == 2 && rate == 25;
  bool all = recorder.AddTestRecord("RBWFilter", "GetDecimationFactor", ok);
  VecUInt32 words;
  filter.Apply(words, 50, 20, 40, 18);
  all &= recorder.AddTestRecord("RBWFilter", "GaussWords", words.GetSize() == 40 && words[18] == 11675);
  GetDefaultCoef(words, 40, 18);
  all &= recorder.AddTestRecord("RBWFilter", "DefaultCoef", words[0] == 131071 && words[39] == 0);
  return all;
}

}  // namespace Sorrel
