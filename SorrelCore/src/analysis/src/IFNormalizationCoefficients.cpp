#include "sorrel/IFNormalization.h"

#include "CoefficientCode.h"
#include "sorrel/SorrelException.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

namespace {

// Start of the first strongest window of count values of energy e(i).
template <typename Energy>
int StrongestWindow(int len, int count, Energy e) {
  if (len - count < 2) return 0;
  double energy = 0.0;
  for (int i = 0; i < count; ++i) energy += e(i);
  double best = energy;
  int start = 0;
  for (int s = 1; s < len - count; ++s) {
    energy += e(s + count - 1) - e(s - 1);
    if (energy > best) {
      best = energy;
      start = s;
    }
  }
  return start;
}

double Sum(const VecReal64& v) {
  double s = 0.0;
  for (int i = 0; i < v.GetSize(); ++i) s += v[i];
  return s;
}

double RampSum(const VecReal64& v) {
  double s = 0.0;
  for (int i = 0; i < v.GetSize(); ++i) s += i * v[i];
  return s;
}

constexpr double kLog10Of2 = 0.30102999566398119523;
constexpr double kTwoTapsGainDb = 6.02059991327962;

}  // namespace

void IFNormalization::QuantCoef(VecUInt32& out, const VecReal64& x, int Q, int bits) {
  const int n = x.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = CoefficientCode(x[i], Q, bits) << 14;
}

void IFNormalization::QuantCode(VecUInt32& out, const VecReal64& x, int Q, int bits) {
  const int n = x.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = CoefficientCode(x[i], Q, bits);
}

void IFNormalization::QuantCoef(VecInt32& out, const VecReal64& x, int Q, int bits) {
  const int n = x.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<int>(CoefficientCode(x[i], Q, bits));
}

int IFNormalization::ExtractFilterCoef(const VecReal64& taps, int count) {
  return StrongestWindow(taps.GetSize(), count, [&](int i) { return taps[i] * taps[i]; });
}

int IFNormalization::ExtractFilterCoef(const VecCplx64& taps, int count) {
  return StrongestWindow(taps.GetSize(), count,
                         [&](int i) { return taps[i].re * taps[i].re + taps[i].im * taps[i].im; });
}

Cplx64 IFNormalization::CalculateResponseAtCenter(const VecReal64& h) {
  double s[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < h.GetSize(); ++i) s[i % 4] += h[i];
  return Cplx64{s[0] - s[2], s[1] - s[3]};
}

double IFNormalization::CalculateGainAtCenter(const VecReal64& h) {
  const Cplx64 r = CalculateResponseAtCenter(h);
  return 10.0 * std::log10(r.re * r.re + r.im * r.im);
}

double IFNormalization::CalculateGainAtCenter(const VecReal64& re, const VecReal64& im) {
  const double sr = Sum(re), si = Sum(im);
  return std::log2(sr * sr + si * si) * kLog10Of2 * 10.0;
}

double IFNormalization::CalculateGroupDelay(const VecReal64& h) {
  const int n = h.GetSize();
  m_gdRamp.Resize(n);
  for (int i = 0; i < n; ++i) m_gdRamp[i] = i * h[i];
  const Cplx64 a = CalculateResponseAtCenter(m_gdRamp);
  const Cplx64 b = CalculateResponseAtCenter(h);
  return (a.re * b.re + a.im * b.im) / (b.re * b.re + b.im * b.im);
}

double IFNormalization::CalculateGroupDelay(const VecReal64& re, const VecReal64& im) {
  const double sr = Sum(re), si = Sum(im);
  return (sr * RampSum(re) + si * RampSum(im)) / (sr * sr + si * si);
}

void IFNormalization::GenerateFPGAFormat(VecUInt32& words, VecCplx64& taps, int bits, int nTaps, bool order) {
  // Fewer taps than asked for would read past the filter.
  if (nTaps < 1 || nTaps > taps.GetSize()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int start = ExtractFilterCoef(taps, nTaps);
  m_coefCplx.Resize(nTaps);
  m_coefRe.Resize(nTaps);
  m_coefIm.Resize(nTaps);
  for (int i = 0; i < nTaps; ++i) {
    m_coefCplx[i] = taps[start + i];
    m_coefRe[i] = m_coefCplx[i].re;
    m_coefIm[i] = m_coefCplx[i].im;
  }
  const double reMax = m_coefRe.Max(), imMax = m_coefIm.Max();
  const double scale = reMax > imMax ? reMax : imMax;
  // An all-zero (or nowhere positive and zero-peaked) set cannot be scaled.
  if (scale == 0.0) SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
  m_coefRe /= scale;
  m_coefIm /= scale;
  m_coefImNeg.Resize(nTaps);
  for (int i = 0; i < nTaps; ++i) m_coefImNeg[i] = -m_coefIm[i];

  const int Q = (1 << (bits - 2)) - 1;
  m_gainAtCenter = CalculateGainAtCenter(m_coefRe, m_coefIm) - kTwoTapsGainDb;
  m_groupDelay = CalculateGroupDelay(m_coefRe, m_coefIm);
  QuantCoef(m_qRe, m_coefRe, Q, bits);
  QuantCoef(m_qIm, m_coefIm, Q, bits);
  QuantCoef(m_qImNeg, m_coefImNeg, Q, bits);

  const VecUInt32* blocks[4] = {&m_qRe, order ? &m_qImNeg : &m_qIm, order ? &m_qIm : &m_qImNeg, &m_qRe};
  const VecReal64* sets[4] = {&m_coefRe, order ? &m_coefImNeg : &m_coefIm, order ? &m_coefIm : &m_coefImNeg,
                              &m_coefRe};
  words.Resize(4 * nTaps);
  m_coefSets.Resize(4 * nTaps);
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < nTaps; ++i) {
      words[b * nTaps + i] = (*blocks[b])[nTaps - 1 - i];
      m_coefSets[b * nTaps + i] = (*sets[b])[i];
    }
  }
  m_fpgaWords = words;
}

}  // namespace Sorrel
