#include "sorrel/HornfelsLUXCorrection.h"

#include "sorrel/DSPUtils.h"

namespace Sorrel {

HornfelsLUXCorrection::HornfelsLUXCorrection(double spanHz, double sampRateHz)
    : IFNormalizationFilterGenerator(spanHz * 1e-6, sampRateHz * 1e-6, 1.5 * sampRateHz * 1e-6),
      m_ifOffsetHz(1.5 * sampRateHz),
      m_spanHz(spanHz),
      m_sampRateHz(sampRateHz) {}

HornfelsLUXCorrection::~HornfelsLUXCorrection() = default;

SorrelErrorCodeTag HornfelsLUXCorrection::Apply(VecUInt32& words, int bits, int nTaps, const VecInt32& binIndex,
                                                const VecReal64& mag, const VecReal64& phase) {
  const int n = binIndex.GetSize();
  DSPUtils::FFTShift(m_binShift, binIndex);
  m_freqHz.Resize(n);
  for (int i = 0; i < n; ++i) m_freqHz[i] = m_binShift[i] * m_sampRateHz / n;
  DSPUtils::FFTShift(m_magShift, mag);
  DSPUtils::FFTShift(m_phaShift, phase);
  m_freqIF.Resize(n);
  for (int i = 0; i < n; ++i) m_freqIF[i] = (m_freqHz[i] + m_ifOffsetHz) * 1e-6;

  int a = 0, b = n - 1, c = 0, d = n - 1;
  if (!FindSpanRange(a, b, m_freqHz, m_spanHz)) {
    a = 0;
    b = n - 1;
  }
  if (!FindFullRange(c, d, m_magShift)) {
    c = 0;
    d = n - 1;
  }
  m_rangeStart = a < c ? a : c;
  m_rangeEnd = b > d ? b : d;
  return IFNormalizationFilterGenerator::Apply(words, bits, nTaps, m_freqIF, m_magShift, m_phaShift, false);
}

void HornfelsLUXCorrection::GetFilterProperties(double& gainAtCenter, double& groupDelay) {
  IFNormalization::GetFilterProperties(gainAtCenter, groupDelay);
}

void HornfelsLUXCorrection::GetRawFilterTaps(VecReal64& re, VecReal64& im) {
  re = m_coefRe;
  im = m_coefIm;
}

bool HornfelsLUXCorrection::FindSpanRange(int& first, int& last, const VecReal64& freqHz, double spanHz) {
  const int n = freqHz.GetSize();
  first = n;
  for (int i = 0; i < n; ++i) {
    if (freqHz[i] >= -spanHz / 2) {
      first = i;
      break;
    }
  }
  last = -1;
  for (int i = n - 1; i >= 0; --i) {
    if (freqHz[i] <= spanHz / 2) {
      last = i;
      break;
    }
  }
  return first < last;
}

namespace {
// Neither smaller nor larger: exact equality, and a NaN equal to whatever
// it stands beside.
bool Same(double a, double b) { return !(a < b || a > b); }
}  // namespace

bool HornfelsLUXCorrection::FindFullRange(int& first, int& last, const VecReal64& v) {
  const int n = v.GetSize();
  if (n == 0) return false;
  first = n - 1;
  for (int i = 1; i < n; ++i) {
    if (!Same(v[i], v[i - 1])) {
      first = i - 1;
      break;
    }
  }
  last = 0;
  for (int i = n - 1; i > 0; --i) {
    if (!Same(v[i], v[i - 1])) {
      last = i;
      break;
    }
  }
  return first < last;
}

}  // namespace Sorrel
