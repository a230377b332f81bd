// The hardware words of the ping-pong correction filters: three blocks of
// bits-wide codes in bits bits+7 .. 8, each block last tap first.

#include "sorrel/WidebandPingPongNormalization.h"

#include "CoefficientCode.h"
#include "sorrel/SorrelException.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {
// The code shifted left by 8 bits fills a word up to 24 bits wide.
constexpr int kMaxBits = 24;
constexpr int kCodeShift = 8;

void CentreWindow(VecReal64& out, const VecReal64& filter, int start, int taps) {
  out.Resize(taps);
  for (int i = 0; i < taps; ++i) out[i] = filter[start + i];
}
}  // namespace

void WidebandPingPongNormalization::CheckWordRequest(int bits, int taps, int filterLength) {
  if (bits < 2 || bits > kMaxBits || taps < 1 || taps > filterLength) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

void WidebandPingPongNormalization::QuantCoef(VecUInt32& words, const VecReal64& coef, int scale, int bits) {
  const int n = coef.GetSize();
  words.Resize(n);
  for (int i = 0; i < n; ++i) words[i] = CoefficientCode(coef[i], scale, bits) << kCodeShift;
}

double WidebandPingPongNormalization::CalculateGroupDelay(int taps) { return taps * 0.5 + 1; }

double WidebandPingPongNormalization::CalculateGain(const VecReal64& coef, double factor) {
  double sum = 0.0;
  for (int i = 0; i < coef.GetSize(); ++i) sum += coef[i];
  return 20.0 * std::log10(std::fabs(factor * sum));
}

void WidebandPingPongNormalization::GenerateWBFPGAFormat(VecUInt32& words, const VecReal64& f11,
                                                         const VecReal64& f12, const VecReal64& f21,
                                                         const VecReal64& f22, int bits, int taps) {
  const int length = f11.GetSize();
  if (f12.GetSize() != length || f21.GetSize() != length || f22.GetSize() != length)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  CheckWordRequest(bits, taps, length);
  const int start = length / 2 - taps / 2;
  CentreWindow(m_w11, f11, start, taps);
  CentreWindow(m_w12, f12, start, taps);
  CentreWindow(m_w21, f21, start, taps);
  CentreWindow(m_w22, f22, start, taps);
  double largest = m_w11.Max();
  for (const VecReal64* w : {&m_w12, &m_w21, &m_w22}) largest = std::max(largest, w->Max());
  // The windows are scaled to their largest value, which must be positive.
  if (!(largest > 0.0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  for (VecReal64* w : {&m_w11, &m_w12, &m_w21, &m_w22}) *w /= largest;

  const int scale = (1 << (bits - 2)) - 1;
  m_groupDelay = CalculateGroupDelay(taps);
  m_filterGain = CalculateGain(m_w12, 0.5);
  QuantCoef(m_q12, m_w12, scale, bits);
  QuantCoef(m_q21, m_w21, scale, bits);
  QuantCoef(m_q22, m_w22, scale, bits);
  const VecUInt32* blocks[3] = {&m_q12, &m_q22, &m_q21};
  words.Resize(3 * taps);
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < taps; ++i) words[b * taps + i] = (*blocks[b])[taps - 1 - i];
}

}  // namespace Sorrel
